/*
 * Turns the matrices of each Fourier term into radiances at the solar cosine and gathers them into
 * the intensities, fluxes and albedos of a case. The level functions fill a TermOutput with
 * radiances less their single scattering, and add_term and add_term_intensities carry it into
 * CaseResults. After the last term, geometric_albedo reads the stored diagonals and
 * add_single_scattering supplies the exact single scattering. Intensities accumulate, so the
 * tables must start at zero and no term or level may be added twice.
 */
#include "adding/fluxes.hpp"

#include <cmath>

#include "numerics/gauss_legendre.hpp"
#include "adding/single_scattering.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr double FOUR_PI = 12.56637061435916;
constexpr double TWO_PI = 6.28318530717958;
constexpr double PI = 3.14159265358979;

// The interpolation of a matrix row in the direction of incidence at the
// solar cosine mu0 (four-point Lagrange over the quadrature cosines).
LagrangeStencil toward_sun(const Quadrature& q, double mu0) { return lagrange_stencil2(q.XMU.data(), N, mu0); }

// Row k of X at the sun.
double at_sun(const LagrangeStencil& sun, const Matrix11& X, int k) {
    // The stencil counts from 0 and the matrix from 1: first = 4 reads columns 5 to 8, the
    // directions of incidence around the sun.
    double y[4];
    for (int p = 0; p < 4; ++p) y[p] = X(k, sun.first + 1 + p);
    return sun.at_points(y);
}

// The same for X / (4 pi XMU(k)), the radiance per unit solar flux.
double radiance_at_sun(const Quadrature& q, const LagrangeStencil& sun, const Matrix11& X, int k) {
    double y[4];
    // A reflection matrix carries 4 mu mu0 times the reflection function, so this division leaves
    // mu0 / pi times that function.
    for (int p = 0; p < 4; ++p) y[p] = X(k, sun.first + 1 + p) / (q.XMU(k) * FOUR_PI);
    return sun.at_points(y);
}

// Hemispheric flux of a radiance distribution per unit solar flux.
double flux(const Quadrature& q, double C0, const double* radiance) {
    // WT times the cosine projects each radiance onto the level. The azimuth integral is the 2 pi
    // in C0, which holds for term 1 alone: the cosines of later terms integrate to zero over the
    // full circle.
    double s = 0.0;
    for (int k = 1; k <= N; ++k) s += q.WT(k) * q.XMU(k) * radiance[k - 1];
    return C0 * s;
}

}  // namespace

double spherical_albedo(const Quadrature& q, const LevelStores& lv) {
    const Matrix11& R = lv.RBELOW(1);
    double A = 0.0;
    // No cosines stand beside the weights because R already contains 4 mu_i mu_j.
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) A += q.WT(i) * q.WT(j) * R(i, j);
    return A;
}

void store_top_reflection(const LevelStores& lv, TermOutput& term) {
    for (int k = 1; k <= N; ++k) {
        term.RDIAG(k) = lv.RBELOW(1)(k, k);
        term.SSDIAG(k) = lv.SSBELOW(1)(k, k);
    }
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) term.TOP_MS(i, j) = lv.RBELOW(1)(i, j) - lv.SSBELOW(1)(i, j);
}

void top_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                     TermOutput& term, int M, const SunDirections* suns, const SunColumnWork* columns) {
    const LagrangeStencil st = toward_sun(q, sun.XMU0(1));
    double u[N];
    for (int k = 1; k <= N; ++k) {
        // suns is read whenever columns is given, so the two must be passed together.
        if (columns) {
            // The column of the level's own sun: computed, not interpolated.
            const int s = suns->of_level(1);
            const double m = q.XMU(k) * FOUR_PI;
            u[k - 1] = columns->RB(k, s) / m;
            term.up(k, 1) = u[k - 1] - columns->SSB(k, s) / m;
            term.TOP_SUN(k) = columns->RB(k, s) - columns->SSB(k, s);
        } else {
            // u keeps the whole radiance for the flux below; only the stored up loses its single
            // scattering.
            u[k - 1] = radiance_at_sun(q, st, lv.RBELOW(1), k);
            term.up(k, 1) = u[k - 1] - radiance_at_sun(q, st, lv.SSBELOW(1), k);
            // Undoes the division by 4 pi mu, so that TOP_SUN has the same scale in both branches.
            term.TOP_SUN(k) = term.up(k, 1) * q.XMU(k) * FOUR_PI;
        }
        term.down(k, 1) = 0.0;
    }
    if (M != 1) return;
    const double C0 = cs.F0 * TWO_PI;
    term.FU(1) = flux(q, C0, u);
    term.FD(1) = 0.0;
    term.DFD(1) = sun.XMU0(1) * cs.F0;
    term.FNET(1) = term.DFD(1) + term.FD(1) - term.FU(1);
}

