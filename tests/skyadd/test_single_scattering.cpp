// PINTER, SSS and SST: exact single scattering against its closed forms,
// the additivity of a layer cut in two, and the limits.
#include <gtest/gtest.h>

#include <cmath>

#include "exact_adding.hpp"
#include "adding/single_scattering.hpp"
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
    // function P = 1; a depth of 0 is a ground of reflectivity GR, whose
    // block has the Lambert form unless a test says otherwise.
    void blocks(std::initializer_list<double> taus, double omega, double GR = 0.0) {
        cs.LAMBERT_GROUND = true;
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

// Cubic phase functions of the scattering angle (radians): the four-point
// Lagrange interpolation of PINTER reproduces them to rounding, so the sums
// can be checked against closed forms at any angle.
double upper_phase(double theta) { return 1.8 - 0.6 * theta + 0.05 * theta * theta; }
double ground_phase(double theta) { return 0.5 + 0.1 * theta + 0.08 * theta * theta * theta; }

// Hapke's reflectance of the ground in the form the sums use, with his
// closed approximation H(x) = (1 + 2x) / (1 + gamma x), gamma = 2 sqrt(1 - w),
// evaluated with the scattering angle of the backscattering geometry.
double hapke_ground_term(double mu, double mu0, double phi_deg, double w) {
    const double gamma = 2.0 * std::sqrt(1.0 - w);
    auto H = [gamma](double x) { return (1.0 + 2.0 * x) / (1.0 + gamma * x); };
    const double theta = std::acos(std::cos(phi_deg / DEG) * std::sqrt(1.0 - mu0 * mu0) * std::sqrt(1.0 - mu * mu) -
                                   mu * mu0);
    return w * mu0 * mu / (mu0 + mu) * (H(mu) * H(mu0) + ground_phase(theta) - 1.0);
}

TEST(SingleScattering, HapkeGroundUnderAnAtmosphericBlock) {
    // A scattering block over a Hapke ground, each with its own phase
    // function: at the ground level only the ground scatters, lit through
    // the block; at the top the block's own single scattering is added and
    // the ground is seen through the block both ways. An albedo below 1
    // makes gamma non-zero, and the ground's phase function differs from 1
    // and from the block's, so the H functions, the phase-function term and
    // the block the ground's phase function is read from all show.
    const double tau = 0.4, omega = 0.7;
    const rt::db::HapkeRecord hapke{0.5, 0.2, 0.3, 0.1};
    for (double w : {0.6, 1.0}) {
        Atmosphere s;
        s.blocks({tau, 0.0}, omega, w);
        for (int k = 1; k <= rt::NANG; ++k) {
            s.cs.PL(k, 1) = upper_phase(s.tab.ANGR(k));
            s.cs.PL(k, 2) = ground_phase(s.tab.ANGR(k));
        }
        for (double mu : {0.15, s.q.XMU(6), 0.9})
            for (double mu0 : {0.3, 0.75})
                for (double phi : {0.0, 65.0, 180.0}) {
                    const double ground = hapke_ground_term(mu, mu0, phi, w);
                    EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, s.cs, s.tab.ANGR, hapke, 2, 2),
                                ground * std::exp(-tau / mu0), 1e-13 * std::fabs(ground))
                        << "w " << w << " mu " << mu << " mu0 " << mu0 << " phi " << phi;
                    const double a = 1.0 / mu0 + 1.0 / mu;
                    const double theta = std::acos(std::cos(phi / DEG) * std::sqrt(1.0 - mu0 * mu0) *
                                                       std::sqrt(1.0 - mu * mu) -
                                                   mu * mu0);
                    const double top = upper_phase(theta) * (1.0 - std::exp(-tau * a)) * omega / a +
                                       ground * std::exp(-tau / mu0 - tau / mu);
                    EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, s.cs, s.tab.ANGR, hapke, 1, 2), top, 1e-13 * top)
                        << "w " << w << " mu " << mu << " mu0 " << mu0 << " phi " << phi;
                }
    }
}

TEST(SingleScattering, AnyHapkeParameterMakesTheGroundAHapkeGround) {
    // Only a ground with all four parameters exactly 0 is a Lambert
    // reflector (4 GR mu mu0); a single non-zero parameter selects Hapke.
    const double w = 0.6, mu = 0.35, mu0 = 0.8, phi = 120.0;
    Atmosphere s;
    s.blocks({0.0}, 0.0, w);
    for (int k = 1; k <= rt::NANG; ++k) s.cs.PL(k, 1) = ground_phase(s.tab.ANGR(k));
    const double hapke_term = hapke_ground_term(mu, mu0, phi, w);
    ASSERT_GT(std::fabs(hapke_term - 4.0 * w * mu * mu0), 0.1);
    const rt::db::HapkeRecord grounds[] = {{0.5, 0, 0, 0}, {0, 0.2, 0, 0}, {0, 0, 0.3, 0}, {0, 0, 0, 0.1}};
    for (const rt::db::HapkeRecord& hapke : grounds)
        EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, s.cs, s.tab.ANGR, hapke, 1, 1), hapke_term, 1e-13)
            << hapke.HAPKE_B0 << " " << hapke.HAPKE_B << " " << hapke.HAPKE_C << " " << hapke.HAPKE_H;
    EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, s.cs, s.tab.ANGR, s.lambert, 1, 1), 4.0 * w * mu * mu0, 1e-15);
    // A Hapke ground chosen by a phase-function file alone has no Hapke
    // parameter, but its block is not a Lambert reflector's.
    s.cs.LAMBERT_GROUND = false;
    EXPECT_NEAR(rt::sky::SSS(mu, mu0, phi, s.cs, s.tab.ANGR, s.lambert, 1, 1), hapke_term, 1e-13);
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
