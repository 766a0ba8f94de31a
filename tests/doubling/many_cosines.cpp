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


// The truncated problem on N cosines: the cosines and weights, the scaled
// albedo and depth, the kept moments (chi_l - f) / (1 - f), l < 2N.
struct Problem {
    int N = 0;
    std::vector<double> mu, wt, chi;
    double w = 0, tau = 0;
};

Problem truncated(const std::function<double(int)>& chi, double W, double tau, int N) {
    if (N % 2 == 0) throw std::logic_error("the many-cosine reference needs an odd N");
    Problem p;
    p.N = N;
    gauss(N, p.mu, p.wt);
    const int L = 2 * N;
    const double f = chi(L);
    p.w = (1.0 - f) * W / (1.0 - f * W);
    p.tau = (1.0 - f * W) * tau;
    for (int l = 0; l < L; ++l) p.chi.push_back((chi(l) - f) / (1.0 - f));
    return p;
}

// The phase matrices of Fourier term m (the coefficient of cos(m phi)) in
// the reflection (Pr) and transmission (Pt) geometry, from the normalised
// associated Legendre functions.
void term_phase_matrices(const Problem& p, int m, Square& Pr, Square& Pt) {
    const int N = p.N, L = static_cast<int>(p.chi.size());
    std::vector<std::vector<double>> Lam(static_cast<std::size_t>(N), std::vector<double>(static_cast<std::size_t>(L), 0.0));
    for (int i = 0; i < N; ++i) {
        const double x = p.mu[static_cast<std::size_t>(i)], s = std::sqrt(1.0 - x * x);
        auto& q = Lam[static_cast<std::size_t>(i)];
        double mm = 1.0;
        for (int k = 1; k <= m; ++k) mm *= std::sqrt((2.0 * k - 1.0) / (2.0 * k)) * s;
        if (m < L) q[static_cast<std::size_t>(m)] = mm;
        if (m + 1 < L) q[static_cast<std::size_t>(m + 1)] = x * std::sqrt(2.0 * m + 1.0) * mm;
        for (int l = m + 2; l < L; ++l)
            q[static_cast<std::size_t>(l)] = ((2 * l - 1) * x * q[static_cast<std::size_t>(l - 1)] -
                                              std::sqrt(double((l - 1) * (l - 1) - m * m)) * q[static_cast<std::size_t>(l - 2)]) /
                                             std::sqrt(double(l * l - m * m));
    }
    Pr = Square(N);
    Pt = Square(N);
    const double factor = m == 0 ? 1.0 : 2.0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int l = m; l < L; ++l) {
                const double c = factor * (2 * l + 1) * p.chi[static_cast<std::size_t>(l)] *
                                 Lam[static_cast<std::size_t>(i)][static_cast<std::size_t>(l)] *
                                 Lam[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)];
                Pt(i, j) += c;
                Pr(i, j) += (l + m) % 2 == 0 ? c : -c;
            }
}

// Single scattering of a layer of depth t, 4 mu_i mu_j times its
// reflection and diffuse transmission, for the phase matrices Pr, Pt.
void single_scattering(const Problem& p, const Square& Pr, const Square& Pt, double t, Square& R, Square& T) {
    const int N = p.N;
    R = Square(N);
    T = Square(N);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const double mi = p.mu[static_cast<std::size_t>(i)], mj = p.mu[static_cast<std::size_t>(j)];
            R(i, j) = p.w * Pr(i, j) * mi * mj / (mi + mj) * -std::expm1(-t * (1.0 / mi + 1.0 / mj));
            T(i, j) = i == j ? p.w * Pt(i, i) * t * std::exp(-t / mi)
                             : p.w * Pt(i, j) * mi * mj / (mi - mj) * std::exp(-t / mj) * std::expm1(t / mj - t / mi);
        }
}

// The layer of the phase matrices Pr, Pt and depth p.tau, from a layer of
// single scattering of depth tau 2^-30 doubled 30 times, the reflections
// between the two halves summed by (I - R D R D)^-1 with the product
// weights D = WT / (2 mu) (term 0) or WT / (4 mu) (later terms). E: the
// direct transmission along each cosine.
void doubled(const Problem& p, const Square& Pr, const Square& Pt, int m, Square& R, Square& T,
             std::vector<double>& E) {
    const int N = p.N;
    constexpr int DOUBLINGS = 30;
    const double t0 = std::ldexp(p.tau, -DOUBLINGS);
    single_scattering(p, Pr, Pt, t0, R, T);
    E.assign(static_cast<std::size_t>(N), 0.0);
    std::vector<double> D(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        E[static_cast<std::size_t>(i)] = std::exp(-t0 / p.mu[static_cast<std::size_t>(i)]);
        D[static_cast<std::size_t>(i)] = p.wt[static_cast<std::size_t>(i)] / ((m == 0 ? 2.0 : 4.0) * p.mu[static_cast<std::size_t>(i)]);
    }
    const std::vector<double> ones(static_cast<std::size_t>(N), 1.0);
    for (int n = 0; n < DOUBLINGS; ++n) {
        const Square K = weighted(R, D, R);
        Square A(N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) A(i, j) = (i == j ? 1.0 : 0.0) - K(i, j) * D[static_cast<std::size_t>(j)];
        Square src = T;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) src(i, j) += K(i, j) * E[static_cast<std::size_t>(j)];
        const Square Dn = weighted(inverse(A), ones, src);  // diffuse light going down between the halves
        Square Up = weighted(R, D, Dn);                      // and going up there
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
}

