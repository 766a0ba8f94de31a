#include "doubling/many_cosines.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace rt::testing {

namespace {

// A square matrix of any order, row by row.
struct Square {
    int n;
    std::vector<double> a;
    explicit Square(int order) : n(order), a(static_cast<std::size_t>(order * order), 0.0) {}
    double& operator()(int i, int j) { return a[static_cast<std::size_t>(i * n + j)]; }
    double operator()(int i, int j) const { return a[static_cast<std::size_t>(i * n + j)]; }
};

// a diag(w) b.
Square weighted(const Square& a, const std::vector<double>& w, const Square& b) {
    Square c(a.n);
    for (int i = 0; i < a.n; ++i)
        for (int k = 0; k < a.n; ++k) {
            const double x = a(i, k) * w[static_cast<std::size_t>(k)];
            for (int j = 0; j < a.n; ++j) c(i, j) += x * b(k, j);
        }
    return c;
}

// Gauss-Jordan elimination with partial pivoting.
Square inverse(Square a) {
    const int n = a.n;
    Square x(n);
    for (int i = 0; i < n; ++i) x(i, i) = 1.0;
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a(i, k)) > std::fabs(a(p, k))) p = i;
        for (int j = 0; j < n; ++j) {
            std::swap(a(k, j), a(p, j));
            std::swap(x(k, j), x(p, j));
        }
        const double d = a(k, k);
        for (int j = 0; j < n; ++j) {
            a(k, j) /= d;
            x(k, j) /= d;
        }
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double c = a(i, k);
            for (int j = 0; j < n; ++j) {
                a(i, j) -= c * a(k, j);
                x(i, j) -= c * x(k, j);
            }
        }
    }
    return x;
}

// The N Gauss-Legendre nodes and weights on (0, 1), by Newton's method on P_N.
void gauss(int N, std::vector<double>& mu, std::vector<double>& wt) {
    mu.assign(static_cast<std::size_t>(N), 0.0);
    wt = mu;
    for (int k = 0; k < N; ++k) {
        double x = std::cos(3.14159265358979323846 * (k + 0.75) / (N + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = x;
            for (int l = 2; l <= N; ++l) {
                const double p2 = ((2 * l - 1) * x * p1 - (l - 1) * p0) / l;
                p0 = p1;
                p1 = p2;
            }
            dp = N * (x * p1 - p0) / (x * x - 1.0);
            const double dx = p1 / dp;
            x -= dx;
            if (std::fabs(dx) < 1e-16) break;
        }
        mu[static_cast<std::size_t>(N - 1 - k)] = 0.5 * (1.0 + x);
        wt[static_cast<std::size_t>(N - 1 - k)] = 1.0 / ((1.0 - x * x) * dp * dp);  // 2 / ((1 - x^2) P'^2), halved
    }
}

}  // namespace

