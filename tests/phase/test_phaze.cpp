/*
 * Checks how PHAZE builds a layer's composite phase function and reports on it. The caller puts
 * optical depths and albedos in Components and the mixing parameters in CurrentLayer; PHAZE
 * weights each component by its share of the scattering, depth times albedo, and leaves the sum in
 * layer.PFUNC. That array is both input and output: on entry it holds the particles' phase
 * function, so a test that needs it afterwards must copy it first. Report lines go to single_out,
 * which compose returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "phase/henyey_greenstein.hpp"
#include "phase/phaze.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

namespace {

using rt::CurrentLayer;
using rt::phase::Components;
using rt::phase::grid_angle;
using rt::phase::PHAZE;

// Reference Henyey-Greenstein formula, written independently of PHASE and taking radians. At g = 1
// and theta = 0 it is 0/0, so callers keep |g| below 1.
double hg(double g, double theta_rad) { return (1 - g * g) / std::pow(1 + g * g - 2 * g * std::cos(theta_rad), 1.5); }

// Runs PHAZE and returns the report lines.
std::vector<std::string> compose(int L, const Components& c, CurrentLayer& layer,
                                 const rt::phase::ParticleParameters& p = {}) {
    rt::text::StringSink single_out, console;
    PHAZE(L, c, p, layer, single_out, console);
    return single_out.lines;
}

// The nodes are cosines, so acos turns each into the angle that PHASE expects. With 400 of them
// even the peak at g = 0.75 is integrated to 1e-10.
TEST(PHASE, HenyeyGreensteinHasUnitMeanAndMeanCosineG) {
    // Independent quadrature over mu = cos(theta): 1/2 Int P dmu = 1 and
    // 1/2 Int P mu dmu = g.
    const int N = 400;
    std::vector<double> mu(N), w(N);
    rt::GAULEG(-1.0, 1.0, mu, w, N);
    for (double g : {0.0, 0.3, 0.75, -0.5}) {
        double norm = 0, mean_cos = 0;
        for (int k = 0; k < N; ++k) {
            double P = 0;
            rt::phase::PHASE(1.0, g, std::acos(mu[k]), P);
            norm += 0.5 * w[k] * P;
            mean_cos += 0.5 * w[k] * P * mu[k];
        }
        EXPECT_NEAR(norm, 1.0, 1e-10) << "g = " << g;
        EXPECT_NEAR(mean_cos, g, 1e-10) << "g = " << g;
    }
    double P = 0;
    rt::phase::PHASE(0.25, 0.5, 0.3, P);
    EXPECT_DOUBLE_EQ(P, 0.25 * hg(0.5, 0.3)) << "FW scales the term";
}

// Up to index 101 the angle is (i - 1) / 10 degrees, beyond it i - 91: index 102 gives 11 and
// index 181 gives 90.
TEST(PHAZE, GridAnglesInDegrees) {
    EXPECT_EQ(grid_angle(1), 0.0);
    EXPECT_DOUBLE_EQ(grid_angle(2), 0.1);
    EXPECT_EQ(grid_angle(101), 10.0);
    EXPECT_EQ(grid_angle(102), 11.0);
    EXPECT_EQ(grid_angle(181), 90.0);
    EXPECT_EQ(grid_angle(271), 180.0);
}

// FGL is the Rayleigh share of the scattering and is set by the caller, here 1 because nothing
// else scatters. The curve 0.75 (1 + cos^2) runs from 1.5 forward through 0.75 at 90 degrees back
// to 1.5.
TEST(PHAZE, PureRayleighLayer) {
    CurrentLayer layer;
    layer.FGL = 1;
    Components c;
    c.TRAY = 0.4;
    compose(1, c, layer);
    EXPECT_NEAR(layer.PFUNC(1), 1.5, 1e-15);
    EXPECT_NEAR(layer.PFUNC(271), 1.5, 1e-12);
    EXPECT_NEAR(layer.PFUNC(181), 0.75, 1e-12);
    for (int i = 1; i <= rt::NANG; ++i) {
        // The same rounded degrees-per-radian constant must be used here as in the expected values
        // elsewhere; PI / 180 would shift the angles by about one part in 1e8, too much for
        // EXPECT_DOUBLE_EQ.
        const double t = grid_angle(i) / 57.29578;
        EXPECT_DOUBLE_EQ(layer.PFUNC(i), 0.75 * (1 + std::cos(t) * std::cos(t)));
    }
}

TEST(PHAZE, HazeWithF1OneAndG1ZeroIsIsotropic) {
    CurrentLayer layer;
    layer.F1L = 1;
    layer.G1L = 0;
    layer.G2L = 0.9;  // carries no weight
    Components c;
    c.THG = 0.3;
    c.WHG = 0.8;
    const auto lines = compose(2, c, layer);
    // With g = 0 the formula is 1 / 1 at every angle, so exact equality holds.
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_EQ(layer.PFUNC(i), 1.0) << i;
    // The listing: (1X, F8.2, 2X, 1P, G13.6), one line per grid angle.
    ASSERT_EQ(lines.size(), 7u + 2u + 1u + 271u);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "Combined phase function for layer  2");
    EXPECT_EQ(lines[9], " Scat Ang       P");
    EXPECT_EQ(lines[10], "     0.00    1.00000    ");
    EXPECT_EQ(lines[11], "     0.10    1.00000    ");
    EXPECT_EQ(lines[111], "    11.00    1.00000    ");
    EXPECT_EQ(lines[280], "   180.00    1.00000    ");
}

TEST(PHAZE, F1ZeroLeavesOnlyTheSecondHenyeyGreensteinTerm) {
    CurrentLayer layer;
    layer.F1L = 0;
    // G1 = 1 is accepted only because F1 = 0 removes its term; AsymmetryParameterOfOneStops shows
    // the same value refused once F1 is 0.5.
    layer.G1L = 1.0;  // carries no weight, though its own formula is 0/0 forward
    layer.G2L = -0.4;
    Components c;
    c.THG = 1;
    c.WHG = 1;
    compose(1, c, layer);
    for (int i = 1; i <= rt::NANG; ++i)
        EXPECT_DOUBLE_EQ(layer.PFUNC(i), hg(-0.4, grid_angle(i) / 57.29578)) << i;
}

TEST(PHAZE, CompositeIsTheScatteringWeightedMeanOfTheComponents) {
    CurrentLayer layer;
    layer.F1L = 0.7;
    layer.G1L = 0.6;
    layer.G2L = -0.3;
    layer.WPART = 0.5;
    Components c;
    c.TRAY = 0.2;   // scattering 0.2
    c.THG = 0.5;    // 0.5 * 0.8 = 0.4
    c.WHG = 0.8;
    c.TPART = 0.4;  // 0.4 * 0.5 = 0.2
    c.TAGG = 0.25;  // 0.25 * 0.8 = 0.2
    c.WAGGL = 0.8;
    // The four scattering depths, 0.2 + 0.4 + 0.2 + 0.2, add up to 1, so each one is also the
    // component's weight.
    layer.FGL = 0.2 / 1.0;
    for (int i = 1; i <= rt::NANG; ++i) {
        layer.PFUNC(i) = 2.0 - i / 271.0;  // the particles' phase function
        c.PAGG(i) = 0.5 + i / 271.0;
    }
    // Must be copied before compose, which overwrites PFUNC with the composite.
    const rt::PhaseTable particles = layer.PFUNC;
    compose(4, c, layer);
    for (int i = 1; i <= rt::NANG; ++i) {
        const double t = grid_angle(i) / 57.29578;
        const double expected = 0.4 * (0.7 * hg(0.6, t) + 0.3 * hg(-0.3, t)) + 0.2 * 0.75 * (1 + std::cos(t) * std::cos(t)) +
                                0.2 * particles(i) + 0.2 * c.PAGG(i);
        EXPECT_NEAR(layer.PFUNC(i), expected, 1e-13 * expected) << i;
    }
}

TEST(PHAZE, WithoutParticleWeightThePhaseFunctionOnEntryIsIgnored) {
    CurrentLayer clean, dirty;
    for (CurrentLayer* layer : {&clean, &dirty}) {
        layer->F1L = 1;
        layer->G1L = 0.5;
        layer->WPART = 0.9;  // an albedo without particle depth
    }
    // A huge value makes even a tiny leak of the entry contents visible. The particle weight is 0
    // * 0.9 = 0, so both layers must agree bit for bit.
    dirty.PFUNC.fill(1e9);
    Components c;
    c.THG = 1;
    c.WHG = 1;
    compose(1, c, clean);
    compose(1, c, dirty);
    EXPECT_TRUE(clean.PFUNC == dirty.PFUNC);
}

// Depth without albedo gives a total scattering of 0, and dividing by it would give NaN weights.
// PHAZE reports zero weights and sets P to 1 at every angle, replacing the 5 put there beforehand.
TEST(PHAZE, LayerThatDoesNotScatterGetsWeightsZeroAndNoNaN) {
    CurrentLayer layer;
    layer.PFUNC.fill(5);
    Components c;
    c.THG = 0.3;  // haze and particles of albedo 0
    c.TPART = 0.2;
    const auto lines = compose(3, c, layer);
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_EQ(layer.PFUNC(i), 1.0);
    EXPECT_EQ(lines[2], " Rayleigh              0.000");
    EXPECT_EQ(lines[3].substr(0, 28), " Henyey-Greenstein     0.000");
}

TEST(PHAZE, CompositionReportLayout) {
    CurrentLayer layer;
    layer.FGL = 0.25;
    layer.F1L = 0.5;
    layer.G1L = 0.6;
    layer.G2L = -0.3;
    Components c;
    c.TRAY = 0.25;
    c.THG = 1.0;
    c.WHG = 0.75;
    // Total scattering is 0.25 + 1.0 * 0.75 = 1, hence the weights 0.250 and 0.750. The Mie
    // parameters are printed even though that component has weight 0, and a table name left unset
    // prints as 20 blanks.
    const auto lines = compose(3, c, layer, {0.5, 0.1, 1.5, 0.001});
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], " Phase function for layer  3consists of:");
    EXPECT_EQ(lines[1], " Type                Weight    Parameters");
    EXPECT_EQ(lines[2], " Rayleigh              0.250");
    EXPECT_EQ(lines[3], " Henyey-Greenstein     0.750  F1 = 0.500  G1 = 0.600  G2 = -0.300");
    EXPECT_EQ(lines[4], " Mie                   0.000  A =   0.500  B =  0.10000  AMU1 = 1.5000  AMU2 =  0.10000E-02");
    EXPECT_EQ(lines[5], " Tabular               0.000  File = " + std::string(20, ' '));
    EXPECT_EQ(lines[6], " Aggregate =    0.000");
}

TEST(PHAZE, AsymmetryParameterOfOneStops) {
    CurrentLayer layer;
    layer.F1L = 0.5;
    layer.G1L = 1.0;
    Components c;
    c.THG = 1;
    c.WHG = 1;
    try {
        compose(6, c, layer);
        FAIL() << "no stop";
    } catch (const rt::Stop& s) {
        EXPECT_EQ(s.status(), 1);
        EXPECT_NE(std::string(s.what()).find("Layer 6"), std::string::npos) << s.what();
        EXPECT_NE(std::string(s.what()).find("G1"), std::string::npos) << s.what();
    }
}

}  // namespace
