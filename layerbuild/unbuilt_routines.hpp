#pragma once
// Routines that the layer program calls but that are not built yet: the
// particle optics (IRRSCAT), the size-distribution total (SIZTOT), the
// fractal aggregates (AGG2) and the Hapke ground (HAPKE). Each has the arguments of its documented
// call and stops the run with a message saying what the case needs, so that
// no case is ever processed with a part silently left out. When a routine
// lands, its call site switches to the real one and its entry here goes.
#include <string_view>

#include "layerbuild/current_layer.hpp"

namespace rt::layerbuild::unbuilt {

// Particle optics of layer L: WPART, KEXT and the particle phase function in PFUNC.
[[noreturn]] void IRRSCAT(int L, int NMIEPTS, CurrentLayer& layer);
// Number of particles of the current layer from the size-distribution file.
[[noreturn]] void SIZTOT(double& NPART);
// Aggregate optical depth, albedo and phase function of layer L.
[[noreturn]] void AGG2(int L, double WAVL, double AMU1, double AMU2, std::string_view STRUCFN, double& TAGG,
                       double& WAGGL, PhaseTable& PAGG);
// The Hapke ground's records.
[[noreturn]] void HAPKE(double GR, int LG, double TAUTOT, double HAPKE_B0, double HAPKE_B, double HAPKE_C,
                        double HAPKE_H);

}  // namespace rt::layerbuild::unbuilt
