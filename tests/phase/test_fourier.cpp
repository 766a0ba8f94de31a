#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/check.hpp"
#include "phase/fourier.hpp"
#include "phase/phase_functions.hpp"
#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"

namespace {

using rt::phase::FOURIER;
using rt::phase::FourierTerms;
using rt::phase::PI;

struct Fourier : ::testing::Test {
    rt::phase::AngularTables tables;
    rt::Cosines XMU, WT;
    FourierTerms PR, PT;
    Fourier() {
        rt::phase::build_angular_tables(tables);
        rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    }
    // Pairs of quadrature cosines: both ends of the grid and equal cosines
    // (where the scattering angle reaches 0 and 180 degrees exactly).
    static constexpr int pairs[][2] = {{1, 1}, {1, 11}, {3, 8}, {6, 6}, {11, 11}, {10, 4}};
};

// Four-point Lagrange interpolation reproduces a cubic exactly, so any cubic
// in the angle comes back at every angle, across the change of grid step at
// 10 degrees and at both ends of the grid, where the stencil is held on it.
TEST_F(Fourier, InterpolationStaysOnTheGridAndReproducesCubics) {
    auto cubic = [](double t) { return 1.0 + 0.3 * t - 0.2 * t * t + 0.05 * t * t * t; };
    const auto P = rt::testing::tabulate(cubic);
    for (double degrees : {0.0, 0.05, 0.1, 5.55, 9.95, 10.0, 10.5, 11.0, 90.3, 178.5, 179.0, 179.99, 180.0}) {
        const double t = degrees * rt::phase::RAD;
        EXPECT_NEAR(rt::phase::interpolate_phase(P, tables, t), cubic(t), 1e-12) << degrees << " degrees";
    }
    EXPECT_NEAR(rt::phase::interpolate_phase(P, tables, PI), cubic(PI), 1e-12);
}

TEST_F(Fourier, IsotropicScatteringHasOnlyTheMean) {
    for (int ncoef : {1, 3, 8}) {
        for (const auto& p : pairs) {
            FOURIER(ncoef, XMU(p[0]), XMU(p[1]), rt::testing::isotropic(), tables, PR, PT);
            EXPECT_NEAR(PR(1), 1.0, 1e-13);
            EXPECT_NEAR(PT(1), 1.0, 1e-13);
            for (int m = 2; m <= 256; ++m) {
                EXPECT_NEAR(PR(m), 0.0, 1e-13) << "term " << m;
                EXPECT_NEAR(PT(m), 0.0, 1e-13) << "term " << m;
            }
        }
    }
}

// With cos(Theta) = -+ mu_a mu_b + s cos(phi), s = sin_a sin_b, a phase
// function that is a polynomial in cos(Theta) has a finite Fourier series:
//   a + b cos(Theta):  mean a -+ b mu_a mu_b, first term b s;
//   Rayleigh 3/4 (1 + cos^2):  mean 3/4 (1 + C^2 + s^2/2), first -+ 3/2 C s,
//   second 3/8 s^2.
TEST_F(Fourier, LinearPhaseFunctionGivesItsTwoTerms) {
    const double a = 1.0, b = 0.6;
    const auto P = rt::testing::tabulate([=](double th) { return a + b * std::cos(th); });
    for (int ncoef : {2, 3, 5}) {
        for (const auto& p : pairs) {
            const double C = XMU(p[0]) * XMU(p[1]);
            const double s = std::sqrt(1 - XMU(p[0]) * XMU(p[0])) * std::sqrt(1 - XMU(p[1]) * XMU(p[1]));
            FOURIER(ncoef, XMU(p[0]), XMU(p[1]), P, tables, PR, PT);
            EXPECT_NEAR(PR(1), a - b * C, 1e-8) << p[0] << "," << p[1];
            EXPECT_NEAR(PT(1), a + b * C, 1e-8) << p[0] << "," << p[1];
            EXPECT_NEAR(PR(2), b * s, 1e-8);
            EXPECT_NEAR(PT(2), b * s, 1e-8);
            for (int m = 3; m <= ncoef; ++m) {
                EXPECT_NEAR(PR(m), 0.0, 1e-8);
                EXPECT_NEAR(PT(m), 0.0, 1e-8);
            }
        }
    }
}

TEST_F(Fourier, RayleighOnTheCoarseAndTheFineAzimuthGrid) {
    const auto P = rt::testing::tabulate(rt::testing::rayleigh);
    for (int ncoef : {3, 6}) {
        for (const auto& p : pairs) {
            const double C = XMU(p[0]) * XMU(p[1]);
            const double s = std::sqrt(1 - XMU(p[0]) * XMU(p[0])) * std::sqrt(1 - XMU(p[1]) * XMU(p[1]));
            FOURIER(ncoef, XMU(p[0]), XMU(p[1]), P, tables, PR, PT);
            const double mean = 0.75 * (1.0 + C * C + 0.5 * s * s);
            EXPECT_NEAR(PR(1), mean, 1e-7) << "NCOEF " << ncoef;
            EXPECT_NEAR(PT(1), mean, 1e-7);
            EXPECT_NEAR(PR(2), -1.5 * C * s, 1e-7);
            EXPECT_NEAR(PT(2), 1.5 * C * s, 1e-7);
            EXPECT_NEAR(PR(3), 0.375 * s * s, 1e-7);
            EXPECT_NEAR(PT(3), 0.375 * s * s, 1e-7);
            for (int m = 4; m <= 256; ++m) {
                EXPECT_NEAR(PR(m), 0.0, 1e-7) << "term " << m;
                EXPECT_NEAR(PT(m), 0.0, 1e-7) << "term " << m;
            }
        }
    }
}

TEST_F(Fourier, OneTermLeavesTheOthersZero) {
    const auto P = rt::testing::tabulate(rt::testing::rayleigh);
    PR.fill(7.0);
    PT.fill(7.0);
    FOURIER(1, XMU(3), XMU(8), P, tables, PR, PT);
    const double C = XMU(3) * XMU(8);
    const double s = std::sqrt(1 - XMU(3) * XMU(3)) * std::sqrt(1 - XMU(8) * XMU(8));
    EXPECT_NEAR(PR(1), 0.75 * (1.0 + C * C + 0.5 * s * s), 1e-7);
    for (int m = 2; m <= 256; ++m) {
        EXPECT_EQ(PR(m), 0.0);
        EXPECT_EQ(PT(m), 0.0);
    }
}

TEST_F(Fourier, FullSeriesRebuildsAForwardPeakedPhaseFunction) {
    const double g = 0.6;
    const auto P = rt::testing::henyey_greenstein_table(g);
    for (const auto& p : pairs) {
        const double ma = XMU(p[0]), mb = XMU(p[1]);
        FOURIER(256, ma, mb, P, tables, PR, PT);
        const double C = ma * mb;
        const double s = std::sqrt(1 - mb * mb) * std::sqrt(1 - ma * ma);
        for (double phi : {0.0, 0.7, 2.0, PI}) {
            double sumR = 0.0, sumT = 0.0;
            for (int m = 1; m <= 256; ++m) {
                sumR += PR(m) * std::cos((m - 1) * phi);
                sumT += PT(m) * std::cos((m - 1) * phi);
            }
            const double expectR = rt::testing::henyey_greenstein(g, std::acos(std::clamp(-C + s * std::cos(phi), -1.0, 1.0)));
            const double expectT = rt::testing::henyey_greenstein(g, std::acos(std::clamp(C + s * std::cos(phi), -1.0, 1.0)));
            EXPECT_NEAR(sumR, expectR, 2e-5 * expectR) << p[0] << "," << p[1] << " phi " << phi;
            EXPECT_NEAR(sumT, expectT, 2e-5 * expectT) << p[0] << "," << p[1] << " phi " << phi;
        }
    }
}

TEST_F(Fourier, CoarseGridAgreesWithTheFineGridToSimpsonAccuracy) {
    const auto P = rt::testing::henyey_greenstein_table(0.5);
    FourierTerms PRF, PTF;
    FOURIER(3, XMU(2), XMU(9), P, tables, PR, PT);
    FOURIER(4, XMU(2), XMU(9), P, tables, PRF, PTF);
    for (int m = 1; m <= 3; ++m) {
        EXPECT_NEAR(PR(m), PRF(m), 1e-4 * std::fabs(PRF(1)));
        EXPECT_NEAR(PT(m), PTF(m), 1e-4 * std::fabs(PTF(1)));
    }
    EXPECT_EQ(PR(4), 0.0);
}


// The first three coefficients by Simpson's rule on NSTEP + 1 equally spaced
// azimuths over 0 .. pi, written out here from the definition
//   PR(1) = (1/pi) int P dphi,  PR(m) = (2/pi) int P cos((m - 1) phi) dphi,
// with cos(Theta) = -+ mu_a mu_b + sin_a sin_b cos(phi) and the phase function
// read through the same four-point stencil as FOURIER.
struct ThreeTerms {
    double R[4], T[4];
};
ThreeTerms simpson_three_terms(const rt::PhaseTable& P, const rt::phase::AngularTables& tables, double ma,
                               double mb, int NSTEP) {
    const double h = PI / NSTEP;
    const double C = ma * mb, s = std::sqrt(1 - mb * mb) * std::sqrt(1 - ma * ma);
    ThreeTerms sum{};
    for (int l = 0; l <= NSTEP; ++l) {
        const double w = (l == 0 || l == NSTEP) ? 1.0 : (l % 2 == 0 ? 2.0 : 4.0);
        const double phi = l * h;
        const double pr = rt::phase::interpolate_phase(P, tables, std::acos(std::clamp(-C + s * std::cos(phi), -1.0, 1.0)));
        const double pt = rt::phase::interpolate_phase(P, tables, std::acos(std::clamp(C + s * std::cos(phi), -1.0, 1.0)));
        for (int m = 1; m <= 3; ++m) {
            sum.R[m] += w * pr * std::cos((m - 1) * phi);
            sum.T[m] += w * pt * std::cos((m - 1) * phi);
        }
    }
    for (int m = 1; m <= 3; ++m) {
        const double norm = (m == 1 ? 1.0 : 2.0) / PI * h / 3.0;
        sum.R[m] *= norm;
        sum.T[m] *= norm;
    }
    return sum;
}

// Exactly three terms (a layer without particles) take the coarse grid of
// 129 azimuths (step pi/128); every other number of terms the fine grid of
// 513 (step pi/512). Under a sharp forward peak the two grids differ by far
// more than the agreement asked for here, so a wrong grid for any NCOEF fails.
TEST_F(Fourier, ThreeTermsUseTheCoarseGridAndOtherCountsTheFineGrid) {
    const auto P = rt::testing::henyey_greenstein_table(0.95);
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
        const double ma = XMU(p[0]), mb = XMU(p[1]);
        const ThreeTerms coarse = simpson_three_terms(P, tables, ma, mb, 128);
        const ThreeTerms fine = simpson_three_terms(P, tables, ma, mb, 512);
        const double scale = std::max(std::fabs(fine.R[1]), std::fabs(fine.T[1]));
        for (int ncoef : {1, 2, 3, 4, 5, 256}) {
            SCOPED_TRACE("NCOEF " + std::to_string(ncoef));
            const ThreeTerms& want = ncoef == 3 ? coarse : fine;
            FOURIER(ncoef, ma, mb, P, tables, PR, PT);
            for (int m = 1; m <= std::min(ncoef, 3); ++m) {
                EXPECT_NEAR(PR(m), want.R[m], 1e-12 * scale) << "term " << m;
                EXPECT_NEAR(PT(m), want.T[m], 1e-12 * scale) << "term " << m;
            }
        }
    }
    // Equal cosines: the transmission geometry runs through the forward peak
    // at phi = 0, where the coarse grid misses the peak's shape.
    const ThreeTerms coarse = simpson_three_terms(P, tables, XMU(6), XMU(6), 128);
    const ThreeTerms fine = simpson_three_terms(P, tables, XMU(6), XMU(6), 512);
    FourierTerms PR3, PT3;
    FOURIER(3, XMU(6), XMU(6), P, tables, PR3, PT3);
    FOURIER(4, XMU(6), XMU(6), P, tables, PR, PT);
    for (int m = 1; m <= 3; ++m) {
        EXPECT_GT(std::fabs(coarse.T[m] - fine.T[m]), 1e-4 * fine.T[1]) << "term " << m;
        EXPECT_GT(std::fabs(PT3(m) - PT(m)), 1e-4 * PT(1)) << "term " << m;
    }
}

