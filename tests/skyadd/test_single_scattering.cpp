// PINTER, SSS and SST: exact single scattering against its closed forms,
// the additivity of a layer cut in two, and the limits.
#include <gtest/gtest.h>

#include <cmath>

#include "exact_adding.hpp"
#include "skyadd/single_scattering.hpp"
#include "skyadd/startup.hpp"

namespace {

using rt::sky::CaseData;
using namespace skytest;

constexpr double DEG = 57.29577951;

struct Atmosphere {
    rt::sky::Quadrature q = standard_quadrature();
    rt::sky::FixedTables tab;
    CaseData cs;
    rt::db::HapkeRecord lambert{};
    Atmosphere() { rt::sky::build_fixed_tables(tab); }

    // Blocks of the given optical depths and albedo, isotropic phase
    // function P = 1; a depth of 0 is a ground of reflectivity GR.
    void blocks(std::initializer_list<double> taus, double omega, double GR = 0.0) {
        cs.NLAY = 0;
        cs.TAUC(1) = 0.0;
        for (double tau : taus) {
            const int L = ++cs.NLAY;
            cs.TAUL(L) = tau;
            cs.WL(L) = omega;
            for (int k = 1; k <= rt::NANG; ++k) cs.PL(k, L) = 1.0;
            cs.TAUC(L + 1) = cs.TAUC(L) + tau;
        }
        cs.NLEV = cs.NLAY;
        cs.GR = GR;
    }
};

TEST(SingleScattering, OneLayerMatchesTheClosedForm) {
    Atmosphere s;
    s.blocks({0.7}, 0.9);
    for (double mu : {0.1, 0.5, 0.93})
        for (double mu0 : {0.2, 0.5, 0.8}) {
            const double a = 1.0 / mu0 + 1.0 / mu;
            EXPECT_NEAR(rt::sky::SSS(mu, mu0, 40.0, s.cs, s.tab.ANGR, s.lambert, 1, 1),
                        0.9 * (1.0 - std::exp(-0.7 * a)) / a, 1e-14);
        }
}

TEST(SingleScattering, ALayerCutInTwoScattersAsTheWhole) {
    // The attenuation to and from each part makes the sum of the two parts
    // equal to the whole layer, upward below level 1 and downward at the
    // bottom of the atmosphere.
    Atmosphere whole, halves;
    whole.blocks({1.3, 0.0}, 0.8, 0.35);
    halves.blocks({0.4, 0.9, 0.0}, 0.8, 0.35);
    for (double mu : {0.05, 0.5, 0.97})
        for (double mu0 : {0.3, 0.71})
            for (double phi : {0.0, 75.0, 180.0}) {
                EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, halves.cs, halves.tab.ANGR, halves.lambert, 1, 3),
                            rt::sky::SSS(mu, mu0, phi, whole.cs, whole.tab.ANGR, whole.lambert, 1, 2), 1e-13);
                EXPECT_NEAR(rt::sky::SST(mu, mu0, phi, halves.cs, halves.tab.ANGR, 3, 3),
                            rt::sky::SST(mu, mu0, phi, whole.cs, whole.tab.ANGR, 2, 2), 1e-13);
            }
}

TEST(SingleScattering, LambertGroundSeenThroughTheLayersAbove) {
    Atmosphere s;
    s.blocks({0.6, 0.0}, 0.0, 0.3);  // a pure absorber over the ground
    const double mu = 0.4, mu0 = 0.7;
    EXPECT_NEAR(rt::sky::SSS(mu, mu0, 10.0, s.cs, s.tab.ANGR, s.lambert, 1, 2),
                4.0 * 0.3 * mu * mu0 * std::exp(-0.6 / mu0 - 0.6 / mu), 1e-15);
    // At the ground level only the ground contributes, attenuated on the way down.
    EXPECT_NEAR(rt::sky::SSS(mu, mu0, 10.0, s.cs, s.tab.ANGR, s.lambert, 2, 2),
                4.0 * 0.3 * mu * mu0 * std::exp(-0.6 / mu0), 1e-15);
    s.cs.GR = 0.0;
    EXPECT_EQ(rt::sky::SSS(mu, mu0, 10.0, s.cs, s.tab.ANGR, s.lambert, 2, 2), 0.0);
}

TEST(SingleScattering, HapkeGroundOfConservativeGrains) {
    // GR = 1 makes gamma = 0 and H(x) = 1 + 2x; with a phase function of 1
    // the ground term is mu0 mu / (mu0 + mu) H(mu) H(mu0).
    Atmosphere s;
    s.blocks({0.0}, 0.0, 1.0);
    rt::db::HapkeRecord hapke{0.5, 0.2, 0.3, 0.1};
    const double mu = 0.3, mu0 = 0.6;
    EXPECT_NEAR(rt::sky::SSS(mu, mu0, 30.0, s.cs, s.tab.ANGR, hapke, 1, 1),
                mu0 * mu / (mu0 + mu) * (1.0 + 2.0 * mu) * (1.0 + 2.0 * mu0), 1e-14);
}