// Column j of X at the cosine x, by Lagrange interpolation over the six
// nearest of the N cosines.
double at_cosine(const Problem& p, const Square& X, int j, double x) {
    const int N = p.N;
    int first = 0;
    while (first + 6 < N && p.mu[static_cast<std::size_t>(first + 3)] < x) ++first;
    double sum = 0.0;
    for (int a = first; a < first + 6; ++a) {
        double l = 1.0;
        for (int b = first; b < first + 6; ++b)
            if (b != a) l *= (x - p.mu[static_cast<std::size_t>(b)]) / (p.mu[static_cast<std::size_t>(a)] - p.mu[static_cast<std::size_t>(b)]);
        sum += l * X(a, j);
    }
    return sum;
}

// Fourier term m of the layer: its reflection R and diffuse transmission T,
// and their single-scattering parts R1, T1.
void term_layer(const Problem& p, int m, Square& R, Square& T, Square& R1, Square& T1) {
    Square Pr(p.N), Pt(p.N);
    std::vector<double> E;
    term_phase_matrices(p, m, Pr, Pt);
    doubled(p, Pr, Pt, m, R, T, E);
    single_scattering(p, Pr, Pt, p.tau, R1, T1);
}

}  // namespace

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

LayerFluxes many_cosine_fluxes(const std::function<double(int)>& chi, double W, double tau, int N, double GR) {
    const Problem p = truncated(chi, W, tau, N);
    Square Pr(N), Pt(N), R(N), T(N);
    std::vector<double> E;
    term_phase_matrices(p, 0, Pr, Pt);
    doubled(p, Pr, Pt, 0, R, T, E);
    // The ground below: the light between layer and ground summed by
    // (I - R D G D)^-1, G = 4 GR mu_i mu_j; Dn is the diffuse light arriving
    // at the ground, Up the light leaving it.
    std::vector<double> D(static_cast<std::size_t>(N));
    Square G(N);
    for (int i = 0; i < N; ++i) {
        D[static_cast<std::size_t>(i)] = p.wt[static_cast<std::size_t>(i)] / (2.0 * p.mu[static_cast<std::size_t>(i)]);
        for (int j = 0; j < N; ++j) G(i, j) = 4.0 * GR * p.mu[static_cast<std::size_t>(i)] * p.mu[static_cast<std::size_t>(j)];
    }
    const Square K = weighted(R, D, G);
    Square A(N), src = T;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            A(i, j) = (i == j ? 1.0 : 0.0) - K(i, j) * D[static_cast<std::size_t>(j)];
            src(i, j) += K(i, j) * E[static_cast<std::size_t>(j)];
        }
    const std::vector<double> ones(static_cast<std::size_t>(N), 1.0);
    const Square Dn = weighted(inverse(A), ones, src);
    Square Up = weighted(G, D, Dn);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) Up(i, j) += G(i, j) * E[static_cast<std::size_t>(j)];
    const Square TU = weighted(T, D, Up);
    const int sun = N / 2;  // mu = 0.5
    LayerFluxes out;
    out.transmitted = E[static_cast<std::size_t>(sun)];
    for (int i = 0; i < N; ++i) {
        const double w = p.wt[static_cast<std::size_t>(i)] / (2.0 * p.mu[static_cast<std::size_t>(sun)]);
        out.reflected += w * (R(i, sun) + TU(i, sun) + E[static_cast<std::size_t>(i)] * Up(i, sun));
        out.transmitted += w * Dn(i, sun);
    }
    return out;
}

