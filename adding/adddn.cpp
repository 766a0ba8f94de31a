// ADDDN: a block below the slab of the blocks above it. Light bounces
// between the slab (reflection X2 from below) and the block (reflection S
// from above); the bounces are summed in three series:
//   SB = S + S w X2 w S + ...      starting and ending at the block,
//   SX = X2 + X2 w S w X2 + ...    starting and ending at the slab,
//   SQ = X2 w S + X2 w S w X2 w S + ...  from the block back to the slab.
// They are extended a half-step at a time until the ratio of successive
// terms settles, and closed with a geometric tail.
#include <cmath>
#include <stdexcept>
#include <string>

#include "adding/adding.hpp"
#include "base/check.hpp"
#include "numerics/matrix_products.hpp"
#include "adding/matrix_tests.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr int H = N / 2;  // the second element watched by the ratio test, (H, N)

// out(i, j) = sum_k a(j, k) w(k) b(k, i), that is (a w b) transposed.
void weighted_product_transposed(Matrix11& out, const Matrix11& a, const Cosines& w, const Matrix11& b) {
    Matrix11 awb;
    weighted_product(awb, a, w, b);
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) out(i, j) = awb(j, i);
}

void add_to(Matrix11& sum, const Matrix11& term) {
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) sum(i, j) = sum(i, j) + term(i, j);
}

// Relative drift of the ratio of two watched elements against the reference
// ratios a1, a2, which then take the new ratios.
double ratio_drift(const Matrix11& Z, const Matrix11& P, double& a1, double& a2) {
    const double t1 = Z(N, N) / P(N, N);
    const double t2 = Z(H, N) / P(H, N);
    const double drift = std::fabs(0.5 * (t1 / a1 + t2 / a2) - 1.0);
    a1 = t1;
    a2 = t2;
    return drift;
}

// Which half-step ended the series: after A the newest terms are P
// (block-to-block), Z (slab-to-block) and V (slab-to-slab); after B they
// are Z, P and V.
enum class Kind { A, B };

// Runs the series on top of the first terms; returns the half-step that
// ended it. On return U holds the previous term of the kind that Z extends.
Kind run_series(const Quadrature& q, AdddnWork& wk, const Matrix11& X2, const Matrix11& S, const Cosines& w) {
    Matrix11& Q = wk.Q;
    Matrix11& P = wk.P;
    Matrix11& V = wk.V;
    Matrix11& U = wk.U;
    Matrix11& Z = wk.Z;
    // The first block-to-block and slab-to-slab terms, symmetric: each
    // formed on the upper triangle and mirrored.
    Matrix11 SwQ, QwX2;
    weighted_product(SwQ, S, w, Q);
    weighted_product(QwX2, Q, w, X2);
    for (int i = 1; i <= N; ++i)
        for (int j = i; j <= N; ++j) {
            P(i, j) = SwQ(i, j);
            P(j, i) = SwQ(i, j);
            V(i, j) = QwX2(j, i);
            V(j, i) = QwX2(j, i);
        }
    U = Q;
    double a1 = Q(N, N) / S(N, N), a2 = Q(H, N) / S(H, N);
    double b1 = P(N, N) / Q(N, N), b2 = P(H, N) / Q(H, N);
    const int rounds = (q.NTERMS - 2) / 2;
    RT_CHECK_GE(rounds, 1, "ADDDN: NTERMS = " + std::to_string(q.NTERMS) + " leaves no series");
    for (int round = 1; round <= rounds; ++round) {
        // Half-step A: the next slab-to-block term.
        weighted_product(Z, X2, w, P);
        if (P(N, N) == 0.0 || P(H, N) == 0.0) return Kind::A;
        if (ratio_drift(Z, P, a1, a2) <= q.SCRIT) return Kind::A;
        U = P;
        P = Z;
        add_to(wk.SB, U);
        add_to(wk.SX, V);
        // Half-step B: the next slab-to-slab and block-to-block terms.
        weighted_product_transposed(V, P, w, X2);
        weighted_product(Z, S, w, P);
        if (P(N, N) == 0.0 || P(H, N) == 0.0) return Kind::B;
        // After the last round the series ends here, before the newest
        // terms are shifted, so that the tail extends each sum with a term
        // of its own kind and a ratio of like terms.
        if (ratio_drift(Z, P, b1, b2) <= q.SCRIT || round == rounds) return Kind::B;
        U = P;
        P = Z;
        add_to(wk.SQ, U);
    }
    return Kind::B;  // not reached: the last round ends in half-step B
}

