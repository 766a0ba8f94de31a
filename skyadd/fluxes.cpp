/*
 * Converts reflection and internal-field matrices into radiances at the solar cosine, then into
 * fluxes, albedos and band sums. Each Fourier term adds its diffuse part less its own single
 * scattering; add_single_scattering supplies the exact value once the terms are summed. Within
 * term 1 the top level goes first, because it fills the WTMU weights that the fluxes of the inner
 * levels use. The geometric albedo needs store_diagonals to have run for every term up to MMAX.
 */
#include "skyadd/fluxes.hpp"

#include <cmath>

#include "shared/gauss_legendre.hpp"
#include "skyadd/single_scattering.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr double FOUR_PI = 12.56637061435916;
constexpr double TWO_PI = 6.28318530717958;
constexpr double PI = 3.14159265358979;

// Row k of X interpolated in the direction of incidence at the solar cosine
// mu0 (four-point Lagrange over the quadrature cosines).
double at_sun(const Quadrature& q, const Matrix11& X, int k, double mu0) {
    // LAGRN2 works on plain arrays of N values, so the row is copied out of the matrix, from index
    // 1 to index 0.
    double row[N];
    for (int j = 1; j <= N; ++j) row[j - 1] = X(k, j);
    return LAGRN2(q.XMU.data(), row, N, mu0);
}

// The same for X / (4 pi XMU(k)), the radiance per unit solar flux.
double radiance_at_sun(const Quadrature& q, const Matrix11& X, int k, double mu0) {
    double row[N];
    for (int j = 1; j <= N; ++j) row[j - 1] = X(k, j) / (q.XMU(k) * FOUR_PI);
    return LAGRN2(q.XMU.data(), row, N, mu0);
}

// Hemispheric flux of a radiance distribution per unit solar flux.
double flux(const CaseResults& res, double C0, const double* radiance) {
    // Needs res.WTMU, which top_level_field sets in term 1. The factor 2 pi of the azimuth
    // integral comes in through C0.
    double s = 0.0;
    for (int k = 1; k <= N; ++k) s += res.WTMU(k) * radiance[k - 1];
    return C0 * s;
}

}  // namespace

// Sums R over both directions with the quadrature weights. The first case of a band assigns, which
// discards the previous band's sums; later ones add. With F0 = 2 and A = 0.3, SPHSUM gains 0.6 and
// F0SUM gains 2. The F0SUM weight is added here only, not again in geometric_albedo.
void spherical_albedo(const Quadrature& q, const CaseData& cs, const LevelStores& lv, CaseResults& res,
                      BandSums& band) {
    const Matrix11& R = lv.RBELOW(1);
    double A = 0.0;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) A += q.WT(i) * q.WT(j) * R(i, j);
    res.SPHALB = A;
    if (!band.SAMEBAND) {
        band.SPHSUM = cs.F0 * A;
        band.F0SUM = cs.F0;
    } else {
        band.SPHSUM += cs.F0 * A;
        band.F0SUM += cs.F0;
    }
}

// Kept per term because geometric_albedo needs all terms together.
void store_diagonals(const LevelStores& lv, CaseResults& res, int M) {
    for (int k = 1; k <= N; ++k) {
        res.RDIAG(M, k) = lv.RBELOW(1)(k, k);
        res.SSDIAG(M, k) = lv.SSBELOW(1)(k, k);
    }
}

void top_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                     CaseResults& res, int M) {
    const double mu0 = sun.XMU0(1);
    double u[N], s[N];
    for (int k = 1; k <= N; ++k) {
        u[k - 1] = radiance_at_sun(q, lv.RBELOW(1), k, mu0);
        s[k - 1] = radiance_at_sun(q, lv.SSBELOW(1), k, mu0);
    }
    AzimuthTable& up = res.UPCASE(1);
    AzimuthTable& down = res.DNCASE(1);
    for (int J = 1; J <= NAZ; ++J)
        for (int k = 1; k <= N; ++k) {
            // Adds to what earlier terms left, so UPCASE has to be zero when a case begins. No
            // diffuse light enters from above, so the downward table is simply set to 0.
            up(J, k) += (u[k - 1] - s[k - 1]) * cs.COSPHI(J, M);
            down(J, k) = 0.0;
        }
    // Only the first term, constant in azimuth, contributes to a flux; the cosines of the others
    // integrate to zero over the full circle.
    if (M != 1) return;
    for (int k = 1; k <= N; ++k) res.WTMU(k) = q.WT(k) * q.XMU(k);
    const double C0 = cs.F0 * TWO_PI;
    // Uses u whole, not u - s: the flux keeps the single scattering contained in the term.
    res.FU(1) = flux(res, C0, u);
    res.FD(1) = 0.0;
    res.DFD(1) = sun.XMU0(1) * cs.F0;
    res.FNET(1) = res.DFD(1) + res.FD(1) - res.FU(1);
}

