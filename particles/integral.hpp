#pragma once
// Angle integrals of a table on the 271-angle grid by the composite Simpson
// rule, block by block: 0 to 10 deg in steps of 0.1 deg (entries 1 .. 101)
// and 10 to 180 deg in steps of 1 deg (entries 101 .. 271, the 10-degree
// entry closing the first block and opening the second).
#include "numerics/fixed_array.hpp"

namespace rt::particles {

// Half-integral of F(theta) sin(theta) over 0 .. pi: the mean of F over the
// sphere, 1 for a normalised phase function. THETA holds the grid in degrees.
double INTEGRAL(const PhaseTable& F, const PhaseTable& THETA);

// Half-integral of F(theta) cos(theta) sin(theta) over 0 .. pi: the
// asymmetry parameter of a normalised phase function.
double INTEGRA1(const PhaseTable& F, const PhaseTable& THETA);

}  // namespace rt::particles