// Geometric tail with the element ratio x = Z / U of successive terms. An
// element whose ratio is undefined (U = 0) or 1 or more has no convergent
// tail; it receives its newest term once, without extrapolation.
void add_geometric_tail(AdddnWork& wk, Kind kind) {
    const Matrix11& P = wk.P;
    const Matrix11& V = wk.V;
    const Matrix11& U = wk.U;
    const Matrix11& Z = wk.Z;
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) {
            double g = 1.0;
            if (U(i, j) != 0.0) {
                const double x = Z(i, j) / U(i, j);
                if (x < 1.0) g = 1.0 / (1.0 - x);
            }
            if (kind == Kind::A) {
                wk.SB(i, j) += g * P(i, j);
                wk.SQ(i, j) += g * Z(i, j);
            } else {
                wk.SB(i, j) += g * Z(i, j);
                wk.SQ(i, j) += g * P(i, j);
            }
            wk.SX(i, j) += g * V(i, j);
        }
}

// The slab and the block together, from the bounce sums.
void combine(AdddnWork& wk, const Cosines& w, const Cosines& EC, const Cosines& EB, Matrix11& R, Matrix11& X2,
             Matrix11& X1, const Matrix11& S, const Matrix11& T) {
    Matrix11& F = wk.F;
    Matrix11& G = wk.G;
    Matrix11& K = wk.K;
    Matrix11& Hm = wk.H;
    Matrix11& L = wk.L;
    const Matrix11& SX = wk.SX;
    const Matrix11& SB = wk.SB;
    const Matrix11& SQ = wk.SQ;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            F(i, j) = w(i) * X1(i, j);
            G(i, j) = w(i) * T(i, j);
        }
    product(K, SX, G);
    product(Hm, SB, F);
    // Reflection from below: the block's own, and light that passes the
    // block both ways around the slab (Tb SX Tb). Reflection from the top:
    // the slab's own, and light reaching the block through the slab
    // directly (EC) or diffusely (X1) and coming back up.
    Matrix11& GK = wk.GK;
    Matrix11& FH = wk.FH;
    transposed_product(GK, G, K);
    transposed_product(FH, F, Hm);
    for (int i = 1; i <= N; ++i)
        for (int j = i; j <= N; ++j) {
            X2(i, j) = S(i, j) + EB(i) * SX(i, j) * EB(j) + EB(j) * K(j, i) + EB(i) * K(i, j) + GK(i, j);
            X2(j, i) = X2(i, j);
            R(i, j) = R(i, j) + EC(i) * SB(i, j) * EC(j) + EC(j) * Hm(j, i) + EC(i) * Hm(i, j) + FH(i, j);
            R(j, i) = R(i, j);
        }
    // Diffuse transmission to the bottom of the block:
    // (EB + T w)(1 + SQ w)(EC + X1) without the direct EB EC.
    transposed_product(L, G, SQ);
    Matrix11& TF = wk.TF;
    Matrix11& SQF = wk.SQF;
    Matrix11& LF = wk.LF;
    product(TF, T, F);
    product(SQF, SQ, F);
    product(LF, L, F);
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j)
            wk.X1new(i, j) = T(i, j) * EC(j) + EB(i) * X1(i, j) + EB(i) * SQ(i, j) * EC(j) + TF(i, j) +
                             L(i, j) * EC(j) + EB(i) * SQF(i, j) + LF(i, j);
    X1 = wk.X1new;
}

}  // namespace

void ADDDN(const Quadrature& q, AdddnWork& wk, double TAUC, Matrix11& R, Matrix11& X2, Matrix11& X1, double TAU,
           const Matrix11& S, const Matrix11& T, int M) {
    const Cosines& w = product_weights(q, M);
    Cosines EC, EB;  // direct transmission of the slab and of the block
    for (int k = 1; k <= N; ++k) {
        EC(k) = std::exp(-TAUC / q.XMU(k));
        EB(k) = std::exp(-TAU / q.XMU(k));
    }
    // A block that does not reflect only attenuates what passes it.
    if (negligible(S)) {
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                X2(i, j) = EB(i) * EB(j) * X2(i, j);
                X1(i, j) = EB(i) * X1(i, j);
            }
        return;
    }
    // Over a slab that does not reflect, the block is seen through its
    // direct transmission.
    if (negligible(R) && negligible(X2)) {
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                R(i, j) = EC(i) * EC(j) * S(i, j);
                X2(i, j) = S(i, j);
                X1(i, j) = T(i, j) * EC(j);
            }
        return;
    }

    weighted_product(wk.Q, X2, w, S);
    wk.SQ = wk.Q;
    wk.SX = X2;
    wk.SB = S;
    // Bounces negligible against single reflection at the block: the first
    // product alone. Magnitudes, as the terms of later Fourier terms may
    // have either sign.
    const Matrix11& Q = wk.Q;
    if (!(std::fabs(Q(N, N) / S(N, N)) + std::fabs(Q(H, N) / S(H, N)) <= 2.0e-15)) {
        const Kind kind = run_series(q, wk, X2, S, w);
        add_geometric_tail(wk, kind);
    }
    combine(wk, w, EC, EB, R, X2, X1, S, T);
}

}  // namespace rt::sky
