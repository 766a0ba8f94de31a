// The true sun through both programs: the reflection at the top of the
// atmosphere for a sun between the quadrature cosines is computed, not
// interpolated. Reference: a doubling of our own on 32 Gauss cosines with
// the sun as a node of zero weight, its azimuth-mean phase matrices from the
// Legendre series of the Henyey-Greenstein function (not from the azimuth
// integration of the programs), the multiple reflections of each step summed
// by a dense linear solve, no renormalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "doubling/many_cosines.hpp"
#include "doubling/one_layer_chain.hpp"

namespace {

using Dense = std::vector<std::vector<double>>;

Dense zeros(int n) { return Dense(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n))); }

// X = A^-1 B by Gaussian elimination with partial pivoting.
Dense solve(Dense A, Dense B) {
    const std::size_t n = A.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
        std::swap(A[k], A[p]);
        std::swap(B[k], B[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = A[i][k] / A[k][k];
            for (std::size_t j = k; j < n; ++j) A[i][j] -= f * A[k][j];
            for (std::size_t j = 0; j < n; ++j) B[i][j] -= f * B[k][j];
        }
    }
    for (std::size_t k = n; k-- > 0;)
        for (std::size_t j = 0; j < n; ++j) {
            double s = B[k][j];
            for (std::size_t i = k + 1; i < n; ++i) s -= A[k][i] * B[i][j];
            B[k][j] = s / A[k][k];
        }
    return B;
}

// a diag(d) b.
Dense product(const Dense& a, const std::vector<double>& d, const Dense& b) {
    const std::size_t n = a.size();
    Dense c = zeros(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t l = 0; l < n; ++l) {
            const double f = a[i][l] * d[l];
            if (f == 0.0) continue;
            for (std::size_t j = 0; j < n; ++j) c[i][j] += f * b[l][j];
        }
    return c;
}

// The reflected flux at the top and the diffusely transmitted flux at the
// bottom, as skyadd's FU and FD for F0 = 1: sum_k WT(k) S(k, sun) / 2 and the
// same with T, of a homogeneous HG layer (g, albedo omega, depth tau) over a
// black ground, sun at cosine mu0.
struct Fluxes {
    double up = 0, down = 0;
};
Fluxes reference_fluxes(double g, double omega, double tau, double mu0) {
    constexpr int NG = 32;
    std::vector<double> mu, wt;
    rt::testing::gauss(NG, mu, wt);
    mu.push_back(mu0);
    wt.push_back(0.0);
    const std::size_t n = NG + 1;
    // Azimuth-mean phase matrices from the Legendre series sum (2l+1) g^l P_l.
    constexpr std::size_t LMAX = 400;
    std::vector<std::vector<double>> P(n, std::vector<double>(LMAX + 1));
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double>& p = P[i];
        p[0] = 1.0;
        p[1] = mu[i];
        for (std::size_t l = 2; l <= LMAX; ++l) {
            const double L = static_cast<double>(l);
            p[l] = ((2.0 * L - 1.0) * mu[i] * p[l - 1] - (L - 1.0) * p[l - 2]) / L;
        }
    }
    Dense PR = zeros(NG + 1), PT = zeros(NG + 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double gl = 1.0;
            for (std::size_t l = 0; l <= LMAX; ++l, gl *= g) {
                const double c = (2.0 * static_cast<double>(l) + 1.0) * gl * P[i][l] * P[j][l];
                PT[i][j] += c;
                PR[i][j] += l % 2 == 0 ? c : -c;
            }
        }
    // Single scattering of a layer of 2^-24 tau in S-function form.
    constexpr int DOUBLINGS = 24;
    double t0 = std::ldexp(tau, -DOUBLINGS);
    Dense S = zeros(NG + 1), T = zeros(NG + 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double a = mu[i], b = mu[j];
            S[i][j] = omega * PR[i][j] * a * b / (a + b) * -std::expm1(-t0 * (1.0 / a + 1.0 / b));
            T[i][j] = i == j ? omega * PT[i][j] * t0 * std::exp(-t0 / a)
                             : omega * PT[i][j] * a * b / (a - b) * (std::exp(-t0 / a) - std::exp(-t0 / b));
        }
    std::vector<double> D(n);
    for (std::size_t l = 0; l < n; ++l) D[l] = 0.5 * wt[l] / mu[l];
    for (int step = 0; step < DOUBLINGS; ++step, t0 *= 2.0) {
        std::vector<double> E(n);
        for (std::size_t i = 0; i < n; ++i) E[i] = std::exp(-t0 / mu[i]);
        // QO = (I - (S D)^2)^-1 S, QE = (I - (S D)^2)^-1 S D S.
        const Dense SDS = product(S, D, S);
        Dense A = zeros(NG + 1);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) A[i][j] = (i == j ? 1.0 : 0.0) - SDS[i][j] * D[j];
        const Dense QO = solve(A, S), QE = solve(A, SDS);
        const Dense X1 = product(QO, D, T), X4 = product(QE, D, T);
        const Dense X3 = product(T, D, T), X6 = product(T, D, X1), X7 = product(T, D, X4);
        Dense S2 = zeros(NG + 1), T2 = zeros(NG + 1);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                S2[i][j] = S[i][j] + E[i] * E[j] * QO[i][j] + E[i] * X1[i][j] + E[j] * X1[j][i] + X6[i][j];
                T2[i][j] = (E[i] + E[j]) * T[i][j] + E[i] * E[j] * QE[i][j] + X3[i][j] + E[i] * X4[i][j] +
                           E[j] * X4[j][i] + X7[i][j];
            }
        S = S2;
        T = T2;
    }
    Fluxes F;
    for (std::size_t k = 0; k < static_cast<std::size_t>(NG); ++k) {
        F.up += wt[k] * S[k][NG] / 2.0;
        F.down += wt[k] * T[k][NG] / 2.0;
    }
    return F;
}

