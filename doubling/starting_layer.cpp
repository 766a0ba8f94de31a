#include "doubling/starting_layer.hpp"

#include <cmath>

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

}  // namespace

void FRSTORDR(const DoublingState& st, Matrix11& R1, Matrix11& T1) {
    const double TAU = st.TAU0;
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    const Attenuation A{XMU, TAU, st.EXACT};
    // Upper triangle, mirrored: exactly symmetric whatever the rounding.
    for (int a = 1; a <= NMU; ++a)
        for (int b = a; b <= NMU; ++b) {
            const double MA = XMU(a), MB = XMU(b);
            // The standard form takes the exponential of the summed path.
            const double STOPPED = A.precise ? A.STOPPED(a, b) : 1.0 - std::exp(-TAU * (1.0 / MA + 1.0 / MB));
            R1(a, b) = st.S(a, b) * W * MA * MB / (MA + MB) * STOPPED;
            // Equal cosines: the limit tau e_a of the general form.
            T1(a, b) = a != b ? st.T(a, b) * W * MA * MB / (MB - MA) * A.DIFF(b, a)
                              : st.T(a, a) * W * TAU * A.E(a);
            R1(b, a) = R1(a, b);
            T1(b, a) = T1(a, b);
        }
}

namespace {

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

}  // namespace

void SCNDORDR(const DoublingState& st, Matrix11& R2, Matrix11& T2) {
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    const Cosines& WT = st.WT;
    const Matrix11& S = st.S;
    const Matrix11& T = st.T;
    const Attenuation A{XMU, st.TAU0, st.EXACT};
    const DepthIntegrals I{A};

    for (int a = 1; a <= NMU; ++a)
        for (int b = 1; b <= a; ++b) {
            double sumR = 0.0, sumT = 0.0;
            for (int k = 1; k <= NMU; ++k) {
                sumR += WT(k) * (S(b, k) * T(k, a) * I.XDN(a, b, k) + T(b, k) * S(k, a) * I.XUP(a, b, k));
                sumT += WT(k) * (S(b, k) * S(k, a) * I.U(a, b, k) + T(b, k) * T(k, a) * I.D(a, b, k));
            }
            const double scale = 2.0 * XMU(a) * XMU(b) * W * W;
            R2(b, a) = scale * sumR;
            T2(b, a) = scale * sumT;
            R2(a, b) = R2(b, a);
            T2(a, b) = T2(b, a);
        }
}

}  // namespace rt::doubling
