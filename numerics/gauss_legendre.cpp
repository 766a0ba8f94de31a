#include "numerics/gauss_legendre.hpp"

#include <cmath>

namespace rt {

void GAULEG(double X1, double X2, std::span<double> X, std::span<double> W, int N) {
    // The starting guesses use this literal value of pi, not the full double.
    const double PI = 3.14159265358979;
    const double XM = 0.5 * (X2 + X1);
    const double XL = 0.5 * (X2 - X1);
    const int M = (N + 1) / 2;
    for (int I = 1; I <= M; ++I) {
        double Z = std::cos(PI * (I - 0.25) / (N + 0.5));
        double Z1 = 0.0;
        double PP = 0.0;
        do {
            // Legendre polynomial P_N(Z) by the three-term recurrence.
            double P1 = 1.0;
            double P2 = 0.0;
            for (int J = 1; J <= N; ++J) {
                const double P3 = P2;
                P2 = P1;
                P1 = ((2.0 * J - 1.0) * Z * P2 - (J - 1.0) * P3) / J;
            }
            PP = N * (Z * P1 - P2) / (Z * Z - 1.0);
            Z1 = Z;
            Z = Z1 - P1 / PP;
        } while (std::fabs(Z - Z1) > 3e-14);
        // The root nearest +1 comes first, so X[0] is the point nearest X1.
        X[static_cast<std::size_t>(I - 1)] = XM - XL * Z;
        X[static_cast<std::size_t>(N - I)] = XM + XL * Z;
        W[static_cast<std::size_t>(I - 1)] = 2.0 * XL / ((1.0 - Z * Z) * PP * PP);
        W[static_cast<std::size_t>(N - I)] = W[static_cast<std::size_t>(I - 1)];
    }
}

LagrangeStencil lagrange_stencil(const double* X, int first, double XP) {
    LagrangeStencil st;
    st.first = first;
    const double* x = X + first;
    for (int k = 0; k < 4; ++k)
        if (XP == x[k]) {
            st.exact = k;
            return st;
        }
    double D[4];
    double d[4];
    double P = 1.0;
    for (int j = 0; j < 4; ++j) {
        D[j] = 1.0;
        for (int k = 0; k < 4; ++k)
            if (k != j) D[j] *= x[j] - x[k];
        d[j] = XP - x[j];
        P *= d[j];
    }
    for (int j = 0; j < 4; ++j) st.w[j] = P / (d[j] * D[j]);
    return st;
}

double LAGRN(const double* X, const double* Y, double XP) { return lagrange_stencil(X, 0, XP).apply(Y); }

LagrangeStencil lagrange_stencil2(const double* X, int N, double XP) {
    // 1-based stencil rule: the first I = 3 .. N-2 with XP < X(I), else N-1;
    // the stencil is X(I-2) .. X(I+1).
    int I = N - 1;
    for (int K = 3; K <= N - 2; ++K) {
        if (XP < X[K - 1]) {
            I = K;
            break;
        }
    }
    return lagrange_stencil(X, I - 3, XP);
}

double LAGRN2(const double* X, const double* Y, int N, double XP) { return lagrange_stencil2(X, N, XP).apply(Y); }

}  // namespace rt
