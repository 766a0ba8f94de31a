#pragma once
// The 271 scattering angles of the particle optics, in degrees, built by
// repeated addition of 0.1 and 1 degree: they equal the nominal grid only to
// rounding, and the Mie and aggregate results follow these values.
#include "numerics/fixed_array.hpp"

namespace rt::particles {

inline void build_mie_angles(PhaseTable& THETA) {
    double T = 0.0;
    for (int i = 1; i <= 101; ++i) {
        THETA(i) = T;
        T = T + 0.1;
    }
    T = T - 0.1 + 1.0;
    for (int i = 102; i <= NANG; ++i) {
        THETA(i) = T;
        T = T + 1.0;
    }
}

}  // namespace rt::particles
