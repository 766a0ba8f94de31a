#include "particles/irrscat.hpp"

#include <string>

#include "particles/stop_messages.hpp"
#include "base/stop.hpp"

namespace rt::particles {

namespace {

// Input that would make the sphere optics return nothing (AMU1 <= 0), hang
// (B <= 0) or silently produce NaN (the rest), caught before any output.
void check_spheres(const ParticleInputs& in) {
    if (in.NMIEPTS < 1 || in.NMIEPTS > MAX_MIEPTS)
        layer_stop(in.L, "NMIEPTS = " + std::to_string(in.NMIEPTS) +
                             ", but the size integration takes 1 to 512 radius points.");
    if (in.AMU1 <= 0.0)
        layer_stop(in.L, "the real part of the refractive index, AMU1 = " + number(in.AMU1) +
                             ", must be positive.");
    require_wavelength(in.L, in.WAVL);
    if (in.A < 0.0)
        layer_stop(in.L, "the size-distribution parameter A = " + number(in.A) + " must be positive.");
    if (in.A == 0.0) return;  // the size-distribution file gives the distribution; B plays no part
    if (in.B <= 0.0 || in.B >= 1.0)
        layer_stop(in.L, "the size-distribution parameter B = " + number(in.B) +
                             " must lie between 0 and 1 (both excluded).");
}

// An analytic distribution with B >= 1/3 is singular at its lower limit,
// where the irregular-particle integration starts; its cross-sections come
// out orders of magnitude too small while W and P look normal. Only an
// optical depth given directly (TAUMIE) does not depend on them.
void check_irregular(const ParticleInputs& in) {
    if (in.A > 0.0 && in.B >= 1.0 / 3.0 && in.depth_from_cross_section)
        layer_stop(in.L, "the irregular-particle integration cannot represent a size distribution with B = " +
                             number(in.B) + " (B >= 1/3 is singular at small radii); give the optical depth "
                             "by TAUMIE or use B < 1/3.");
}

}  // namespace

void IRRSCAT(const ParticleInputs& in, CurrentLayer& layer, IrrscatWork& work, text::Sink& single_out,
             text::Sink& console) {
    layer.LCUR = in.L;
    TabulatedDistribution file;
    if (in.A == 0.0) {
        // The layer's share of the size-distribution file; a layer without
        // particles there has no particle optics.
        if (in.SIZFN.find_first_not_of(std::string(" \0", 2)) == std::string::npos)
            layer_stop(in.L, "particles with A = 0 take their size distribution from the file SIZFN, which is blank.");
        SIZFIL(in.SIZFN, work.sizes, console);
        file = {&work.sizes, {in.L, in.LAYER1, in.LAYER2}};
        if (SIZTOT(work.sizes, file.range) == 0.0) {
            layer.WPART = 0.0;
            layer.KEXT = 0.0;
            return;
        }
    }
    PopulationOptics& o = work.optics;
    try {
        if (in.RSURFACE != 0.0) {
            check_irregular(in);
            IRRSCATR(in, work.sizes, file.range, o, work.irrscatr, single_out, console);
        } else {
            check_spheres(in);
            MIESCAT(in.A, in.B, in.AMU1, in.AMU2, in.WAVL, in.NMIEPTS, o, work.miescat, single_out, console, file);
        }
    } catch (const MieSphereRefused& e) {
        layer_stop(in.L, std::string(e.what()) + ". Run aborted.");
    }
    layer.PFUNC = o.P;
    layer.KEXT = o.KEXT;
    layer.WPART = o.W;
}

}  // namespace rt::particles