TEST(SingleScattering, SstIsZeroAtTheTop) {
    Atmosphere s;
    s.blocks({0.5, 1.0, 0.0}, 0.9, 0.2);
    for (int k = 1; k <= rt::NMU; ++k)
        for (double phi : {0.0, 90.0, 180.0}) EXPECT_EQ(rt::sky::SST(s.q.XMU(k), 0.5, phi, s.cs, s.tab.ANGR, 1, 3), 0.0);
}

TEST(SingleScattering, SstNearTheSolarCosineIsTheLimitForm) {
    // tau exp(-tau/mu) is the limit of (exp(-tau/mu) - exp(-tau/mu0)) / b
    // for mu0 -> mu; it must be approached smoothly, also when mu0 lies
    // within rounding of mu (a zenith angle of 60 degrees beside the node 0.5).
    Atmosphere s;
    s.blocks({0.8, 0.5}, 0.9);
    const double mu = s.q.XMU(6);
    const double limit = rt::sky::SST(mu, mu, 30.0, s.cs, s.tab.ANGR, 2, 2);
    EXPECT_NEAR(limit, 0.9 * 0.8 * std::exp(-0.8 / mu) * std::exp(-0.0), 1e-15);
    const double sun60 = std::cos(60.0 * 0.017453292519943278);
    ASSERT_NE(sun60, mu);
    for (double mu0 : {sun60, mu * (1.0 + 1e-13), mu * (1.0 - 1e-9)}) {
        const double general = rt::sky::SST(mu, mu0, 30.0, s.cs, s.tab.ANGR, 2, 2);
        EXPECT_NEAR(general / limit, 1.0, 1e-8) << "mu0 = " << mu0;
    }
    // Far from the limit: the difference form itself.
    const double mu0 = 0.2, b = 1.0 / mu0 - 1.0 / mu;
    EXPECT_NEAR(rt::sky::SST(mu, mu0, 30.0, s.cs, s.tab.ANGR, 2, 2),
                0.9 / b * (std::exp(-0.8 / mu) - std::exp(-0.8 / mu0)), 1e-15);
    // Grazing view under a thick layer: both exponentials underflow apart.
    s.blocks({300.0, 0.5}, 0.9);
    EXPECT_TRUE(std::isfinite(rt::sky::SST(0.011, 1.0, 30.0, s.cs, s.tab.ANGR, 2, 2)));
}

TEST(SingleScattering, ScatteringAngleAtTheEndsOfTheTable) {
    // P(theta) = 1 - cos(theta): 0 forward, 2 backward.
    Atmosphere s;
    s.blocks({0.5}, 1.0);
    for (int k = 1; k <= rt::NANG; ++k) s.cs.PL(k, 1) = 1.0 - std::cos(s.tab.ANGR(k));
    for (int k = 1; k <= rt::NMU; ++k) {
        const double mu = s.q.XMU(k);
        // Backscattering: the argument of arccos is -1 up to rounding.
        const double back = rt::sky::SSS(mu, mu, 180.0, s.cs, s.tab.ANGR, s.lambert, 1, 1);
        const double a = 2.0 / mu;
        ASSERT_TRUE(std::isfinite(back)) << k;
        EXPECT_NEAR(back, 2.0 * (1.0 - std::exp(-0.5 * a)) / a, 1e-8) << k;
        EXPECT_NEAR(rt::sky::PINTER(s.tab.ANGR, s.cs.PL, 180.0, 1), 2.0, 1e-9);
    }
    // Forward scattering along the sun: the first point of the table.
    s.blocks({0.5, 0.5}, 1.0);
    for (int k = 1; k <= rt::NANG; ++k) s.cs.PL(k, 1) = 3.0 + s.tab.ANGR(k);
    for (int k = 1; k <= rt::NMU; ++k) {
        const double mu = s.q.XMU(k);
        const double expected = 3.0 * 0.5 * std::exp(-0.5 / mu);
        EXPECT_NEAR(rt::sky::SST(mu, mu, 0.0, s.cs, s.tab.ANGR, 2, 2), expected, 1e-7 * expected) << k;
    }
    EXPECT_EQ(rt::sky::PINTER(s.tab.ANGR, s.cs.PL, 0.0, 1), 3.0);
    EXPECT_NEAR(rt::sky::PINTER(s.tab.ANGR, s.cs.PL, 45.5, 1), 3.0 + 45.5 / DEG, 1e-9);
}

}  // namespace