// FOURIER sums term by term in increasing azimuth, each product formed as
// (WGT P) CMPHI(l, m - 1), then scales by Simpson's rule: the same bytes as
// this plain loop, whichever way the terms are grouped for speed and whether
// the pair's geometry comes from the tables (quadrature cosines) or is worked
// out for the call (any other pair).
FourierTerms plain_fourier_sum(int NCOEF, double ma, double mb, const rt::PhaseTable& P,
                               const rt::phase::AngularTables& tables, bool reflection) {
    const int ISTEP = NCOEF == 3 ? 4 : 1;
    const double C = ma * mb, SN = std::sqrt(1.0 - mb * mb) * std::sqrt(1.0 - ma * ma);
    FourierTerms sum;
    for (int l = 0; l <= 512; l += ISTEP) {
        const double WGT = (l == 0 || l == 512) ? 1.0 : (l % (2 * ISTEP) == 0 ? 2.0 : 4.0);
        const double x = (reflection ? -C : C) + SN * tables.CMPHI(l, 1);
        const double TH = x >= 1.0 ? 0.0 : (x <= -1.0 ? PI : std::acos(x));
        const double V = WGT * rt::phase::interpolate_phase(P, tables, TH);
        sum(1) += V;
        for (int m = 2; m <= NCOEF; ++m) sum(m) += V * tables.CMPHI(l, m - 1);
    }
    for (int m = 1; m <= NCOEF; ++m) sum(m) = ISTEP * PI / 512.0 * sum(m) / 3.0 * 2.0 / PI;
    sum(1) = sum(1) * 0.5;
    return sum;
}