LayerFluxes many_cosine_fluxes(const std::function<double(int)>& chi, double W, double tau, int N, double mu0) {
    if (N % 2 == 0) throw std::logic_error("many_cosine_fluxes needs an odd N");
    std::vector<double> mu, wt;
    gauss(N, mu, wt);
    const int L = 2 * N;  // moments 0 .. L - 1 kept
    // The sun: the middle node for 0.5, otherwise a node of zero weight of
    // its own, which no integral over directions sees.
    int sun = N / 2;
    if (mu0 != 0.5) {
        mu.push_back(mu0);
        wt.push_back(0.0);
        sun = N;
    }
    N = static_cast<int>(mu.size());
    const double f = chi(L);
    const double w = (1.0 - f) * W / (1.0 - f * W);
    const double tp = (1.0 - f * W) * tau;
    // Legendre polynomials at every cosine.
    std::vector<std::vector<double>> P(static_cast<std::size_t>(N), std::vector<double>(static_cast<std::size_t>(L)));
    for (int i = 0; i < N; ++i) {
        auto& p = P[static_cast<std::size_t>(i)];
        const double x = mu[static_cast<std::size_t>(i)];
        p[0] = 1.0;
        p[1] = x;
        for (int l = 2; l < L; ++l)
            p[static_cast<std::size_t>(l)] =
                ((2 * l - 1) * x * p[static_cast<std::size_t>(l - 1)] - (l - 1) * p[static_cast<std::size_t>(l - 2)]) / l;
    }
    // Azimuth-mean phase matrices of the truncated phase function, the
    // reflection geometry (one cosine reversed) and the transmission one.
    Square Pr(N), Pt(N);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int l = 0; l < L; ++l) {
                const double c = (2 * l + 1) * (chi(l) - f) / (1.0 - f) * P[static_cast<std::size_t>(i)][static_cast<std::size_t>(l)] *
                                 P[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)];
                Pt(i, j) += c;
                Pr(i, j) += l % 2 == 0 ? c : -c;
            }
    // A layer of single scattering, 4 mu_i mu_j times its reflection and
    // diffuse transmission.
    constexpr int DOUBLINGS = 30;
    const double t0 = std::ldexp(tp, -DOUBLINGS);
    Square R(N), T(N);
    std::vector<double> E(static_cast<std::size_t>(N)), D(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        const double mi = mu[static_cast<std::size_t>(i)];
        E[static_cast<std::size_t>(i)] = std::exp(-t0 / mi);
        D[static_cast<std::size_t>(i)] = wt[static_cast<std::size_t>(i)] / (2.0 * mi);
        for (int j = 0; j < N; ++j) {
            const double mj = mu[static_cast<std::size_t>(j)];
            R(i, j) = w * Pr(i, j) * mi * mj / (mi + mj) * -std::expm1(-t0 * (1.0 / mi + 1.0 / mj));
            T(i, j) = i == j ? w * Pt(i, i) * t0 * std::exp(-t0 / mi)
                             : w * Pt(i, j) * mi * mj / (mi - mj) * std::exp(-t0 / mj) * std::expm1(t0 / mj - t0 / mi);
        }
    }
    // Doubling: the layer on itself, the reflections between the two
    // halves summed by (I - R D R D)^-1.
    for (int n = 0; n < DOUBLINGS; ++n) {
        const Square K = weighted(R, D, R);
        Square A(N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) A(i, j) = (i == j ? 1.0 : 0.0) - K(i, j) * D[static_cast<std::size_t>(j)];
        const Square Ainv = inverse(A);
        Square src = T;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) src(i, j) += K(i, j) * E[static_cast<std::size_t>(j)];
        const std::vector<double> ones(static_cast<std::size_t>(N), 1.0);
        const Square Dn = weighted(Ainv, ones, src);  // diffuse light going down between the halves
        Square Up = weighted(R, D, Dn);                // and going up there
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) Up(i, j) += R(i, j) * E[static_cast<std::size_t>(j)];
        const Square TU = weighted(T, D, Up), TD = weighted(T, D, Dn);
        Square R2 = R, T2(N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                R2(i, j) += TU(i, j) + E[static_cast<std::size_t>(i)] * Up(i, j);
                T2(i, j) = TD(i, j) + T(i, j) * E[static_cast<std::size_t>(j)] + E[static_cast<std::size_t>(i)] * Dn(i, j);
            }
        R = R2;
        T = T2;
        for (double& e : E) e *= e;
    }
    LayerFluxes out;
    out.transmitted = E[static_cast<std::size_t>(sun)];
    for (int i = 0; i < N; ++i) {
        out.reflected += wt[static_cast<std::size_t>(i)] * R(i, sun) / (2.0 * mu[static_cast<std::size_t>(sun)]);
        out.transmitted += wt[static_cast<std::size_t>(i)] * T(i, sun) / (2.0 * mu[static_cast<std::size_t>(sun)]);
    }
    return out;
}

}  // namespace rt::testing