void inner_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                       const Matrix11& D, const Matrix11& U, CaseResults& res, int I, int M) {
    const double mu0 = sun.XMU0(I);
    double s[N], t[N], u[N], d[N];
    for (int k = 1; k <= N; ++k) {
        s[k - 1] = radiance_at_sun(q, lv.SSBELOW(I), k, mu0);
        t[k - 1] = radiance_at_sun(q, lv.SSABOVE(I - 1), k, mu0);
        u[k - 1] = at_sun(q, U, k, mu0);
        d[k - 1] = at_sun(q, D, k, mu0);
    }
    if (M == 1) {
        const double C0 = cs.F0 * TWO_PI;
        res.FD(I) = flux(res, C0, d);
        res.FU(I) = flux(res, C0, u);
        // Direct beam weakened along the slanted path: with F0 = 1, TAUC = 0.5 and XMU0 = 0.5 it
        // is 0.5 * exp(-1), about 0.184.
        res.DFD(I) = cs.F0 * sun.XMU0(I) * std::exp(-cs.TAUC(I) / sun.XMU0(I));
        res.FNET(I) = res.DFD(I) + res.FD(I) - res.FU(I);
    }
    AzimuthTable& up = res.UPCASE(I);
    AzimuthTable& down = res.DNCASE(I);
    for (int J = 1; J <= NAZ; ++J)
        for (int k = 1; k <= N; ++k) {
            up(J, k) += (u[k - 1] - s[k - 1]) * cs.COSPHI(J, M);
            down(J, k) += (d[k - 1] - t[k - 1]) * cs.COSPHI(J, M);
        }
}

// Adds without looking at SAMEBAND, so these sums must have been cleared before a band's first
// case.
void add_case_fluxes(const CaseData& cs, const CaseResults& res, BandSums& band) {
    for (int I = 1; I <= cs.NLEV; ++I) {
        band.DFD(I) += res.DFD(I);
        band.FD(I) += res.FD(I);
        band.FU(I) += res.FU(I);
        band.FNET(I) += res.FNET(I);
        band.WSUM(I) += cs.WL(I);
        band.TAUSUM(I) += cs.TAUL(I);
    }
}

void geometric_albedo(const Quadrature& q, const FixedTables& tab, const CaseData& cs, const db::HapkeRecord& hapke,
                      CaseResults& res, BandSums& band) {
    double p = 0.0;
    for (int k = 1; k <= N; ++k) {
        // Backscattering, phi = 180 degrees: cos((M - 1) 180) alternates.
        double series = 0.0;
        // With MMAX = 3 the terms enter with signs +, -, +.
        double sign = 1.0;
        for (int M = 1; M <= cs.MMAX; ++M) {
            series += sign * (res.RDIAG(M, k) - res.SSDIAG(M, k));
            sign = -sign;
        }
        // Both cosines are the same because the light returns toward the sun. SSS replaces the
        // single scattering taken out of the series.
        p += q.WT(k) * 0.5 * (series + SSS(q.XMU(k), q.XMU(k), 180.0, cs, tab.ANGR, hapke, 1, cs.NLEV));
    }
    res.GEOALB = p;
    if (!band.SAMEBAND)
        band.GEOSUM = cs.F0 * p;
    else
        band.GEOSUM += cs.F0 * p;
}

void add_single_scattering(const Quadrature& q, const SolarGeometry& sun, const FixedTables& tab, const CaseData& cs,
                           const db::HapkeRecord& hapke, CaseResults& res, BandSums& band) {
    for (int I = 1; I <= cs.NLEV; ++I) {
        AzimuthTable& up = res.UPCASE(I);
        AzimuthTable& down = res.DNCASE(I);
        for (int k = 1; k <= N; ++k)
            for (int J = 1; J <= NAZ; ++J) {
                const double mu = q.XMU(k);
                const double mu0 = sun.XMU0(I);
                const double phi = tab.PHIDEG(J);
                up(J, k) += SSS(mu, mu0, phi, cs, tab.ANGR, hapke, I, cs.NLEV) / (mu * 4.0) * cs.F0 / PI;
                down(J, k) += SST(mu, mu0, phi, cs, tab.ANGR, I, cs.NLEV) / (mu * 4.0) * cs.F0 / PI;
                // The band receives the finished intensity, so this must run once per case, after
                // the last term.
                band.UPINT(I)(J, k) += up(J, k);
                band.DNINT(I)(J, k) += down(J, k);
            }
    }
}

}  // namespace rt::sky
