#include "doubling/starting_layer.hpp"

#include <cmath>

namespace rt::doubling {

void FRSTORDR(const DoublingState& st, Matrix11& R1, Matrix11& T1) {
    const double TAU = st.TAU0;
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    Cosines E;
    for (int x = 1; x <= NMU; ++x) E(x) = std::exp(-TAU / XMU(x));
    // Upper triangle, mirrored: exactly symmetric whatever the rounding.
    for (int a = 1; a <= NMU; ++a)
        for (int b = a; b <= NMU; ++b) {
            const double MA = XMU(a), MB = XMU(b);
            R1(a, b) = st.S(a, b) * W * MA * MB / (MA + MB) * (1.0 - std::exp(-TAU * (1.0 / MA + 1.0 / MB)));
            // Equal cosines: the limit tau e_a of the general form.
            T1(a, b) = a != b ? st.T(a, b) * W * MA * MB / (MB - MA) * (E(b) - E(a)) : st.T(a, a) * W * TAU * E(a);
            R1(b, a) = R1(a, b);
            T1(b, a) = T1(a, b);
        }
}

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

}  // namespace

void SCNDORDR(const DoublingState& st, Matrix11& R2, Matrix11& T2) {
    const double W = st.WSC;
    const Cosines& XMU = st.XMU;
    const Cosines& WT = st.WT;
    const Matrix11& S = st.S;
    const Matrix11& T = st.T;
    Cosines E;
    for (int x = 1; x <= NMU; ++x) E(x) = std::exp(-st.TAU0 / XMU(x));
    const DepthIntegrals I{XMU, E, st.TAU0};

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
