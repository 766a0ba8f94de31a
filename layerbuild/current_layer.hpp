#pragma once
// The current-layer block: what the layer assembly, the phase-function
// composition, the particle optics, the doubling driver and the Hapke ground
// share about the layer being processed.
#include "shared/fixed_array.hpp"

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
