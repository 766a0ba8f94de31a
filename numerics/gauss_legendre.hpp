#pragma once
// Gauss-Legendre quadrature and four-point Lagrange interpolation, shared by
// both programs. Pure functions: no state between calls, no errors reported.
#include <span>

#include "numerics/fixed_array.hpp"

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

// What a four-point interpolation at a fixed XP needs of its table, kept so
// that the same abscissa can be applied to many ordinate tables (one per
// layer, one per matrix row): the first point of the stencil and the four
// Lagrange weights, or the point that XP hits exactly. apply() gives the
// bytes that LAGRN gives for the same points.
struct LagrangeStencil {
    int first = 0;   // index of the stencil's first point in the table
    int exact = -1;  // 0..3: XP is that stencil point; -1: it is none of them
    double w[4] = {};
    double apply(const double* Y) const { return at_points(Y + first); }
    // The same from the four ordinates of the stencil's points alone.
    double at_points(const double* y) const {
        if (exact >= 0) return y[exact];
        double YP = 0.0;
        for (int j = 0; j < 4; ++j) YP += w[j] * y[j];
        return YP;
    }
};

// The stencil of LAGRN through X[first .. first + 3] at XP.
LagrangeStencil lagrange_stencil(const double* X, int first, double XP);
// The stencil that LAGRN2 chooses in an ascending table of N >= 4 points.
LagrangeStencil lagrange_stencil2(const double* X, int N, double XP);

// Four-point Lagrange interpolation in an ascending table of N >= 4 points:
// the stencil has two points on each side of XP where the table allows,
// otherwise the first or last four; outside the table the cubic extrapolates.
double LAGRN2(const double* X, const double* Y, int N, double XP);

}  // namespace rt
