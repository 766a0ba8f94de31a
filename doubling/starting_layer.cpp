#include "doubling/starting_layer.hpp"

#include <cmath>
#include <cstring>

namespace rt::doubling {

namespace {

// The attenuation factors of a thin layer, e_x = exp(-tau / mu_x), and the
// two combinations of them that the starting layer needs, for every pair of
// cosines: STOPPED(x, y) = 1 - e_x e_y, the part of the light along mu_x and
// mu_y that the layer stops, and DIFF(x, y) = e_x - e_y. Both are of the
// order of tau: formed as differences of numbers near 1 they keep only an
// absolute accuracy of about 1e-16, which for a start of 2^-25 is an albedo
// error of 1e-9 that doubling to tau = 1e5 makes into a budget error of
// 1e-3. `precise` forms them with expm1 instead, to full relative accuracy.
struct Attenuation {
    const Cosines& XMU;
    double TAU;
    bool precise;
    Cosines E;
    Matrix11 STOPPED, DIFF;

    Attenuation(const Cosines& XMU_, double TAU_, bool precise_) : XMU(XMU_), TAU(TAU_), precise(precise_) {
        for (int x = 1; x <= NMU; ++x) E(x) = std::exp(-TAU / XMU(x));
        for (int y = 1; y <= NMU; ++y)
            for (int x = 1; x <= NMU; ++x) {
                STOPPED(x, y) = precise ? -std::expm1(-TAU * (1.0 / XMU(x) + 1.0 / XMU(y))) : 1.0 - E(x) * E(y);
                DIFF(x, y) = precise ? E(y) * std::expm1(TAU * (1.0 / XMU(y) - 1.0 / XMU(x))) : E(x) - E(y);
            }
    }
};

// Depth integrals of products of attenuation factors over the layer, with
// e_x = exp(-tau / mu_x); each coincidence of cosines has its own limit form.
struct DepthIntegrals {
    const Attenuation& A;

    double E(int x) const { return A.E(x); }
    double mu(int x) const { return A.XMU(x); }

    // mu_x / (mu_x - mu_y) (e_x - e_y); (tau / mu_x) e_x for x = y.
    double G(int x, int y) const {
        if (x == y) return A.TAU / mu(x) * E(x);
        return mu(x) / (mu(x) - mu(y)) * A.DIFF(x, y);
    }
    // mu_x / (mu_x + mu_y) (1 - e_x e_y).
    double H(int x, int y) const { return mu(x) / (mu(x) + mu(y)) * A.STOPPED(x, y); }

