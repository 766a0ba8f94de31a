#include <gtest/gtest.h>

#include <cmath>

#include "layerbuild/taumol.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

namespace {

using namespace rt::layerbuild;
using Vec4 = rt::Vec<double, NABSORB>;

// At 0.5 um the inverse powers of the wavelength are exact: 16, 64, 256.
const double sH2_05 = 2.2682E-4 * 16 + 3.4113E-6 * 64 + 1.2827E-8 * 256;
const double sHe_05 = 1.4985E-5 * 16 + 6.8516E-8 * 64 + 7.8793E-11 * 256;
const double sN2_05 = 0.0010387148280000002 * (16 + 0.0154 * 64 + 5.929E-5 * 256);
const double sCH4_05 = 0.002311443675 * (16 + 0.012 * 64 + 3.6E-5 * 256);

Vec4 mixing(double f) {
    Vec4 mr;
    mr(1) = f;
    return mr;
}

void expect_rel(double actual, double expected, double tol = 1e-13) {
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << actual << " vs " << expected;
}

TEST(TAUMOL, SaturnAtTheEquatorFromThePressureThickness) {
    SlotReals DP{};
    DP(1) = 1;
    double GASCOL = -5, TRAY = 0;
    TAUMOL("SATURN  ", 1, DP, 0.5, mixing(0), GASCOL, TRAY, 0.0);
    const double g = 3.7900912E22 / (6.02E9 * 6.02E9) - 2.9088444207157337E-8 * 6.02E9;
    const double column = 1 / (0.010070370079999998 * g);
    expect_rel(GASCOL, column);
    expect_rel(TRAY, column * (sH2_05 + 0.0638 * sHe_05));
}

TEST(TAUMOL, JupiterGravityOfTheOblateRotatingPlanet) {
    SlotReals DP{};
    DP(2) = 3;
    double GASCOL = 0, TRAY = 0;
    TAUMOL("JUPITER ", 2, DP, 0.5, mixing(0), GASCOL, TRAY, 30.0);
    const double phi = 30.0 / 57.2958;
    const double R = 1 / std::sqrt(std::pow(std::cos(phi) / 7.1398E9, 2) + std::pow(std::sin(phi) / 6.677E9, 2));
    const double g = 1.2675868E23 / (R * R) - 3.09255914650154E-8 * R * std::cos(phi);
    expect_rel(GASCOL, 3 / (0.01113849376 * g));
    expect_rel(TRAY, GASCOL * (sH2_05 + 0.1236 * sHe_05));
}

TEST(TAUMOL, AGivenRayleighDepthYieldsTheColumnThatGivesIt) {
    SlotReals DP{};
    DP(1) = 7;  // not used when TRAY is given
    for (const char* planet : {"SATURN", "JUPITER"}) {
        double GASCOL = 0, TRAY = 0.37;
        TAUMOL(planet, 1, DP, 0.5, mixing(0), GASCOL, TRAY, 10.0);
        EXPECT_EQ(TRAY, 0.37) << planet;
        const double fHe = planet[0] == 'S' ? 0.0638 : 0.1236;
        expect_rel(GASCOL * (sH2_05 + fHe * sHe_05), 0.37);
    }
    for (double f : {0.0, 0.02, 0.5, 1.0}) {
        double GASCOL = 0, TRAY = 0.37;
        TAUMOL("titan", 1, DP, 0.5, mixing(f), GASCOL, TRAY, 0.0);
        EXPECT_EQ(TRAY, 0.37);
        ASSERT_TRUE(std::isfinite(GASCOL)) << "f = " << f;
        expect_rel(sCH4_05 * (f * GASCOL) + sN2_05 * ((1 - f) * GASCOL), 0.37, 1e-12);
    }
}

// The Titan column table as documented, for an evaluation of the cumulative
// column independent of the model's own copy.
double titan_cumulative(double P) {
    const double X[12] = {-1.653, -0.5, -0.11723, 0.00218, 0.493, 1.02018, 1.48, 1.98205, 2.467, 2.71609, 2.9551, 3.13816};
    const double Y[12] = {-1.08,    -1.08,   -1.0827,  -1.09859, -1.14901, -1.17601,
                          -1.19108, -1.2019, -1.20792, -1.20139, -1.20278, -1.20841};
    return std::pow(10.0, rt::LAGRN2(X, Y, 12, std::log10(P))) * P;
}

TEST(TAUMOL, TitanLayersInOrderSumToTheCumulativeColumn) {
    SlotReals DP{};
    DP(1) = 0.3;
    DP(2) = 2.5;
    DP(3) = 40.0;
    double sum = 0;
    for (int L = 1; L <= 3; ++L) {
        double GASCOL = 0, TRAY = 0;
        TAUMOL("TITAN   ", L, DP, 0.5, mixing(0.03), GASCOL, TRAY, 0.0);
        EXPECT_GT(GASCOL, 0);
        expect_rel(TRAY, sCH4_05 * (0.03 * GASCOL) + sN2_05 * ((1 - 0.03) * GASCOL));
        sum += GASCOL;
    }
    expect_rel(sum, titan_cumulative(0.3 + 2.5 + 40.0), 1e-12);
}

// Above the table's top (10^-1.653 mbar, about 22 microbar) the gas column,
// and with it the Rayleigh depth, is proportional to the pressure range:
// top layers of 1 to 20 microbar get depths in the ratio of their
// thicknesses (1 microbar a tenth of 10), and the layer below, down to
// 1 mbar, its share of the column to the table's value at 1 mbar, positive
// and growing with the depth of its bottom.
TEST(TAUMOL, TitanAboveItsTableIsProportionalToThePressureRange) {
    const double per_mbar = std::pow(10.0, -1.08);  // column per unit pressure at the table's top
    double previous_below = 0;
    for (const double top : {0.001, 0.002, 0.005, 0.01, 0.02}) {
        SlotReals DP{};
        DP(1) = top;
        DP(2) = 1.0 - top;
        double GASCOL = 0, TRAY = 0;
        TAUMOL("titan", 1, DP, 0.5, mixing(0.02), GASCOL, TRAY, 0.0);
        expect_rel(GASCOL, per_mbar * top, 1e-12);
        expect_rel(TRAY, (0.02 * sCH4_05 + 0.98 * sN2_05) * per_mbar * top, 1e-12);
        double below = 0, TRAY2 = 0;
        TAUMOL("titan", 2, DP, 0.5, mixing(0.02), below, TRAY2, 0.0);
        EXPECT_GT(below, 0.0) << top;
        expect_rel(GASCOL + below, titan_cumulative(1.0), 1e-12);
        if (previous_below > 0) {
            EXPECT_LT(below, previous_below) << "a thicker top layer leaves less below it";
        }
        previous_below = below;
    }
    // Continuous where the table takes over.
    const double x0 = std::pow(10.0, -1.653);
    expect_rel(titan_column(x0 * (1 - 1e-12)), titan_column(x0 * (1 + 1e-12)), 1e-9);
}

TEST(TAUMOL, TitanColumnDependsOnlyOnTheLayersOwnPressureRange) {
    SlotReals DP{};
    DP(1) = 1.0;
    DP(2) = 4.0;
    DP(3) = 10.0;
    // Layer 3 alone, as after a layer 2 whose Rayleigh depth is given or in
    // a later case: the column between the pressures 5 and 15.
    double alone = 0, TRAY = 0;
    TAUMOL("titan", 3, DP, 0.5, mixing(0), alone, TRAY, 0.0);
    expect_rel(alone, titan_cumulative(15.0) - titan_cumulative(5.0), 1e-12);
    double again = 0;
    TRAY = 0;
    TAUMOL("titan", 3, DP, 0.5, mixing(0), again, TRAY, 0.0);
    EXPECT_EQ(again, alone) << "no memory of earlier calls";
}

TEST(TAUMOL, PlanetNamesInAnyCase) {
    const struct {
        const char* name;
        Planet planet;
    } names[] = {{"titan   ", Planet::titan},   {"TITAN   ", Planet::titan},  {"Titan   ", Planet::titan},
                 {"titanic ", Planet::titan},   {"SATURN  ", Planet::saturn}, {"saturn  ", Planet::saturn},
                 {"Saturn  ", Planet::saturn},  {"JUPITER ", Planet::jupiter}, {"Jupiter ", Planet::jupiter},
                 {"JUPITE  ", Planet::none},    {"none    ", Planet::none},   {"        ", Planet::none}};
    for (const auto& n : names) EXPECT_EQ(planet_of(n.name), n.planet) << n.name;
    // The same model whatever the case of the name.
    SlotReals DP{};
    DP(1) = 1;
    double upper = 0, mixed = 0, TRAY_upper = 0, TRAY_mixed = 0;
    TAUMOL("SATURN  ", 1, DP, 0.5, mixing(0), upper, TRAY_upper, 0.0);
    TAUMOL("saturn  ", 1, DP, 0.5, mixing(0), mixed, TRAY_mixed, 0.0);
    EXPECT_GT(upper, 0.0);
    EXPECT_EQ(mixed, upper);
    EXPECT_EQ(TRAY_mixed, TRAY_upper);
    double GASCOL = 0.25, TRAY = 0;
    TAUMOL("JUPITE  ", 1, DP, 0.5, mixing(0), GASCOL, TRAY, 0.0);
    EXPECT_EQ(GASCOL, 0.25) << "an unknown planet leaves the column";
    EXPECT_EQ(TRAY, 0.0);
}

TEST(TAUMOL, TitanSlotWithoutPressureRangeHasNoGas) {
    SlotReals DP{};
    double GASCOL = 7, TRAY = 0;
    // Nor does it need the wavelength (a ground-only case may leave WAVL at 0).
    TAUMOL("titan", 1, DP, 0.0, mixing(0.02), GASCOL, TRAY, 0.0);
    EXPECT_EQ(GASCOL, 0.0);
    EXPECT_EQ(TRAY, 0.0);
}

TEST(TAUMOL, StopsInsteadOfComputingWithInfinities) {
    SlotReals DP{};
    DP(2) = 1;
    DP(3) = -1;
    struct Case {
        const char* planet;
        int L;
        double WAVL;
        const char* message;
    } cases[] = {
        {"titan", 3, 0.5, "Titan layer 3"},      // PSUM = 0: no logarithm
        {"titan", 2, 0.0, "WAVL is not positive"},
        {"SATURN", 2, -0.5, "WAVL is not positive"},
    };
    for (const Case& c : cases) {
        double GASCOL = 0, TRAY = 0;
        try {
            TAUMOL(c.planet, c.L, DP, c.WAVL, mixing(0), GASCOL, TRAY, 0.0);
            ADD_FAILURE() << c.planet << " layer " << c.L << ": no stop";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(s.status(), 1);
            EXPECT_NE(std::string(s.what()).find(c.message), std::string::npos) << s.what();
        }
    }
    DP(1) = -2;  // a negative pressure above layer 2
    double GASCOL = 0, TRAY = 0;
    EXPECT_THROW(TAUMOL("titan", 2, DP, 0.5, mixing(0), GASCOL, TRAY, 0.0), rt::Stop);
}

}  // namespace