TEST_F(Fourier, SumsEveryTermInAzimuthOrder) {
    const auto P = rt::testing::henyey_greenstein_table(0.8);
    const double others[][2] = {{0.3, 0.77}, {0.05, 0.999}};
    for (int ncoef : {1, 2, 3, 9, 10, 11, 17, 255, 256}) {
        SCOPED_TRACE("NCOEF " + std::to_string(ncoef));
        auto check = [&](double ma, double mb) {
            FOURIER(ncoef, ma, mb, P, tables, PR, PT);
            EXPECT_EQ(PR, plain_fourier_sum(ncoef, ma, mb, P, tables, true)) << ma << ", " << mb;
            EXPECT_EQ(PT, plain_fourier_sum(ncoef, ma, mb, P, tables, false)) << ma << ", " << mb;
        };
        for (const auto& p : pairs) check(XMU(p[0]), XMU(p[1]));
        for (const auto& p : others) check(p[0], p[1]);
    }
}

// The two steps of FOURIER, the coefficients taken in blocks of any size
// and start (a block that starts inside a panel of the cosine table, one
// that runs across panels, single terms), in both versions of the kernel:
// FOURIER's bytes, and every coefficient outside the blocks untouched.
TEST_F(Fourier, BlocksOfTermsInBothKernelsGiveTheSameBytes) {
    const auto P = rt::testing::henyey_greenstein_table(0.85);
    std::vector<rt::VectorWidth> widths = {rt::VectorWidth::narrow};
    if (rt::vector_width() == rt::VectorWidth::wide) widths.push_back(rt::VectorWidth::wide);
    const std::vector<std::pair<int, int>> blocks = {{1, 1}, {2, 3}, {4, 20}, {21, 21}, {22, 49}, {50, 256}};
    for (const rt::VectorWidth width : widths) {
        for (int ncoef : {3, 256}) {
            SCOPED_TRACE(std::string(width == rt::VectorWidth::wide ? "wide" : "narrow") + ", NCOEF " +
                         std::to_string(ncoef));
            for (const auto& p : pairs) {
                FOURIER(ncoef, XMU(p[0]), XMU(p[1]), P, tables, PR, PT);
                rt::phase::AzimuthValues V;
                rt::phase::weighted_azimuths(ncoef, XMU(p[0]), XMU(p[1]), P, tables, V);
                FourierTerms R, T;
                R.fill(-1.0);
                T.fill(-1.0);
                for (const auto& [first, last] : blocks)
                    if (first <= ncoef)
                        rt::phase::fourier_coefficients(V, tables, first, std::min(last, ncoef), R, T, width);
                for (int m = 1; m <= 256; ++m) {
                    EXPECT_EQ(R(m), m <= ncoef ? PR(m) : -1.0) << m;
                    EXPECT_EQ(T(m), m <= ncoef ? PT(m) : -1.0) << m;
                }
            }
        }
    }
}

}  // namespace

// Tables built for fewer terms (a run's largest NCOEFS) give the same bytes
// as the full tables for every term they serve, at quadrature pairs and at
// other cosines, and refuse a term beyond them.
TEST_F(Fourier, TablesForFewerTermsGiveTheSameBytes) {
    const auto P = rt::testing::henyey_greenstein_table(0.7);
    for (int terms : {3, 16, 17, 18, 40}) {
        SCOPED_TRACE("tables for " + std::to_string(terms) + " terms");
        rt::phase::AngularTables fewer;
        fewer.terms = terms;
        rt::phase::build_angular_tables(fewer);
        for (const double* mu : {&XMU(1), &XMU(6)}) {
            for (const double other : {XMU(9), 0.37}) {
                FourierTerms R, T;
                FOURIER(terms, *mu, other, P, fewer, R, T);
                FOURIER(terms, *mu, other, P, tables, PR, PT);
                EXPECT_TRUE(R == PR && T == PT) << "mu " << *mu << ", " << other;
            }
        }
        FourierTerms R, T;
        EXPECT_THROW(FOURIER(terms + 1, XMU(1), XMU(2), P, fewer, R, T), rt::CheckFailure);
    }
}