void inner_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                       const Matrix11& D, const Matrix11& U, TermOutput& term, int I, int M,
                       const SunDirections* suns, const SunColumnWork* columns) {
    const double mu0 = sun.XMU0(I);
    const LagrangeStencil st = toward_sun(q, mu0);
    double u[N], d[N];
    for (int k = 1; k <= N; ++k) {
        double s, t;
        if (columns) {
            // The columns of the level's own sun: computed, not interpolated.
            const int c = suns->of_level(I);
            const double m = q.XMU(k) * FOUR_PI;
            s = columns->SSBELOW(I)(k, c) / m;
            t = columns->SSA(k, c) / m;
            u[k - 1] = columns->U(k, c);
            d[k - 1] = columns->D(k, c);
        } else {
            s = radiance_at_sun(q, st, lv.SSBELOW(I), k);
            t = radiance_at_sun(q, st, lv.SSABOVE(I - 1), k);
            // BETWEEN has already divided U and D by 4 pi mu; radiance_at_sun would divide them a
            // second time.
            u[k - 1] = at_sun(st, U, k);
            d[k - 1] = at_sun(st, D, k);
        }
        term.up(k, I) = u[k - 1] - s;
        term.down(k, I) = d[k - 1] - t;
    }
    if (M != 1) return;
    const double C0 = cs.F0 * TWO_PI;
    term.FD(I) = flux(q, C0, d);
    term.FU(I) = flux(q, C0, u);
    // The direct beam of the untruncated layers; what the truncated ones
    // let through beyond it was scattered into their forward peaks, and is
    // diffuse light.
    term.DFD(I) = cs.F0 * mu0 * std::exp(-untruncated_depth_above(cs, I) / mu0);
    // Moves light from direct to diffuse without changing their sum, so FNET is unaffected. With
    // F0 = 1, mu0 = 0.5, untruncated depth 0.5 and TAUC 0.3, the beams are 0.184 and 0.274, and FD
    // gains 0.090.
    term.FD(I) += cs.F0 * mu0 * std::exp(-cs.TAUC(I) / mu0) - term.DFD(I);
    term.FNET(I) = term.DFD(I) + term.FD(I) - term.FU(I);
}

void add_term(const TermOutput& term, const CaseData& cs, CaseResults& res, int M) {
    // The level functions write fluxes for term 1 only, so they are copied at that term alone.
    if (M == 1) {
        res.SPHALB = term.SPHERICAL;
        for (int I = 1; I <= cs.NLEV; ++I) {
            res.DFD(I) = term.DFD(I);
            res.FD(I) = term.FD(I);
            res.FU(I) = term.FU(I);
            res.FNET(I) = term.FNET(I);
        }
    }
    for (int k = 1; k <= N; ++k) {
        res.RDIAG(M, k) = term.RDIAG(k);
        res.SSDIAG(M, k) = term.SSDIAG(k);
    }
    res.TOP_MS(M) = term.TOP_MS;
    res.TOP_SUN(M) = term.TOP_SUN;
}

void add_term_intensities(const TermOutput& term, const CaseData& cs, CaseResults& res, int I, int M) {
    AzimuthTable& up = res.UPCASE(I);
    AzimuthTable& down = res.DNCASE(I);
    for (int J = 1; J <= NAZ; ++J)
        for (int k = 1; k <= N; ++k) {
            up(J, k) += term.up(k, I) * cs.COSPHI(J, M);
            // Level 1 is assigned, not accumulated: a term added after the single scattering would
            // wipe the latter's downward part.
            if (I == 1)
                down(J, k) = 0.0;
            else
                down(J, k) += term.down(k, I) * cs.COSPHI(J, M);
        }
}

void geometric_albedo(const Quadrature& q, const FixedTables& tab, const CaseData& cs, const db::HapkeRecord& hapke,
                      CaseResults& res) {
    double p = 0.0;
    for (int k = 1; k <= N; ++k) {
        // Backscattering, phi = 180 degrees: cos((M - 1) 180) alternates.
        double series = 0.0;
        double sign = 1.0;
        for (int M = 1; M <= cs.MMAX; ++M) {
            // With MMAX = 3 this gives d1 - d2 + d3, where d is the diagonal less its single
            // scattering. Every term up to MMAX must have passed through add_term.
            series += sign * (res.RDIAG(M, k) - res.SSDIAG(M, k));
            sign = -sign;
        }
        // The diagonal holds 4 mu squared times the reflection function; the factor 0.5 leaves the
        // 2 mu squared of the integral over the disk.
        p += q.WT(k) * 0.5 * (series + SSS(q.XMU(k), q.XMU(k), 180.0, cs, tab.ANGR, hapke, 1, cs.NLEV));
    }
    res.GEOALB = p;
}

void add_single_scattering(const Quadrature& q, const SolarGeometry& sun, const FixedTables& tab, const CaseData& cs,
                           const db::HapkeRecord& hapke, CaseResults& res, int I) {
    AzimuthTable& up = res.UPCASE(I);
    AzimuthTable& down = res.DNCASE(I);
    const double mu0 = sun.XMU0(I);
    for (int k = 1; k <= N; ++k) {
        const double mu = q.XMU(k);
        // The attenuations do not depend on the azimuth; the scattering angles do.
        const UpwardFactors upward = upward_factors(mu, mu0, cs, hapke, I, cs.NLEV);
        const DownwardFactors downward = downward_factors(mu, mu0, cs, I);
        for (int J = 1; J <= NAZ; ++J) {
            const double phi = tab.PHIDEG(J);
            const double S_up = upward_sum(upward, cs, phase_stencil(tab.ANGR, upward_angle(mu, mu0, phi)));
            const double S_down = downward_sum(downward, cs, phase_stencil(tab.ANGR, downward_angle(mu, mu0, phi)));
            // The divisors 4 mu and PI together form the same 4 pi mu that scales the diffuse
            // radiances.
            up(J, k) += S_up / (mu * 4.0) * cs.F0 / PI;
            down(J, k) += S_down / (mu * 4.0) * cs.F0 / PI;
        }
    }
}

}  // namespace rt::sky
