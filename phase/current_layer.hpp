#pragma once
// The current-layer block: the optics of the layer being processed, as the
// particle optics and the phase-function composition fill them in and as the
// doubling and the Hapke ground read them. It belongs to the physics of a
// layer, so it lives here beside the phase function it carries; the layer
// program's driver owns one and passes it down.
#include "numerics/fixed_array.hpp"

namespace rt {

struct CurrentLayer {
    PhaseTable PFUNC{};  // phase function on the 271-angle grid
    int NCOEF = 0;       // Fourier terms of the layer
    double WLAYER = 0;   // single-scattering albedo
    double G1L = 0, G2L = 0, F1L = 0;  // double Henyey-Greenstein parameters
    double FGL = 0;      // Rayleigh share of the scattering
    double WPART = 0;    // particle single-scattering albedo
    double KEXT = 0;     // particle extinction cross-section per particle
    int LCUR = 0;        // layer slot whose size distribution is in use
};

}  // namespace rt
