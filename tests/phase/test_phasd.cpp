/*
 * Checks the scatter fraction F that PHASD returns, the share of the scattering a phase-function
 * table does not carry, and the angular tables it works from. An AngularTables starts out empty;
 * the first PHASD call fills it and later calls reuse it, while the Simpson test fills it directly
 * through build_angular_tables. The expected fractions follow from F = 1 - (1/2) integral of P
 * dcos(theta).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phase/phase_functions.hpp"
#include "phase/phasd.hpp"

namespace {

using rt::phase::AngularTables;
using rt::phase::PHASD;
using rt::phase::PI;
using rt::phase::RAD;
using rt::testing::grid_angle;

TEST(AngularTables, BuiltOnTheFirstCallOfPhasd) {
    AngularTables tables;
    ASSERT_FALSE(tables.built);
    PHASD(rt::testing::isotropic(), tables);
    ASSERT_TRUE(tables.built);

    // Both sides are in radians here, unlike rt::phase::grid_angle, which gives degrees.
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_NEAR(tables.THETA(i), grid_angle(i), 1e-15) << "angle " << i;
    EXPECT_EQ(tables.THETA(1), 0.0);
    EXPECT_EQ(tables.THETA(101), 10.0 * RAD) << "the sub-grids meet exactly at 10 degrees";
    EXPECT_NEAR(tables.THETA(271), PI, 1e-14);

    // The largest product, 512 * 256, gives an argument of 256 pi, so the tolerance leaves room
    // for rounding in large arguments.
    for (int m : {1, 2, 7, 100, 256})
        for (int l : {0, 1, 5, 256, 511, 512})
            EXPECT_NEAR(tables.CMPHI(l, m), std::cos(l * m * (PI / 512.0)), 1e-12) << "l " << l << " m " << m;
}

TEST(AngularTables, LaterCallsLeaveThemAsBuilt) {
    AngularTables tables;
    const double F1 = PHASD(rt::testing::isotropic(), tables);
    // These are copies taken between the two calls; references would follow a rebuild and compare
    // equal regardless.
    const auto THETA = tables.THETA;
    const auto cmphi = tables.cmphi;
    const double F2 = PHASD(rt::testing::isotropic(0.6), tables);
    EXPECT_EQ(tables.THETA, THETA);
    EXPECT_EQ(tables.cmphi, cmphi);
    EXPECT_NE(F1, F2) << "F follows the phase function of each call";
}

TEST(Simpson, IntegratesCubicsOnBothSubGridsExactly) {
    AngularTables tables;
    rt::phase::build_angular_tables(tables);
    // Simpson's rule is exact for cubics on each panel, so any cubic in theta
    // integrates exactly over 0 .. pi across the change of step at 10 degrees.
    rt::Vec<double, rt::NANG> A;
    for (int i = 1; i <= rt::NANG; ++i) {
        const double t = tables.THETA(i);
        A(i) = 2.0 - 0.5 * t + 0.25 * t * t * t;
    }
    // Term by term over 0 .. pi: 2t, -t^2/4 and t^4/16, taken at pi.
    const double exact = 2.0 * PI - 0.25 * PI * PI + 0.0625 * PI * PI * PI * PI;
    EXPECT_NEAR(rt::phase::SIMP(A), exact, 1e-12 * exact);
}

struct ScatterFractionCase {
    const char* name;
    rt::PhaseTable PFUNC;
    double F;
    double tolerance;
};

TEST(Phasd, ScatterFractionOfKnownPhaseFunctions) {
    const ScatterFractionCase cases[] = {
        {"isotropic", rt::testing::isotropic(), 0.0, 1e-9},
        {"Rayleigh", rt::testing::tabulate(rt::testing::rayleigh), 0.0, 1e-8},
        {"Henyey-Greenstein g = 0.5", rt::testing::henyey_greenstein_table(0.5), 0.0, 1e-7},
        {"Henyey-Greenstein g = -0.3", rt::testing::henyey_greenstein_table(-0.3), 0.0, 1e-8},
        // A table scaled to 0.85 lacks 15 per cent of the scattering.
        {"Henyey-Greenstein g = 0.5 carrying 85 per cent", rt::testing::henyey_greenstein_table(0.5, 0.85), 0.15,
         1e-7},
        {"isotropic carrying 70 per cent", rt::testing::isotropic(0.7), 0.3, 1e-9},
        // More than the whole: F goes negative, unclamped.
        {"isotropic carrying 125 per cent", rt::testing::isotropic(1.25), -0.25, 1e-9},
    };
    for (const auto& c : cases) {
        // Each case gets its own tables, so no result depends on an earlier case.
        AngularTables tables;
        EXPECT_NEAR(PHASD(c.PFUNC, tables), c.F, c.tolerance) << c.name;
    }
}

TEST(Phasd, ForwardAndBackwardEndValuesCarryNoWeight) {
    AngularTables tables;
    rt::PhaseTable P = rt::testing::henyey_greenstein_table(0.7);
    const double F = PHASD(P, tables);
    // P enters the integral times sin(theta), which is zero at 0 and, to rounding, at 180 degrees.
    P(1) = 1000.0;
    P(271) = 1000.0;
    EXPECT_NEAR(PHASD(P, tables), F, 1e-11);
}

}  // namespace
