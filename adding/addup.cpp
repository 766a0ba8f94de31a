// ADDUP: a block on top of the atmosphere below it. The light reflected by
// the atmosphere below bounces between it and the block; the sum of the
// bounces B = RB + (RB w R1 w) RB + (RB w R1 w)^2 RB + ... is taken term by
// term until the ratio of successive terms settles, and the rest is added
// as a geometric tail. Every term is symmetric, so only upper triangles are
// computed.
#include <cmath>

#include "adding/adding.hpp"
#include "numerics/matrix_products.hpp"
#include "adding/matrix_tests.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr int H = N / 2;  // the second element watched by the ratio test, (H, N)

// Adds the geometric tail A / (1 - A/C) to every element of the series sum
// B and mirrors it. A ratio of 1 or more means the series diverges there:
// it is reported and only the last term is added.
void add_geometric_tail(AddupWork& wk, ReportSinks& report, int n) {
    Matrix11& A = wk.A;
    Matrix11& B = wk.B;
    const Matrix11& C = wk.C;
    for (int i = 1; i <= N; ++i) {
        for (int j = i; j <= N; ++j) {
            // A previous term of exactly 0 gives no ratio: the element's
            // series has ended, and the last term is added as it is.
            double d = C(i, j) != 0.0 ? 1.0 - A(i, j) / C(i, j) : 1.0;
            if (d <= 0.0) {
                text::write_list(report.out, {"CONVERGENCE PROBLEM IN ADDUP!"});
                text::write_list(report.console, {"CONVERGENCE PROBLEM IN ADDUP!"});
                text::write(report.out, "(2X, 3I5, 1P, 4E16.8)", {n, i, j, B(i, j), C(i, j), A(i, j), d});
                d = 1.0;
            }
            B(i, j) = B(i, j) + A(i, j) / d;
            B(j, i) = B(i, j);
        }
    }
}

}  // namespace

void ADDUP(const Quadrature& q, AddupWork& wk, ReportSinks& report, double TAU, const Matrix11& R1,
           const Matrix11& T1, Matrix11& RB, int M) {
    // Nothing below reflects for this term: the block's reflection is all.
    if (any_exactly_zero(RB)) {
        RB = R1;
        return;
    }
    const Cosines& w = product_weights(q, M);
    Cosines E;  // direct transmission of the block along each cosine
    for (int k = 1; k <= N; ++k) {
        const double x = TAU / q.XMU(k);
        E(k) = x <= 100.0 ? std::exp(-x) : 0.0;
    }
    // A block that does not scatter only attenuates, on the way down and up.
    if (all_exactly_zero(R1)) {
        for (int j = 1; j <= N; ++j)
            for (int i = 1; i <= N; ++i) RB(i, j) = E(i) * RB(i, j) * E(j);
        return;
    }

    Matrix11& P = wk.P;
    Matrix11& A = wk.A;
    Matrix11& B = wk.B;
    Matrix11& C = wk.C;
    weighted_product(P, RB, w, R1);

    // Multiple-reflection series: A is the newest term, B the sum of the
    // terms before it, C the term before A.
    A = RB;
    B.fill(0.0);
    int n = 1;
    double r1 = 0.0, r2 = 0.0;
    for (;;) {
        n += 2;
        for (int i = 1; i <= N; ++i)
            for (int j = i; j <= N; ++j) {
                B(i, j) = B(i, j) + A(i, j);
                C(i, j) = A(i, j);
                C(j, i) = A(i, j);
            }
        // The next term on the upper triangle (the terms are symmetric).
        weighted_product(wk.PwC, P, w, C);
        bool converged = true;
        for (int i = 1; i <= N; ++i)
            for (int j = i; j <= N; ++j) {
                A(i, j) = wk.PwC(i, j);
                if (!(A(i, j) / B(i, j) <= 1.0e-7)) converged = false;
            }
        const double r1_prev = r1, r2_prev = r2;
        r1 = A(H, N) / C(H, N);
        r2 = A(N, N) / C(N, N);
        if (converged) break;
        if (n < 5) continue;
        // The ratio of successive terms has settled: the rest is geometric.
        const double drift = std::fabs(0.5 * (r1 / r1_prev + r2 / r2_prev) - 1.0);
        if (!(n < q.NTERMS && drift > q.SCRIT)) break;
    }
    add_geometric_tail(wk, report, n);

    // Transmission into and out of the block, direct (E) or diffuse (T1):
    // RB = R1 + (E + T1 w) B (E + w T1).
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) C(i, j) = w(i) * T1(i, j);
    product(A, B, C);
    Matrix11& CtA = wk.PwC;
    transposed_product(CtA, C, A);
    for (int i = 1; i <= N; ++i)
        for (int j = i; j <= N; ++j) {
            RB(i, j) = R1(i, j) + E(i) * B(i, j) * E(j) + E(i) * A(i, j) + A(j, i) * E(j) + CtA(i, j);
            RB(j, i) = RB(i, j);
        }
}

}  // namespace rt::sky
