// IRRSCAT for spheres whose size distribution comes from the
// size-distribution file (A = 0).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "particles/irrscat.hpp"
#include "particles/miehiss.hpp"
#include "particles/size_file_fixture.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace rt::particles {
namespace {

// File layer 1 holds particles in bins 4 to 12; file layer 2 is empty.
double den(int j, int L) { return L == 1 && j >= 4 && j <= 12 ? 1.0e3 * std::exp(-0.3 * (j - 8) * (j - 8)) : 0.0; }

// Each test gets a fresh fixture with valid inputs for layer 3 (in.L), which draw on file layer 1
// alone; a test then changes only what it is about.
struct FileSpheres : ::testing::Test {
    rt::testing::ScratchDir dir;
    std::unique_ptr<IrrscatWork> work = std::make_unique<IrrscatWork>();
    text::StringSink single_out, console;
    ParticleInputs in;
    CurrentLayer layer;
    FileSpheres() {
        dir.write("sizes.dat", rt::testing::size_file(2, 12, den, "end\n"));
        in.L = 3;
        in.A = 0.0;
        in.AMU1 = 1.5;
        in.WAVL = 0.5;
        in.NMIEPTS = 40;
        in.SIZFN = dir.file("sizes.dat").string();
        in.LAYER1 = in.LAYER2 = 1;
    }
};

TEST_F(FileSpheres, ConservativeSpheresGiveANormalisedPhaseFunctionAndAMeanCrossSection) {
    IRRSCAT(in, layer, *work, single_out, console);
    EXPECT_EQ(layer.LCUR, 3);
    EXPECT_NEAR(layer.WPART, 1.0, 1e-12) << "no absorption, no loss";
    // Half-integral of P sin(theta) by the trapezoid rule on the angle grid.
    double sum = 0;
    for (int i = 1; i < NANG; ++i) {
        // Angle in degrees of grid index k: steps of 0.1 up to 10 degrees, then of 1. So k = 101
        // gives 10, k = 102 gives 11 and k = 271 gives 180.
        auto deg = [](int k) { return 0.1 * std::min(k - 1, 100) + std::max(k - 101, 0); };
        const double a = deg(i) * 0.017453292519943278, b = deg(i + 1) * 0.017453292519943278;
        sum += 0.5 * (b - a) * (layer.PFUNC(i) * std::sin(a) + layer.PFUNC(i + 1) * std::sin(b));
    }
    // P sin(theta) integrates to 2 over 0 to pi when P has unit mean, hence the half.
    EXPECT_NEAR(sum / 2.0, 1.0, 1e-2);
    // The mean extinction cross-section lies within the range of the single
    // spheres' cross-sections over the radii of the distribution.
    const SizeDistribution& sd = work->sizes;
    auto mie = std::make_unique<MiehissWork>();
    PhaseTable s11;
    double lo = 1e300, hi = 0;
    for (int k = 0; k <= 200; ++k) {
        // Radii spaced by equal ratios from the lower edge of bin 4 (k = 0) to the upper edge of
        // bin 12 (k = 200), the only bins that hold particles.
        const double r = sd.RLO(4) * std::pow(sd.RHI(12) / sd.RLO(4), k / 200.0);
        double QEXT, QSCA, QABS, ALBEDO;
        MIEHISS(r * 6.28318530717958 / in.WAVL, in.AMU1, 0.0, s11, QEXT, QSCA, QABS, ALBEDO, *mie, single_out);
        lo = std::min(lo, 3.14159265358979 * r * r * QEXT);
        hi = std::max(hi, 3.14159265358979 * r * r * QEXT);
    }
    // A weighted mean lies strictly between the extremes as long as the cross-section varies over
    // the radii.
    EXPECT_GT(layer.KEXT, lo);
    EXPECT_LT(layer.KEXT, hi);
}

TEST_F(FileSpheres, LayerWithoutParticlesInTheFileHasNoParticleOptics) {
    in.LAYER1 = in.LAYER2 = 2;
    // Nonzero marker values, so that a result reset to zero can be told from one left untouched.
    layer.PFUNC.fill(7.0);
    layer.KEXT = 3.0;
    layer.WPART = 0.5;
    IRRSCAT(in, layer, *work, single_out, console);
    EXPECT_EQ(layer.KEXT, 0.0);
    EXPECT_EQ(layer.WPART, 0.0);
    EXPECT_EQ(layer.PFUNC(100), 7.0) << "the phase function is left as it was";
    EXPECT_TRUE(single_out.lines.empty());
}

TEST_F(FileSpheres, BlankFileNameOrRangeOutsideTheFileStopsNamingTheLayer) {
    // The unary plus turns both lambdas into the same function pointer type; without it the braced
    // list has no common element type.
    for (auto change : {+[](ParticleInputs& p) { p.SIZFN = std::string(20, ' '); },
                        +[](ParticleInputs& p) { p.LAYER2 = 3; }}) {
        // A copy, so the second case does not inherit the blank file name of the first.
        ParticleInputs bad = in;
        change(bad);
        try {
            IRRSCAT(bad, layer, *work, single_out, console);
            ADD_FAILURE() << "accepted";
        } catch (const Stop& s) {
            // The 3 is in.L; in the blank-name case both file layer numbers are 1, so it can come
            // from nowhere else.
            EXPECT_NE(std::string(s.what()).find("Layer 3"), std::string::npos) << s.what();
            EXPECT_EQ(s.status(), 1);
        }
    }
}

}  // namespace
}  // namespace rt::particles
