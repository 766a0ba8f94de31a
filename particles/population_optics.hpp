#pragma once
// Optics of one particle population at one wavelength: what the size
// integrations of spheres and of irregular particles return.
#include "numerics/fixed_array.hpp"

namespace rt::particles {

struct PopulationOptics {
    PhaseTable P{};     // phase function on the 271-angle grid, half-integral of P sin(theta) = 1
    double KSCA = 0;    // mean scattering cross-section per particle, um^2
    double KABSC = 0;   // mean absorption cross-section per particle, KEXT - KSCA
    double KEXT = 0;    // mean extinction cross-section per particle, um^2
    double W = 0;       // single-scattering albedo KSCA / KEXT
    double GASYM = 0;   // asymmetry parameter, half-integral of P cos(theta) sin(theta)
};

}  // namespace rt::particles
