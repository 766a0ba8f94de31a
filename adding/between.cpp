// The upward sum Dsum = RB + RB w X2 w RB + ... and the downward sum
// C = X2 w RB + X2 w RB w X2 w RB + ... of the bounces between the slab above
// a level and the atmosphere below it, with the product weight of the
// Fourier term (WT / (2 mu) for term 1, WT / (4 mu) for later terms).
#include <cmath>
#include <string>
#include <vector>

#include "adding/between.hpp"
#include "numerics/matrix_products.hpp"
#include "adding/matrix_tests.hpp"
#include "base/stop.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr int LAST_PASS = 8;

[[noreturn]] void fail(ReportSinks& report, int i, int j, const BetweenWork& wk) {
    text::write(report.out, "(/, 10X, 3I5, 3(2X, E13.6))",
                {i, j, LAST_PASS + 1, wk.B(i, j), wk.A(i, j), wk.t(i, j)});
    const std::vector<std::string> values =
        text::render("(1P, 3(2X, E13.6))", {wk.B(i, j), wk.A(i, j), wk.t(i, j)});
    throw stop_code(12, " The bounces of light between a level and the atmosphere below it do not die out: element (" +
                            std::to_string(i) + ", " + std::to_string(j) + ") after " +
                            std::to_string(LAST_PASS + 1) + " passes (term, sum, test:" + values.front() +
                            ").\n The layers and the ground below reflect more light than they receive: check their "
                            "albedos and matrices in the layer database.");
}

// Sums the bounce series into Dsum and C.
void sum_bounces(BetweenWork& wk, ReportSinks& report, const Matrix11& X2, const Matrix11& RB, const Cosines& w,
                 double q) {
    Matrix11& Dsum = wk.Dsum;
    Matrix11& C = wk.C;
    Matrix11& B = wk.B;
    Matrix11& A = wk.A;
    Matrix11& t = wk.t;
    Dsum = RB;
    B = RB;
    C.fill(0.0);
    for (int pass = 1; pass <= LAST_PASS; ++pass) {
        // Downward term: the last upward term reflected by the slab.
        weighted_product(wk.product, X2, w, B);
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                A(i, j) = q * wk.product(i, j);
                C(i, j) = C(i, j) + A(i, j);
            }
        // Upward term: that light reflected again by the atmosphere below.
        weighted_product(wk.product, RB, w, A);
        bool converged = true;
        for (int i = 1; i <= N; ++i)
            for (int j = i; j <= N; ++j) {
                t(i, j) = q * wk.product(i, j);
                if (pass < LAST_PASS) {
                    Dsum(i, j) = Dsum(i, j) + t(i, j);
                    Dsum(j, i) = Dsum(i, j);
                    if (Dsum(i, j) != 0.0 && std::fabs(t(i, j) / Dsum(i, j)) > 1.0e-5) converged = false;
                } else {
                    // Geometric tail with the ratio of successive upward
                    // terms; an element whose last term is exactly 0 has
                    // no ratio and gets its newest term alone.
                    const double x = B(i, j) != 0.0 ? t(i, j) / B(i, j) : 0.0;
                    if (1.0 - x * x <= 0.0) fail(report, i, j, wk);
                    Dsum(i, j) = Dsum(i, j) + t(i, j) / (1.0 - x);
                    Dsum(j, i) = Dsum(i, j);
                    C(i, j) = C(i, j) + x * A(i, j) / (1.0 - x);
                    if (j != i) C(j, i) = C(j, i) + x * A(j, i) / (1.0 - x);
                }
            }
        if (pass == LAST_PASS || converged) return;
        for (int i = 1; i <= N; ++i)
            for (int j = i; j <= N; ++j) {
                B(i, j) = t(i, j);
                B(j, i) = t(i, j);
            }
    }
}

}  // namespace

void BETWEEN(const Quadrature& q, BetweenWork& wk, ReportSinks& report, double TAU1, double TAUC, double TAU2,
             double TAU3, const Matrix11& X2, const Matrix11& X1, const Matrix11& RB, Matrix11& D, Matrix11& U,
             int M) {
    const Cosines& XMU = q.XMU;
    // Nothing below reflects: the level sees only the slab's diffuse transmission.
    // Direct transmissions along every cosine, for the depths of the call.
    Cosines e1, e2, e3, ec, e23;
    for (int k = 1; k <= N; ++k) {
        e1(k) = std::exp(-TAU1 / XMU(k));
        e2(k) = std::exp(-TAU2 / XMU(k));
        e3(k) = std::exp(-TAU3 / XMU(k));
        ec(k) = std::exp(-TAUC / XMU(k));
        e23(k) = std::exp(-(TAU2 + TAU3) / XMU(k));
    }
    if (all_exactly_zero(RB)) {
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                D(j, i) = e1(i) * e2(j) * X1(j, i) / (12.56637061436 * XMU(j));
                U(j, i) = 0.0;
            }
        return;
    }
    // The product weight of the term, WT / mu times 1/2 (term 1) or 1/4.
    const double qf = M == 1 ? 0.5 : 0.25;
    Cosines w;
    for (int k = 1; k <= N; ++k) w(k) = e23(k) * q.WT(k) / XMU(k);

    sum_bounces(wk, report, X2, RB, w, qf);

    // The sums applied to the diffuse light X1 arriving from the slab.
    weighted_product(wk.B2, wk.C, w, X1);
    weighted_product(wk.A2, wk.Dsum, w, X1);
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) {
            wk.B2(i, j) = qf * wk.B2(i, j);
            wk.A2(i, j) = qf * wk.A2(i, j);
        }
    // Sunlight reaching the level directly (g) and diffusely, per 4 pi mu.
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            const double g = ec(i) * e23(i);
            const double m = 12.56637061436 * XMU(j);
            D(j, i) = e1(i) * e2(j) / m * (g * wk.C(j, i) + X1(j, i) + wk.B2(j, i));
            U(j, i) = e1(i) * e3(j) / m * (g * wk.Dsum(j, i) + wk.A2(j, i));
        }
}

}  // namespace rt::sky
