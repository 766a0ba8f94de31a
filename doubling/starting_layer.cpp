#include "doubling/starting_layer.hpp"

#include <cmath>

#include "shared/lanes.hpp"

namespace rt::doubling {

namespace {

// Depth integrals of products of attenuation factors over the layer, with
// e_x = exp(-tau / mu_x); each coincidence of cosines has its own limit form.
struct DepthIntegrals {
    const Cosines& XMU;
    const Cosines& E;
    double TAU;

    // mu_x / (mu_x - mu_y) (e_x - e_y); (tau / mu_x) e_x for x = y.
    double G(int x, int y) const {
        if (x == y) return TAU / XMU(x) * E(x);
        return XMU(x) / (XMU(x) - XMU(y)) * (E(x) - E(y));
    }
    // mu_x / (mu_x + mu_y) (1 - e_x e_y).
    double H(int x, int y) const { return XMU(x) / (XMU(x) + XMU(y)) * (1.0 - E(x) * E(y)); }

    // Scattered forward into k (going down), then reflected into b.
    double XDN(int a, int b, int k) const {
        const double MA = XMU(a), MB = XMU(b);
        if (k != a) return (H(a, b) - H(k, b)) / (4.0 * (MA - XMU(k)));
        return (MB / (MA + MB) * (1.0 - E(a) * E(b)) - TAU / MA * E(a) * E(b)) / (4.0 * (MA + MB));
    }
    // Reflected up into k, then scattered forward into b.
    double XUP(int a, int b, int k) const { return (H(a, b) - E(a) * G(k, b)) / (4.0 * (XMU(a) + XMU(k))); }
    // Reflected up into k, then reflected down into b.
    double U(int a, int b, int k) const { return (G(a, b) - E(a) * H(k, b)) / (4.0 * (XMU(a) + XMU(k))); }
    // Scattered forward twice.
    double D(int a, int b, int k) const {
        const double MA = XMU(a), MB = XMU(b);
        if (k != a) return (G(a, b) - G(k, b)) / (4.0 * (MA - XMU(k)));
        if (a != b) return (TAU / MA * E(a) - MB / (MA - MB) * (E(a) - E(b))) / (4.0 * (MA - MB));
        return TAU * TAU * E(a) / (8.0 * MA * MA * MA);
    }
};

// The integrals of the state's thickness and cosines, from the cache when
// they are those of the last starting layer.
const StartingIntegrals& starting_integrals(DoublingState& st) {
    StartingIntegrals& I = st.work.starting;
    if (I.valid && I.TAU0 == st.TAU0 && I.XMU == st.XMU) return I;
    const double TAU = st.TAU0;
    const Cosines& XMU = st.XMU;
    for (int x = 1; x <= NMU; ++x) I.E(x) = std::exp(-TAU / XMU(x));
    for (int a = 1; a <= NMU; ++a)
        for (int b = a; b <= NMU; ++b) I.R1(a, b) = 1.0 - std::exp(-TAU * (1.0 / XMU(a) + 1.0 / XMU(b)));
    const DepthIntegrals D{XMU, I.E, TAU};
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
            T1(a, b) = a != b ? st.T(a, b) * W * MA * MB / (MB - MA) * (E(b) - E(a)) : st.T(a, a) * W * TAU * E(a);
            R1(b, a) = R1(a, b);
            T1(b, a) = T1(a, b);
        }
}

void SCNDORDR(DoublingState& st, Matrix11& R2, Matrix11& T2) {
    const StartingIntegrals& I = starting_integrals(st);
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    const Cosines& WT = st.WT;
    // Column k of S and of T with a padding row, so that the rows b = 1 ..
    // 11 go two by two through the lanes.
    alignas(16) double S[NMU][12], T[NMU][12];
    for (int k = 1; k <= NMU; ++k) {
        for (int b = 1; b <= NMU; ++b) {
            S[k - 1][b - 1] = st.S(b, k);
            T[k - 1][b - 1] = st.T(b, k);
        }
        S[k - 1][11] = T[k - 1][11] = 0.0;
    }
    // Column a of R2 and T2, rows b = 1 .. a: every element sums over k in
    // increasing order, WT(k) (S(b, k) T(k, a) XDN + T(b, k) S(k, a) XUP) for
    // R2 and WT(k) (S(b, k) S(k, a) U + T(b, k) T(k, a) D) for T2.
    for (int a = 1; a <= NMU; ++a) {
        const int blocks = (a + 1) / 2;
        Lanes sumR[6] = {}, sumT[6] = {};
        for (int k = 1; k <= NMU; ++k) {
            const StartingIntegrals::Paths& p = I.path(a, k);
            const double Ska = st.S(k, a), Tka = st.T(k, a), w = WT(k);
            for (int n = 0; n < blocks; ++n) {
                const Lanes Sb = load_lanes(&S[k - 1][2 * n]), Tb = load_lanes(&T[k - 1][2 * n]);
                sumR[n] += w * (Sb * Tka * load_lanes(&p.XDN[2 * n]) + Tb * Ska * load_lanes(&p.XUP[2 * n]));
                sumT[n] += w * (Sb * Ska * load_lanes(&p.U[2 * n]) + Tb * Tka * load_lanes(&p.D[2 * n]));
            }
        }
        for (int b = 1; b <= a; ++b) {
            const double scale = 2.0 * XMU(a) * XMU(b) * W * W;
            R2(b, a) = scale * sumR[(b - 1) / 2][(b - 1) % 2];
            T2(b, a) = scale * sumT[(b - 1) / 2][(b - 1) % 2];
            R2(a, b) = R2(b, a);
            T2(a, b) = T2(b, a);
        }
    }
}

}  // namespace rt::doubling