LayerIntensities many_cosine_intensities(const std::function<double(int)>& chi,
                                         const std::function<double(double)>& P, double W, double tau, int N,
                                         const std::vector<double>& mu_out, const std::vector<double>& phi) {
    const double PI = 3.14159265358979323846, mu0 = 0.5;
    const Problem p = truncated(chi, W, tau, N);
    const std::size_t K = mu_out.size(), J = phi.size();
    LayerIntensities out{std::vector<std::vector<double>>(K, std::vector<double>(J, 0.0)),
                         std::vector<std::vector<double>>(K, std::vector<double>(J, 0.0))};
    const int sun = N / 2;
    for (int m = 0; m < 2 * N; ++m) {
        Square R(N), T(N), R1(N), T1(N);
        term_layer(p, m, R, T, R1, T1);
        for (int i = 0; i < N; ++i) {
            R(i, sun) -= R1(i, sun);
            T(i, sun) -= T1(i, sun);
        }
        for (std::size_t k = 0; k < K; ++k) {
            const double up = at_cosine(p, R, sun, mu_out[k]) / (4.0 * PI * mu_out[k]);
            const double down = at_cosine(p, T, sun, mu_out[k]) / (4.0 * PI * mu_out[k]);
            for (std::size_t a = 0; a < J; ++a) {
                const double c = std::cos(m * phi[a] * PI / 180.0);
                out.up[k][a] += up * c;
                out.down[k][a] += down * c;
            }
        }
    }
    // The exact single scattering at the exact directions.
    const double Ws = W / (1.0 - chi(2 * N) * W), ts = p.tau;
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t a = 0; a < J; ++a) {
            const double mu = mu_out[k], s = std::sqrt(1.0 - mu * mu) * std::sqrt(1.0 - mu0 * mu0);
            const double c = std::cos(phi[a] * PI / 180.0);
            const double up = Ws * P(-mu * mu0 + s * c) * mu0 / (4.0 * PI * (mu + mu0)) *
                              -std::expm1(-ts * (1.0 / mu + 1.0 / mu0));
            const double slab = std::fabs(mu - mu0) < 1e-12
                                    ? ts / mu * std::exp(-ts / mu)
                                    : (std::exp(-ts / mu0) - std::exp(-ts / mu)) / (mu0 - mu) * mu;
            const double down = Ws * P(mu * mu0 + s * c) * mu0 / (4.0 * PI * mu) * slab;
            out.up[k][a] += up;
            out.down[k][a] += down;
        }
    return out;
}

namespace {

// 4 mu mu0 times the single-scattering reflection of a layer of depth tau
// that scatters W of each unit of it with the phase function P of the
// scattering cosine, for the relative azimuth phi (radians).
double exact_reflection(const std::function<double(double)>& P, double W, double tau, double mu, double mu0,
                        double phi) {
    const double c = -mu * mu0 + std::sqrt((1.0 - mu * mu) * (1.0 - mu0 * mu0)) * std::cos(phi);
    return W * P(c) * mu * mu0 / (mu + mu0) * -std::expm1(-tau * (1.0 / mu + 1.0 / mu0));
}

}  // namespace

LayerAlbedos many_cosine_albedos(const std::function<double(int)>& chi, const std::function<double(double)>& P,
                                 double W, double tau, int N) {
    const double PI = 3.14159265358979323846;
    const Problem p = truncated(chi, W, tau, N);
    LayerAlbedos out;
    for (int m = 0; m < 2 * N; ++m) {
        Square R(N), T(N), R1(N), T1(N);
        term_layer(p, m, R, T, R1, T1);
        const double backscatter = m % 2 == 0 ? 1.0 : -1.0;  // cos(m pi)
        for (int i = 0; i < N; ++i) {
            const double wi = p.wt[static_cast<std::size_t>(i)];
            out.geometric += wi * 0.5 * backscatter * (R(i, i) - R1(i, i));
            if (m != 0) continue;
            for (int j = 0; j < N; ++j) {
                const double wij = wi * p.wt[static_cast<std::size_t>(j)];
                out.spherical += wij * R(i, j);
                out.spherical_exact_ss += wij * (R(i, j) - R1(i, j));
            }
        }
    }
    // The exact single scattering, through the truncated layer as for the
    // intensities: its azimuth mean by the midpoint rule on 1440 azimuths,
    // and at exact backscattering.
    constexpr int AZIMUTHS = 1440;
    const double Ws = W / (1.0 - chi(2 * N) * W), ts = p.tau;
    for (int i = 0; i < N; ++i) {
        const double mi = p.mu[static_cast<std::size_t>(i)], wi = p.wt[static_cast<std::size_t>(i)];
        out.geometric += wi * 0.5 * Ws * P(-1.0) * mi / 2.0 * -std::expm1(-2.0 * ts / mi);
        for (int j = 0; j < N; ++j) {
            const double mj = p.mu[static_cast<std::size_t>(j)];
            double mean = 0.0;
            for (int a = 0; a < AZIMUTHS; ++a) mean += exact_reflection(P, Ws, ts, mi, mj, PI * (a + 0.5) / AZIMUTHS);
            out.spherical_exact_ss += wi * p.wt[static_cast<std::size_t>(j)] * mean / AZIMUTHS;
        }
    }
    return out;
}

}  // namespace rt::testing
