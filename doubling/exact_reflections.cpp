#include "doubling/exact_reflections.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "doubling/layer_product.hpp"
#include "numerics/matrix_products.hpp"
#include "base/stop.hpp"

namespace rt::doubling {

namespace {

[[noreturn]] void singular(int k, double pivot, double norm, double TAU0, int MTERM,
                           const Reports& reports) {
    text::write(reports.single_out,
                "(/, 10X, 'SINGULAR MULTIPLE-REFLECTION SYSTEM AT PIVOT ', I2, 5X, E13.6, /, 10X, 'PIVOT = ', "
                "E15.5, '   LARGEST ROW SUM = ', E15.5, /, /)",
                {k, TAU0, pivot, norm});
    text::write(reports.console, "(' Program stopped by divergent series in DOUBL:')");
    text::write(reports.console,
                "(' The multiple reflections between two layers of TAU = ', G15.5, ' do not die out:', /, "
                "' I - (R D)**2 is singular to working precision (pivot ', I2, ' = ', 1P, E12.5, ').')",
                {TAU0, k, pivot});
    throw stop_code(16, " The doubling of a layer stopped on a divergent series in Fourier term " +
                            std::to_string(MTERM) + ": its single-scattering albedo or phase function makes it "
                            "reflect more than it receives; check the layer's albedo.");
}

// LU factorisation with partial pivoting of A, in place; pivot(k) is the row
// swapped with row k at step k. Stops when a pivot is at the level of the
// rounding errors of A.
void factorise(Matrix11& A, Vec<int, NMU>& pivot, double TAU0, int MTERM, const Reports& reports) {
    double norm = 0.0;
    for (int i = 1; i <= NMU; ++i) {
        double row = 0.0;
        for (int j = 1; j <= NMU; ++j) row += std::fabs(A(i, j));
        norm = std::max(norm, row);
    }
    const double tiny = NMU * DBL_EPSILON * norm;
    for (int k = 1; k <= NMU; ++k) {
        int p = k;
        for (int i = k + 1; i <= NMU; ++i)
            if (std::fabs(A(i, k)) > std::fabs(A(p, k))) p = i;
        pivot(k) = p;
        if (!(std::fabs(A(p, k)) > tiny)) singular(k, A(p, k), norm, TAU0, MTERM, reports);
        if (p != k)
            for (int j = 1; j <= NMU; ++j) std::swap(A(k, j), A(p, j));
        for (int i = k + 1; i <= NMU; ++i) {
            A(i, k) /= A(k, k);
            for (int j = k + 1; j <= NMU; ++j) A(i, j) -= A(i, k) * A(k, j);
        }
    }
}

// X = A^-1 B from the factors, then made symmetric: X(i, j) = X(j, i) = the
// mean of the two solved elements (the exact sum is symmetric).
void solve_symmetric(const Matrix11& LU, const Vec<int, NMU>& pivot, const Matrix11& B, Matrix11& X) {
    for (int j = 1; j <= NMU; ++j) {
        Cosines x;
        for (int i = 1; i <= NMU; ++i) x(i) = B(i, j);
        for (int k = 1; k <= NMU; ++k) std::swap(x(k), x(pivot(k)));
        for (int i = 2; i <= NMU; ++i)
            for (int k = 1; k < i; ++k) x(i) -= LU(i, k) * x(k);
        for (int i = NMU; i >= 1; --i) {
            for (int k = i + 1; k <= NMU; ++k) x(i) -= LU(i, k) * x(k);
            x(i) /= LU(i, i);
        }
        for (int i = 1; i <= NMU; ++i) X(i, j) = x(i);
    }
    for (int i = 1; i <= NMU; ++i)
        for (int j = i + 1; j <= NMU; ++j) X(i, j) = X(j, i) = 0.5 * (X(i, j) + X(j, i));
}

}  // namespace

void exact_reflection_sums(DoublingState& st, double f, const Reports& reports) {
    DoublWork& w = st.work;
    Matrix11& RR = w.WORK(2);  // R D R, symmetric
    LeftFactor SC;
    Matrix11 P;
    weighted_columns(SC, st.S, w.C);
    multiply_upper(P, SC, st.S);
    symmetric_scaled(RR, P, f);
    // (R D)^2 = (R D R) D.
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) w.A(i, j) = (i == j ? 1.0 : 0.0) - RR(i, j) * f * w.C(j);
    factorise(w.A, w.pivot, st.TAU0, st.MTERM, reports);
    solve_symmetric(w.A, w.pivot, st.S, w.QO);
    solve_symmetric(w.A, w.pivot, RR, w.QE);
}

}  // namespace rt::doubling
