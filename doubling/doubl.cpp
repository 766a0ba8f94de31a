#include "doubling/doubl.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "doubling/exact_reflections.hpp"
#include "doubling/extra_directions.hpp"
#include "doubling/layer_product.hpp"
#include "numerics/matrix_products.hpp"

namespace rt::doubling {

namespace {

// WORK(k) = R^k of the half layer, k = 1 .. 7 (all symmetric).
void reflection_powers(DoublingState& st, double f) {
    auto& WORK = st.work.WORK;
    WORK(1) = st.S;
    LeftFactor A;
    Matrix11 P;
    for (int k = 2; k <= 7; ++k) {
        weighted_columns(A, WORK(k - 1), st.work.C);
        multiply_upper(P, A, st.S);
        symmetric_scaled(WORK(k), P, f);
    }
}

// QO = R + R^3 + ..., QE = R^2 + R^4 + ..., element by element: seven terms,
// then the tail as a geometric series of ratio r^2, r = W7 / W6. Returns
// false, at the first element whose series does not settle (a ratio of 1 or
// more with terms that have not died out), when the step must be summed
// exactly instead.
bool series_sums(DoublingState& st) {
    auto& WORK = st.work.WORK;
    auto& QO = st.work.QO;
    auto& QE = st.work.QE;
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            double W[8];
            for (int k = 1; k <= 7; ++k) W[k] = WORK(k)(i, j);
            const double r = W[6] == 0.0 ? 0.0 : W[7] / W[6];
            const double d = 1.0 - r * r;
            if (d > 0.0) {
                QO(i, j) = W[1] + W[3] + W[5] + W[7] / d;
                QE(i, j) = W[2] + W[4] + W[6] + r * W[7] / d;
            } else {
                if (std::fabs(W[7] / W[1]) - 1e-6 > 0.0) return false;
                // The terms have died out but their ratio is unreliable: stop
                // after the fifth term, with a tail only for a tiny ratio.
                // (A vanishing fourth term gives no ratio at all: no tail.)
                const double q = W[4] == 0.0 ? 0.0 : W[5] / W[4];
                const double r2 = (q > 1.0 || std::fabs(q) > 1e-4) ? 0.0 : q;
                const double d2 = 1.0 - r2 * r2;
                QO(i, j) = W[1] + W[3] + W[5] / d2;
                QE(i, j) = W[2] + W[4] + r2 * W[5] / d2;
            }
            QO(j, i) = QO(i, j);
            QE(j, i) = QE(i, j);
        }
    return true;
}

// WORK(1) = QO T, WORK(2) = T QO, WORK(3) = T T, WORK(4) = QE T,
// WORK(5) = T QE, WORK(6) = T QO T, WORK(7) = T QE T (the last three on the
// upper triangle, mirrored: they are symmetric).
void transmission_products(DoublingState& st, double f) {
    auto& X = st.work.WORK;
    const auto& C = st.work.C;
    const auto& T = st.T;
    LeftFactor A, TC;
    Matrix11 P;
    weighted_columns(A, st.work.QO, C);
    multiply(P, A, T);
    scaled(X(1), P, f);
    weighted_columns(A, st.work.QE, C);
    multiply(P, A, T);
    scaled(X(4), P, f);
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) {
            X(2)(i, j) = X(1)(j, i);
            X(5)(i, j) = X(4)(j, i);
        }
    weighted_columns(TC, T, C);
    multiply_upper(P, TC, T);
    symmetric_scaled(X(3), P, f);
    multiply_upper(P, TC, X(1));
    symmetric_scaled(X(6), P, f);
    multiply_upper(P, TC, X(4));
    symmetric_scaled(X(7), P, f);
}

// R2 = R + E Qo E + E Qo T + T Qo E + T Qo T,
// T2 = (E + T)(1 + Qe)(E + T) - E E, with E the direct transmission of a half.
void combine_halves(DoublingState& st) {
    const auto& X = st.work.WORK;
    const auto& QO = st.work.QO;
    const auto& QE = st.work.QE;
    const auto& E = st.work.E;
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            const double EI = E(i), EJ = E(j);
            st.S(i, j) = st.S(i, j) + EI * EJ * QO(i, j) + EI * X(1)(i, j) + EJ * X(2)(i, j) + X(6)(i, j);
            st.T(i, j) = (EI + EJ) * st.T(i, j) + EI * EJ * QE(i, j) + X(3)(i, j) + EI * X(4)(i, j) +
                         EJ * X(5)(i, j) + X(7)(i, j);
            st.S(j, i) = st.S(i, j);
            st.T(j, i) = st.T(i, j);
        }
}

}  // namespace

void DOUBL(DoublingState& st, int& IFIRST, const Reports& reports) {
    // Doubling grows a positive, finite thickness; any other start never
    // reaches its target (a negative one doubles towards minus infinity).
    RT_CHECK(std::isfinite(st.TAU0) && std::isfinite(st.TAUEND) && st.TAU0 > 0.0,
             "DOUBL called with TAU0 = " + std::to_string(st.TAU0) + ", TAUEND = " + std::to_string(st.TAUEND));
    if (IFIRST == 0) {
        for (int l = 1; l <= NMU; ++l) st.work.C(l) = st.WT(l) / st.XMU(l);
        IFIRST = 1;
    }
    const double f = st.MTERM == 1 ? 0.5 : 0.25;
    while (true) {
        for (int x = 1; x <= NMU; ++x) st.work.E(x) = std::exp(-st.TAU0 / st.XMU(x));
        bool series = false;
        if (st.EXACT) {
            exact_reflection_sums(st, f, reports);
        } else {
            reflection_powers(st, f);
            series = series_sums(st);
            if (!series) exact_reflection_sums(st, f, reports);
        }
        if (st.extra) extra_reflection_sums(st, f, series, *st.extra);
        transmission_products(st, f);
        if (st.extra) extra_transmission_products(st, f, *st.extra);
        combine_halves(st);
        if (st.extra) extra_combine_halves(st, *st.extra);
        st.TAU0 = 2.0 * st.TAU0;
        if (st.TAU0 - st.TAUEND >= 0.0) break;
    }
    st.IDONE = 1;
}

}  // namespace rt::doubling