using rt::testing::ChainRun;
using rt::testing::Doubling;
using rt::testing::OneLayer;

using rt::testing::full_precision;

// FU at the top and FD at the ground from both programs.
Fluxes program_fluxes(double g, double omega, double tau, double theta) {
    OneLayer c;
    c.layer = "TAUHG(1) = " + full_precision(tau) + ", WP(1) = " + full_precision(omega) +
              ", F1(1) = 1, G1(1) = " + full_precision(g);
    c.theta = theta;
    c.NCOEFS = 4;  // the flux needs the azimuth mean alone
    const ChainRun run(c, Doubling::accurate);
    EXPECT_EQ(run.sky.status, 0) << run.sky.console;
    const auto rows = run.fluxes();
    if (rows.size() != 2) return {-1.0, -1.0};
    // A conservative layer over a black ground passes the same net flux
    // through both levels.
    if (omega == 1.0) {
        EXPECT_NEAR(rows[0].FNET, rows[1].FNET, 2e-5 * rows[0].DFD);
    }
    return {rows[0].FU, rows[1].FD};
}

// HG 0.75, tau 1, conservative, over a black ground: the reflected flux at
// the top and the diffusely transmitted flux at the ground for suns from the
// zenith to 89 degrees, none of them on a quadrature cosine, within 1e-4 of
// the reference (a solar flux of 1).
TEST(TrueSun, FluxesMatchAConvergedDoubling) {
    for (double theta : {0.0, 3.0, 6.0, 12.0, 26.0, 45.0, 60.0, 80.0, 85.0, 89.0}) {
        SCOPED_TRACE("sun at " + full_precision(theta) + " degrees");
        const Fluxes reference = reference_fluxes(0.75, 1.0, 1.0, std::cos(theta * 0.017453292519943278));
        const Fluxes got = program_fluxes(0.75, 1.0, 1.0, theta);
        EXPECT_NEAR(got.up, reference.up, 1e-4);
        EXPECT_NEAR(got.down, reference.down, 1e-4);
    }
}

// A thin isotropic layer (tau 0.01) and a low sun (85 degrees): reflection
// and transmission are almost all single scattering along the slant path,
// which an interpolation between the cosines misses by 3 %.
TEST(TrueSun, ThinLayerLowSunReflectsWhatItScattersOnce) {
    const double mu0 = std::cos(85.0 * 0.017453292519943278);
    const Fluxes reference = reference_fluxes(0.0, 1.0, 0.01, mu0);
    const Fluxes got = program_fluxes(0.0, 1.0, 0.01, 85.0);
    EXPECT_NEAR(got.up, reference.up, 1e-3 * reference.up);
    EXPECT_NEAR(got.down, reference.down, 1e-3 * reference.down);
}

}  // namespace
