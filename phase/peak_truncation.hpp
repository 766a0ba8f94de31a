#pragma once
// Forward peaks that the 11 quadrature cosines cannot hold. The discrete
// phase matrices of 11 cosines per hemisphere carry the Legendre expansion of
// a phase function up to degree 21 (22 moments, as a solver of 22 streams);
// a peak narrower than that puts weight into the higher moments, which the
// quadrature turns into errors of the energy and of the angular distribution
// (the renormalisation factors stray far from 1). Such a peak is cut off as
// a forward delta of fraction f = chi_22, the first moment the quadrature
// cannot hold, and the smooth remainder is doubled (delta-M, Wiscombe 1977):
// its moments are chi'_l = (chi_l - f) / (1 - f) for l = 0 .. 21, with the
// layer scaled to tau' = (1 - f w) tau and w' = (1 - f) w / (1 - f w).
#include <array>

#include "numerics/fixed_array.hpp"

namespace rt::phase {

// Moments 0 .. 21 are kept; chi_22 is the fraction cut off.
inline constexpr int KEPT_MOMENTS = 2 * NMU;

// A peak is cut off when chi_22 exceeds this: Henyey-Greenstein from
// g = 0.81 on (g = 0.75 has 1.8e-3 and is doubled as it is).
inline constexpr double F_TRUNCATE = 0.01;

// The Legendre moments chi_l = (1/2) int P P_l(cos theta) sin theta dtheta,
// l = 0 .. 22, relative to chi_0 (so that a table whose normalisation the
// grid misses has chi_0 = 1), by Simpson's rule on the angle grid.
using Moments = std::array<double, KEPT_MOMENTS + 1>;
Moments legendre_moments(const PhaseTable& P);

struct PeakTruncation {
    double f = 0;   // the fraction cut off as a forward delta; 0: nothing cut
    PhaseTable P{}; // the smooth remainder of mean 1, on the angle grid
};

// The truncation of P (a phase function of mean 1 that is not back-peaked):
// f = chi_22 and the remainder sum_l (2 l + 1) chi'_l P_l(cos theta), l < 22,
// when F_TRUNCATE < chi_22 < 1; otherwise f = 0 and P itself.
PeakTruncation truncate_forward_peak(const PhaseTable& P);

}  // namespace rt::phase
