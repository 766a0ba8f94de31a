/*
 * Turns the case variables of one layer slot into component depths and albedos, and those into the
 * slot's table entries. assemble_layer comes first, filling LayerOptics and leaving WPART in
 * run.layer; form_totals reads both, and check_layer_optics then relies on its test for finite
 * values. DP, GASCOL and the file tables stay in LayerRun from slot to slot, so the slots must be
 * taken in order from the top.
 */
#include "layerbuild/layer_assembly.hpp"

#include <cmath>
#include <string>

#include "layerbuild/taumol.hpp"
#include "particles/agg2.hpp"
#include "particles/irrscat.hpp"
#include "particles/size_distribution_file.hpp"
#include "particles/stop_messages.hpp"
#include "base/message_text.hpp"
#include "base/stop.hpp"

namespace rt::layerbuild {

namespace {

bool is_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// AGG_FN = '!' switches the aggregates off; trailing blanks do not count.
bool aggregates_switched_off(const std::string& AGG_FN) {
    // A blank AGG_FN gives npos, which leaves the aggregates on. A '!' followed only by blanks
    // gives 0 and switches them off; '!x' gives 1 and does not.
    const std::size_t end = AGG_FN.find_last_not_of(' ');
    return end == 0 && AGG_FN[0] == '!';
}

void require_wavelength(double WAVL, int L, const char* what) {
    // Negated so that a NaN wavelength stops the run too.
    if (!(WAVL > 0))
        throw stop_message(" Layer " + std::to_string(L) + ": the " + what +
                           " need the wavelength, but WAVL is not positive (WAVL = " + std::to_string(WAVL) + ")");
}

Vec<double, NABSORB> mixing_ratios(const CaseVariables& v, int L) {
    Vec<double, NABSORB> mr;
    for (int k = 1; k <= NABSORB; ++k) mr(k) = v.MRABSORB(k, L);
    return mr;
}

particles::ParticleInputs particle_inputs(const CaseVariables& v, int L, int L1, int L2) {
    particles::ParticleInputs in;
    in.L = L;
    in.A = v.A(L);
    in.B = v.B(L);
    in.AMU1 = v.AMU1(L);
    in.AMU2 = v.AMU2(L);
    in.RSURFACE = v.RSURFACE(L);
    in.XLARGE = v.XLARGE(L);
    in.G = v.G(L);
    in.THETA_MIN = v.THETA_MIN(L);
    in.WAVL = v.WAVL;
    in.NMIEPTS = v.NMIEPTS;
    in.SIZFN = v.SIZFN;
    // The opposite of the test below that lets TAUMIE stand as the depth: without it, TPART is
    // formed from KEXT.
    in.depth_from_cross_section = !(v.TAUMIE(L) > 0);
    in.LAYER1 = L1;
    in.LAYER2 = L2;
    return in;
}

// Particle optical depth and albedo; the particle phase function goes to PFUNC.
void particles(LayerRun& run, int L, LayerOptics& o, double& DPW) {
    const CaseVariables& v = run.vars;
    CurrentLayer& cur = run.layer;
    // The layer loop must have copied LAYERDEF into LAYER1 and LAYER2 before this point.
    const int L1 = run.tables.LAYER1(L), L2 = run.tables.LAYER2(L);
    if (!has_particles(v, L)) return;
    require_wavelength(v.WAVL, L, "particle optics");
    particles::IRRSCAT(particle_inputs(v, L, L1, L2), cur, run.particle_work, *run.single_lines, *run.console_lines);
    double NPART = 0;
    // With neither a depth nor a column given, the particle count comes from the files. DPW is
    // then the pressure thickness for a slot without DELTAP, unless CLOUDML replaces it later.
    if (v.TAUMIE(L) == 0 && v.NMIE(L) == 0) {
        DPW = CLOUDFIL(L, v.STRUCFN, L1, L2, run.particle_structure, *run.console_lines);
        cur.LCUR = L;
        // The number of particles comes from the size-distribution file,
        // which an analytic population has not read yet.
        particles::SizeDistribution& sizes = run.particle_work.sizes;
        // The file is read again only when no bins are held or the case names another file.
        if (sizes.NBINS == 0 || sizes.SIZFN != v.SIZFN) particles::SIZFIL(v.SIZFN, sizes, *run.console_lines);
        NPART = particles::SIZTOT(sizes, {L, L1, L2});
    } else {
        NPART = v.NMIE(L);
    }
    // A positive TAUMIE wins over the column. Otherwise NMIE = 2e7 with KEXT = 5 gives 2e7 * 5 *
    // 1e-8 = 1.
    o.c.TPART = v.TAUMIE(L) > 0 ? v.TAUMIE(L) : NPART * cur.KEXT * 1.0E-8;
    // Must follow IRRSCAT, so that a nonzero WMIE has the last word on the albedo.
    if (v.WMIE(L) != 0) cur.WPART = v.WMIE(L);
}

void aggregates(LayerRun& run, int L, LayerOptics& o) {
    const CaseVariables& v = run.vars;
    // Only slots above RAINLAYER hold aggregates: RAINLAYER = 5 gives them to slots 1 to 4, and 0
    // to none. The values are zeroed because the layer loop reuses one LayerOptics, which would
    // otherwise keep those of the slot above.
    if (aggregates_switched_off(v.AGG_FN) || !(L < v.RAINLAYER)) {
        o.c.TAGG = 0;
        o.c.WAGGL = 0;
        o.c.PAGG.fill(0);
        return;
    }
    require_wavelength(v.WAVL, L, "aggregate optics");
    particles::AGG2(L, v.WAVL, v.AMU1(L), v.AMU2(L), v.STRUCFN, run.tables.LAYER1(L), run.tables.LAYER2(L),
                    run.aggregates, o.c.TAGG, o.c.WAGGL, o.c.PAGG, run.agg_work, *run.console_lines);
    // Zero means not set, so a user's zero cannot suppress the computed value.
    if (v.TAUAGG(L) != 0) o.c.TAGG = v.TAUAGG(L);
    if (v.WAGG(L) != 0) o.c.WAGGL = v.WAGG(L);
}

// A positive TAUHG is taken as the depth. Failing that, SPABND divides the gas column if it lies
// strictly between 0 and 10000: GASCOL = 20 and SPABND = 10 give a depth of 2.
void haze(const CaseVariables& v, double GASCOL, int L, LayerOptics& o) {
    if (v.TAUHG(L) > 0) {
        o.c.THG = v.TAUHG(L);
        o.c.WHG = v.WP(L);
    } else if (0 < v.SPABND(L) && v.SPABND(L) < 10000) {
        o.c.THG = GASCOL / v.SPABND(L);
        o.c.WHG = v.WP(L);
    } else {
        o.c.THG = 0;
        o.c.WHG = 0;
    }
}

// The source is chosen for each absorber separately: a positive TAUABS first, then KABS, then
// ABSCOEF. KABS stands for the whole layer and is counted at absorber 1 alone, or it would be
// added up to four times. With GASCOL = 10, MRABSORB(1, L) = 0.02 and KABS = 0.1 it adds 0.02.
double absorption(const CaseVariables& v, double GASCOL, int L) {
    double TABS = 0;
    for (int k = 1; k <= NABSORB; ++k) {
        if (v.TAUABS(k, L) > 0)
            TABS += v.CH4FAC * v.TAUABS(k, L);
        else if (v.KABS(L) > 0)
            TABS += k == 1 ? GASCOL * v.MRABSORB(1, L) * v.KABS(L) : 0.0;
        else
            TABS += GASCOL * v.MRABSORB(k, L) * v.ABSCOEF(k);
    }
    return TABS;
}

}  // namespace

bool has_particles(const CaseVariables& v, int L) {
    // LAYERDEF holds a pair per slot: slot 3 uses entries 5 and 6. A zero or a reversed pair names
    // no range.
    const int L1 = v.LAYERDEF(2 * L - 1), L2 = v.LAYERDEF(2 * L);
    const bool from_size_file = !is_blank(v.SIZFN) && L2 >= L1 && L1 != 0 && L2 != 0;
    return v.NMIE(L) > 0 || v.TAUMIE(L) > 0 || from_size_file;
}

bool reads_size_file(const CaseVariables& v, int L) {
    // The second condition repeats the branch in particles() that counts from the file; the two
    // must change together.
    return has_particles(v, L) && (v.A(L) == 0 || (v.TAUMIE(L) == 0 && v.NMIE(L) == 0));
}

void assemble_layer(LayerRun& run, int L, LayerOptics& o) {
    const CaseVariables& v = run.vars;
    CurrentLayer& cur = run.layer;
    // These values outlast the slot, and particles() returns early when there are none, so a stale
    // depth or albedo would remain without this reset.
    o.c.TPART = 0;
    o.TABS = 0;
    cur.WPART = 0;
    cur.G1L = cur.G2L = cur.F1L = 0;
    double DPW = 0;

    particles(run, L, o, DPW);
    aggregates(run, L, o);

    if (!is_blank(v.STRUCFN) && v.DELTAP(L) == 0 && v.SPABND(L) != -1)
        DPW = CLOUDML(L, v.STRUCFN, run.tables.LAYER1(L), run.tables.LAYER2(L), run.gas_structure, *run.console_lines);
    // DP must be set before TAUMOL, which is passed the whole array.
    run.DP(L) = v.DELTAP(L) != 0 ? v.DELTAP(L) : DPW;

    o.c.TRAY = v.TAURAY(L) < 0 ? 0.0 : v.TAURAY(L);
    // Must come before haze() and absorption(), which read GASCOL. SPABND = -1 skips the call, and
    // GASCOL then keeps the column of an earlier slot.
    if (v.SPABND(L) != -1) TAUMOL(v.PLANET, L, run.DP, v.WAVL, mixing_ratios(v, L), run.GASCOL, o.c.TRAY, v.LAT);

    cur.G1L = v.G1(L);
    cur.G2L = v.G2(L);
    cur.F1L = v.F1(L);
    haze(v, run.GASCOL, L, o);
    o.TABS = absorption(v, run.GASCOL, L);

    o.c.TTAB = v.TAUTAB(L);
    o.c.WTB = v.WTAB(L);
    o.c.PHTAB = v.PHASETAB(L);
}

// The result is compared with exactly 0, both to end the atmosphere and to guard the division in
// form_totals.
double total_depth(const LayerOptics& o) {
    return o.c.TRAY + o.c.THG + o.c.TPART + o.TABS + o.c.TTAB + o.c.TAGG;
}

// The component depths of a layer, for the messages.
std::string depths_of(const LayerOptics& o) {
    return "Rayleigh " + number(o.c.TRAY) + ", particles " + number(o.c.TPART) + ", aggregates " + number(o.c.TAGG) +
           ", haze " + number(o.c.THG) + ", tabulated " + number(o.c.TTAB) + ", absorption " + number(o.TABS);
}

// Far beyond any layer that is not already semi-infinite (a depth of a few
// hundred is), and far below the depths whose doubling overflows.
constexpr double MAX_LAYER_DEPTH = 1e100;

// Values so large or small that the optics overflow (a huge optical depth, a
// wavelength far outside any band) would carry infinities and NaN into the
// reports and records, and a depth beyond MAX_LAYER_DEPTH into the doubling:
// the run stops and names the layer.
void check_finite(int L, const LayerOptics& o, double TSCA) {
    const double values[] = {o.c.TRAY, o.c.TPART, o.c.TAGG, o.c.THG, o.c.TTAB, o.TABS, o.TTOT, TSCA};
    for (double x : values)
        if (!std::isfinite(x))
            throw stop_message(" Layer " + std::to_string(L) + ": its optical depths are not finite (" +
                               depths_of(o) + "). Run aborted.");
    // Comes after the finite test because a NaN would pass this comparison.
    if (o.TTOT > MAX_LAYER_DEPTH)
        throw stop_message(" Layer " + std::to_string(L) + ": its optical depth " + number(o.TTOT) + " (" +
                           depths_of(o) + ") is beyond " + number(MAX_LAYER_DEPTH) +
                           "; a layer of depth a few hundred is already semi-infinite, so give it such a depth "
                           "(TAURAY, TAUMIE, TAUAGG, TAUHG, TAUTAB, TAUABS or the columns they are formed from). "
                           "Run aborted.");
}

void check_layer_optics(int L, const LayerOptics& o, double WPART) {
    const struct {
        const char* name;
        double tau;
    } depths[] = {{"Rayleigh", o.c.TRAY},   {"particle", o.c.TPART}, {"aggregate", o.c.TAGG},
                  {"haze", o.c.THG},        {"tabulated", o.c.TTAB}, {"absorption", o.TABS}};
    for (const auto& d : depths)
        if (d.tau < 0)
            throw stop_message(" Layer " + std::to_string(L) + ": its " + d.name + " optical depth comes out negative (" +
                               number(d.tau) + "); check the inputs it is formed from. Run aborted.");
    // Computed albedos may exceed 1 by rounding only.
    const struct {
        const char* name;
        double tau, w;
    } albedos[] = {{"particle", o.c.TPART, WPART}, {"aggregate", o.c.TAGG, o.c.WAGGL}};
    // An albedo matters only where its component has depth. The negated range also stops on NaN;
    // 1.0000000005 passes and 1.001 does not.
    for (const auto& a : albedos)
        if (a.tau > 0 && !(a.w >= 0 && a.w <= 1 + 1e-9))
            throw stop_message(" Layer " + std::to_string(L) + ": its " + a.name + " single-scattering albedo comes " +
                               "out as " + number(a.w) + ", outside [0, 1]. Run aborted.");
}

void form_totals(LayerRun& run, int L, LayerOptics& o) {
    const double WPART = run.layer.WPART;
    o.TTOT = total_depth(o);
    o.TSCA = 0;
    check_finite(L, o, 0.0);
    // Avoids dividing by zero; the slot's table entries keep their cleared values.
    if (o.TTOT == 0) return;
    o.TSCA = o.c.TPART * WPART + o.c.THG * o.c.WHG + o.c.TRAY + o.c.TTAB * o.c.WTB + o.c.TAGG * o.c.WAGGL;
    // Checked again because an albedo that is not finite shows only in TSCA.
    check_finite(L, o, o.TSCA);
    // A purely absorbing layer scatters nothing, so nothing of it is Rayleigh.
    run.tables.FG(L) = o.TSCA != 0 ? o.c.TRAY / o.TSCA : 0.0;
    run.tables.TAUL(L) = o.TTOT;
    run.tables.WL(L) = o.TSCA / o.TTOT;
}

}  // namespace rt::layerbuild
