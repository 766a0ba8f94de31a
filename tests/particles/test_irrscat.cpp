// IRRSCAT: the particle optics of one layer, and the inputs it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "particles/irrscat.hpp"
#include "base/stop.hpp"

namespace rt::particles {
namespace {

// Exercises IRRSCAT on one population of spheres, taken as it is or with an edit that must be
// refused. RSURFACE keeps its default here, which selects the sphere path; the cases that set it
// to 0.5 take the irregular one. The good run must match a direct MIESCAT call, and a refused
// input must raise Stop naming layer and cause while the layer's optics and both outputs stay as
// they were.
ParticleInputs spheres_of_layer_7() {
    ParticleInputs in;
    in.L = 7;
    in.A = 0.4;
    in.B = 0.15;
    in.AMU1 = 1.45;
    in.AMU2 = 0.002;
    in.WAVL = 0.62;
    in.NMIEPTS = 24;
    return in;
}

TEST(IrrScat, SpheresGoThroughMieScat) {
    const ParticleInputs in = spheres_of_layer_7();
    CurrentLayer layer;
    layer.G1L = 0.7;  // not the particle optics' business
    auto work = std::make_unique<IrrscatWork>();
    text::StringSink single_out, console;
    IRRSCAT(in, layer, *work, single_out, console);

    auto direct = std::make_unique<MiescatWork>();
    PopulationOptics expected;
    text::StringSink single_direct, console_direct;
    MIESCAT(in.A, in.B, in.AMU1, in.AMU2, in.WAVL, in.NMIEPTS, expected, *direct, single_direct, console_direct);

    EXPECT_EQ(layer.LCUR, 7);
    // Exact equality is intended: both runs do the same arithmetic on the same inputs, so any
    // difference means that IRRSCAT altered something on the way.
    EXPECT_EQ(layer.PFUNC, expected.P);
    EXPECT_EQ(layer.KEXT, expected.KEXT);
    EXPECT_EQ(layer.WPART, expected.W);
    // The small AMU2 = 0.002 absorbs a little, which keeps the albedo high but strictly below 1.
    EXPECT_GT(layer.WPART, 0.9);
    EXPECT_LT(layer.WPART, 1.0);
    EXPECT_EQ(layer.G1L, 0.7);
    EXPECT_EQ(single_out.lines, single_direct.lines);
    EXPECT_EQ(console.lines, console_direct.lines);
}

struct Refused {
    const char* what;
    std::function<void(ParticleInputs&)> change;
    const char* names;  // text the message must contain
};

TEST(IrrScat, StopsNamingTheLayer) {
    const Refused cases[] = {
        {"size-distribution file", [](ParticleInputs& in) { in.A = 0.0; }, "SIZFN"},
        {"irregular particles without a large-particle limit", [](ParticleInputs& in) { in.RSURFACE = 0.5; },
         "XLARGE"},
        {"irregular particles of a distribution singular at small radii",
         [](ParticleInputs& in) {
             in.RSURFACE = 0.5;
             // The other irregular parameters get usable values, so that B is the only reason left
             // to refuse.
             in.XLARGE = 2.0;
             in.G = 1.0;
             in.THETA_MIN = 100.0;
             // The number density goes as R^((1 - 3B) / B) at small radii: B = 0.4 gives the
             // exponent -0.5, which grows without bound towards R = 0, while the usual B = 0.15
             // gives about +3.7.
             in.B = 0.4;
         },
         "B = 0.4"},
        {"negative A", [](ParticleInputs& in) { in.A = -0.4; }, "A = -0.4"},
        {"B = 0", [](ParticleInputs& in) { in.B = 0.0; }, "B = 0"},
        {"negative B", [](ParticleInputs& in) { in.B = -0.1; }, "B = -0.1"},
        {"B = 1", [](ParticleInputs& in) { in.B = 1.0; }, "B = 1"},
        {"B above 1", [](ParticleInputs& in) { in.B = 1.5; }, "B = 1.5"},
        {"AMU1 = 0", [](ParticleInputs& in) { in.AMU1 = 0.0; }, "AMU1 = 0"},
        {"negative AMU1", [](ParticleInputs& in) { in.AMU1 = -1.45; }, "AMU1 = -1.45"},
        {"NMIEPTS = 0", [](ParticleInputs& in) { in.NMIEPTS = 0; }, "NMIEPTS = 0"},
        {"negative NMIEPTS", [](ParticleInputs& in) { in.NMIEPTS = -4; }, "NMIEPTS = -4"},
        {"NMIEPTS above 512", [](ParticleInputs& in) { in.NMIEPTS = 513; }, "NMIEPTS = 513"},
        {"no wavelength", [](ParticleInputs& in) { in.WAVL = 0.0; }, "WAVL = 0"},
    };
    for (const Refused& c : cases) {
        // Every case edits a fresh copy, so no change carries over to the next.
        ParticleInputs in = spheres_of_layer_7();
        c.change(in);
        CurrentLayer layer;
        // Marker values make a partial write visible: after the stop the optics must still equal
        // the copy in before.
        layer.PFUNC.fill(3.0);
        layer.KEXT = 3.0;
        layer.WPART = 0.3;
        const CurrentLayer before = layer;
        auto work = std::make_unique<IrrscatWork>();
        text::StringSink single_out, console;
        try {
            IRRSCAT(in, layer, *work, single_out, console);
            // This failure does not end the test, so the state checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "no stop for " << c.what;
        } catch (const Stop& s) {
            const std::string text = s.what();
            EXPECT_EQ(s.status(), 1) << c.what;
            EXPECT_EQ(text.find(" Layer 7: "), 0u) << text;
            EXPECT_NE(text.find(c.names), std::string::npos) << text;
        }
        EXPECT_EQ(layer.PFUNC, before.PFUNC) << c.what;
        EXPECT_EQ(layer.KEXT, before.KEXT) << c.what;
        EXPECT_EQ(layer.WPART, before.WPART) << c.what;
        EXPECT_TRUE(single_out.lines.empty()) << c.what;
        EXPECT_TRUE(console.lines.empty()) << c.what;
    }
}

TEST(IrrScat, BroadDistributionWithoutLowerLimitStops) {
    // B = 0.8: R^2 n(R) does not fall to 1e-4 of its peak above 1e-10 um.
    ParticleInputs in = spheres_of_layer_7();
    // B = 0.8 is below the refused B = 1, so the stop comes from the search for limits. R^2 n(R)
    // goes as R^0.25 here, and a fall by 1e-4 would take 16 decades of radius.
    in.B = 0.8;
    CurrentLayer layer;
    auto work = std::make_unique<IrrscatWork>();
    text::StringSink single_out, console;
    try {
        IRRSCAT(in, layer, *work, single_out, console);
        ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.status(), 1);
        EXPECT_NE(std::string(s.what()).find("INTEGRATION LIMITS NOT FOUND"), std::string::npos) << s.what();
    }
}

}  // namespace
}  // namespace rt::particles
