#pragma once
// Gauss-Legendre quadrature and four-point Lagrange interpolation, shared by
// both programs. Pure functions: no state between calls, no errors reported.
#include <span>

#include "shared/fixed_array.hpp"

namespace rt {

// N-point Gauss-Legendre points X (ascending from X1 to X2) and weights W on
// [X1, X2], by Newton iteration on the Legendre recurrence. X and W hold at
// least N values (0-based spans; X[0] is the point nearest X1).
void GAULEG(double X1, double X2, std::span<double> X, std::span<double> W, int N);
template <int NX>
void GAULEG(double X1, double X2, Vec<double, NX>& X, Vec<double, NX>& W, int N) {
    GAULEG(X1, X2, std::span<double>(X.data(), NX), std::span<double>(W.data(), NX), N);
}

// Four-point Lagrange interpolation through (X[k], Y[k]), k = 0..3, at XP.
// An XP equal to one of the abscissae returns that ordinate exactly.
double LAGRN(const double* X, const double* Y, double XP);

// Four-point Lagrange interpolation in an ascending table of N >= 4 points:
// the stencil has two points on each side of XP where the table allows,
// otherwise the first or last four; outside the table the cubic extrapolates.
double LAGRN2(const double* X, const double* Y, int N, double XP);

}  // namespace rt
