#pragma once
// The 271-angle grid of the aggregate optics and the composite Simpson rule
// over it. The aggregate routines take the grid in degrees as the Mie
// routines build it (repeated addition: 0, 0.1, ..., 10, then 11, ..., 180)
// and convert it to radians each with its own factor, so their sines differ
// in the last bits; both sets are kept.
#include "numerics/fixed_array.hpp"

namespace rt::particles {

struct AggregateAngles {
    AggregateAngles();

    PhaseTable THETA{};     // degrees
    PhaseTable SIN_AGG2{};  // sin(THETA * 0.017453292519943278), as AGG2 converts
    PhaseTable SIN_MAKE{};  // sin(THETA / 57.2957795130823), as AGG_MAKE_271 converts
    PhaseTable RAD_MAKE{};  // THETA / 57.2957795130823
    PhaseTable SIN2_HALF{};        // sin^2(theta / 2), theta = RAD_MAKE
    PhaseTable SIN2_HALF_BACK{};   // sin^2((pi - theta) / 2), pi = 3.14159265358979
};

// Composite Simpson rule for the integral of F(theta) sin(theta) over 0 .. pi:
// step 0.1 deg on [0, 10] deg (entries 1 .. 101), step 1 deg on [10, 180] deg
// (entries 101 .. 271), with f_i = F(i) SINT(i) and the weights 4 (even i),
// 2 (odd i) and 1 at the block ends. The end terms at 0 and 180 deg, where
// sin(theta) = 0, are left out. SIMP(F) = 2 for a phase function of unit mean.
double SIMP(const PhaseTable& F, const PhaseTable& SINT);

}  // namespace rt::particles
