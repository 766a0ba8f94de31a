#pragma once
// Phase-function quadrature: the normalisation integral of a phase function
// tabulated on the 271-angle grid, and Hansen's scatter fraction F, the part
// of the scattering that the table no longer carries (a forward peak cut
// away before tabulation).
#include "phase/angular_tables.hpp"
#include "numerics/fixed_array.hpp"

namespace rt::phase {

// Composite Simpson rule over 0 .. pi on the two sub-grids of the angle grid:
// 100 intervals of 0.1 degree up to 10 degrees, 170 of 1 degree beyond.
double SIMP(const Vec<double, NANG>& A);

// F = 1 - (1/2) integral of PFUNC(theta) sin(theta) dtheta. Builds THETA and
// CMPHI on the first call of the run; later calls leave them unchanged. No
// clamping: a phase function whose integral exceeds 1 gives F < 0.
double PHASD(const PhaseTable& PFUNC, AngularTables& tables);

}  // namespace rt::phase