    // Scattered forward into k (going down), then reflected into b.
    double XDN(int a, int b, int k) const {
        const double MA = mu(a), MB = mu(b);
        if (k != a) return (H(a, b) - H(k, b)) / (4.0 * (MA - mu(k)));
        return (MB / (MA + MB) * A.STOPPED(a, b) - A.TAU / MA * E(a) * E(b)) / (4.0 * (MA + MB));
    }
    // Reflected up into k, then scattered forward into b.
    double XUP(int a, int b, int k) const { return (H(a, b) - E(a) * G(k, b)) / (4.0 * (mu(a) + mu(k))); }
    // Reflected up into k, then reflected down into b.
    double U(int a, int b, int k) const { return (G(a, b) - E(a) * H(k, b)) / (4.0 * (mu(a) + mu(k))); }
    // Scattered forward twice.
    double D(int a, int b, int k) const {
        const double MA = mu(a), MB = mu(b);
        if (k != a) return (G(a, b) - G(k, b)) / (4.0 * (MA - mu(k)));
        if (a != b) return (A.TAU / MA * E(a) - MB / (MA - MB) * A.DIFF(a, b)) / (4.0 * (MA - MB));
        return A.TAU * A.TAU * E(a) / (8.0 * MA * MA * MA);
    }
};

// The integrals of the state's thickness and cosines, from the cache when
// they are those of the last starting layer.
const StartingIntegrals& starting_integrals(DoublingState& st) {
    StartingIntegrals& I = st.work.starting;
    if (I.valid && I.TAU0 == st.TAU0 && I.precise == st.EXACT && I.XMU == st.XMU) return I;
    const double TAU = st.TAU0;
    const Cosines& XMU = st.XMU;
    const Attenuation A{XMU, TAU, st.EXACT};
    I.E = A.E;
    I.DIFF = A.DIFF;
    // The standard form takes the exponential of the summed path.
    for (int a = 1; a <= NMU; ++a)
        for (int b = a; b <= NMU; ++b)
            I.R1(a, b) = A.precise ? A.STOPPED(a, b) : 1.0 - std::exp(-TAU * (1.0 / XMU(a) + 1.0 / XMU(b)));
    const DepthIntegrals D{A};
    for (int a = 1; a <= NMU; ++a)
        for (int k = 1; k <= NMU; ++k) {
            StartingIntegrals::Paths& p = I.path(a, k);
            for (int b = 1; b <= 12; ++b) {
                const bool used = b <= a;
                p.XDN[b - 1] = used ? D.XDN(a, b, k) : 0.0;
                p.XUP[b - 1] = used ? D.XUP(a, b, k) : 0.0;
                p.U[b - 1] = used ? D.U(a, b, k) : 0.0;
                p.D[b - 1] = used ? D.D(a, b, k) : 0.0;
            }
        }
    I.TAU0 = TAU;
    I.precise = st.EXACT;
    I.XMU = XMU;
    I.valid = true;
    return I;
}

}  // namespace

void FRSTORDR(DoublingState& st, Matrix11& R1, Matrix11& T1) {
    const StartingIntegrals& I = starting_integrals(st);
    const double TAU = st.TAU0;
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    const Cosines& E = I.E;
    // Upper triangle, mirrored: exactly symmetric whatever the rounding.
    for (int a = 1; a <= NMU; ++a)
        for (int b = a; b <= NMU; ++b) {
            const double MA = XMU(a), MB = XMU(b);
            R1(a, b) = st.S(a, b) * W * MA * MB / (MA + MB) * I.R1(a, b);
            // Equal cosines: the limit tau e_a of the general form.
            T1(a, b) = a != b ? st.T(a, b) * W * MA * MB / (MB - MA) * I.DIFF(b, a)
                              : st.T(a, a) * W * TAU * E(a);
            R1(b, a) = R1(a, b);
            T1(b, a) = T1(a, b);
        }
}

namespace {

// Column k of S and of T with a padding row (12 values), so that the rows b
// go through the lanes in whole groups.
struct PaddedColumns {
    alignas(32) double S[NMU][12], T[NMU][12];
};

// The sums over k, in increasing order, of WT(k) (S(b, k) T(k, a) XDN +
// T(b, k) S(k, a) XUP) for R2 and WT(k) (S(b, k) S(k, a) U + T(b, k) T(k, a)
// D) for T2, for the rows b of column a in `groups` groups of lanes V: sumR
// and sumT at b - 1.
template <class V, int groups>
[[gnu::always_inline]] inline void second_order_column(const StartingIntegrals& I, const PaddedColumns& P,
                                                       const DoublingState& st, int a, double* sumR,
                                                       double* sumT) {
    constexpr int W = sizeof(V) / sizeof(double);
    V R[groups] = {}, T[groups] = {};
    for (int k = 1; k <= NMU; ++k) {
        const StartingIntegrals::Paths& p = I.path(a, k);
        const double Ska = st.S(k, a), Tka = st.T(k, a), w = st.WT(k);
#pragma GCC unroll 6
        for (int g = 0; g < groups; ++g) {
            V Sb, Tb, XDN, XUP, U, D;
            std::memcpy(&Sb, &P.S[k - 1][W * g], sizeof Sb);
            std::memcpy(&Tb, &P.T[k - 1][W * g], sizeof Tb);
            std::memcpy(&XDN, &p.XDN[W * g], sizeof XDN);
            std::memcpy(&XUP, &p.XUP[W * g], sizeof XUP);
            std::memcpy(&U, &p.U[W * g], sizeof U);
            std::memcpy(&D, &p.D[W * g], sizeof D);
            R[g] += w * (Sb * Tka * XDN + Tb * Ska * XUP);
            T[g] += w * (Sb * Ska * U + Tb * Tka * D);
        }
    }
    std::memcpy(sumR, R, sizeof R);
    std::memcpy(sumT, T, sizeof T);
}

// Column a needs the rows b = 1 .. a: ceil(a / W) groups.
template <class V>
[[gnu::always_inline]] inline void second_order_sums(const StartingIntegrals& I, const PaddedColumns& P,
                                                     const DoublingState& st, double (*sumR)[12],
                                                     double (*sumT)[12]) {
    constexpr int W = sizeof(V) / sizeof(double);
    int a = 1;
    for (; a <= W; ++a) second_order_column<V, 1>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
    for (; a <= 2 * W; ++a) second_order_column<V, 2>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
    for (; a <= 3 * W && a <= NMU; ++a) second_order_column<V, 3>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
    if constexpr (W == 2) {
        for (; a <= 4 * W; ++a) second_order_column<V, 4>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
        for (; a <= 5 * W; ++a) second_order_column<V, 5>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
        for (; a <= NMU; ++a) second_order_column<V, 6>(I, P, st, a, sumR[a - 1], sumT[a - 1]);
    }
}

void narrow_second_order(const StartingIntegrals& I, const PaddedColumns& P, const DoublingState& st,
                         double (*sumR)[12], double (*sumT)[12]) {
    second_order_sums<Lanes>(I, P, st, sumR, sumT);
}

RT_WIDE_KERNEL void wide_second_order(const StartingIntegrals& I, const PaddedColumns& P, const DoublingState& st,
                                      double (*sumR)[12], double (*sumT)[12]) {
    second_order_sums<WideLanes>(I, P, st, sumR, sumT);
}

}  // namespace

void SCNDORDR(DoublingState& st, Matrix11& R2, Matrix11& T2, VectorWidth width) {
    const StartingIntegrals& I = starting_integrals(st);
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    PaddedColumns P;
    for (int k = 1; k <= NMU; ++k) {
        for (int b = 1; b <= NMU; ++b) {
            P.S[k - 1][b - 1] = st.S(b, k);
            P.T[k - 1][b - 1] = st.T(b, k);
        }
        P.S[k - 1][11] = P.T[k - 1][11] = 0.0;
    }
    double sumR[NMU][12], sumT[NMU][12];  // column a, row b at [a - 1][b - 1]
    (width == VectorWidth::wide ? wide_second_order : narrow_second_order)(I, P, st, sumR, sumT);
    for (int a = 1; a <= NMU; ++a)
        for (int b = 1; b <= a; ++b) {
            const double scale = 2.0 * XMU(a) * XMU(b) * W * W;
            R2(b, a) = scale * sumR[a - 1][b - 1];
            T2(b, a) = scale * sumT[a - 1][b - 1];
            R2(a, b) = R2(b, a);
            T2(a, b) = T2(b, a);
        }
}

}  // namespace rt::doubling
