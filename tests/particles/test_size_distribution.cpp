// Analytic size distribution (SIZDIS) and its integration range (SIZPARMH).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "particles/analytic_distribution.hpp"
#include "base/stop.hpp"

namespace rt::particles {
namespace {

struct Population {
    double A, B;
};

std::ostream& operator<<(std::ostream& os, const Population& p) { return os << "A = " << p.A << ", B = " << p.B; }

// Moments of r^2 n(r) by the midpoint rule over (0, A (3 + 80 B)].
struct CrossSectionMoments {
    double m0 = 0, m1 = 0, m2 = 0;  // integrals of r^2 n, r^3 n, r^4 n
};

CrossSectionMoments moments(const Population& p) {
    CrossSectionMoments m;
    const int steps = 400000;
    const double h = p.A * (3.0 + 80.0 * p.B) / steps;
    for (int j = 0; j < steps; ++j) {
        const double r = (j + 0.5) * h;
        const double w = r * r * SIZDIS(r, p.A, p.B) * h;
        m.m0 += w;
        m.m1 += w * r;
        m.m2 += w * r * r;
    }
    return m;
}

TEST(SizDis, EffectiveRadiusAndVarianceAreAAndB) {
    // Hansen & Travis (1974): the gamma distribution r^((1-3b)/b) exp(-r/(ab))
    // has effective radius a and effective variance b, on both branches.
    for (const Population p : {Population{1.0, 0.05}, Population{0.5, 0.1}, Population{2.0, 0.2},
                               Population{1.0, 0.3}, Population{1.0, 0.4}, Population{0.3, 0.5}}) {
        const CrossSectionMoments m = moments(p);
        const double reff = m.m1 / m.m0;
        const double veff = (m.m2 / m.m0 - reff * reff) / (reff * reff);
        EXPECT_NEAR(reff, p.A, 1e-5 * p.A) << p;
        EXPECT_NEAR(veff, p.B, 1e-4 * p.B) << p;
    }
}

TEST(SizDis, NarrowBranchPeaksAtOneAtItsMode) {
    for (const Population p : {Population{1.0, 0.01}, Population{0.2, 0.1}, Population{5.0, 0.3}}) {
        const double mode = p.A * (1.0 - 3.0 * p.B);
        EXPECT_NEAR(SIZDIS(mode, p.A, p.B), 1.0, 1e-5) << p;
        EXPECT_LT(SIZDIS(mode * 0.99, p.A, p.B), SIZDIS(mode, p.A, p.B)) << p;
        EXPECT_LT(SIZDIS(mode * 1.01, p.A, p.B), SIZDIS(mode, p.A, p.B)) << p;
    }
}

TEST(SizDis, BroadBranchDecreasesMonotonically) {
    for (const Population p : {Population{1.0, 0.34}, Population{1.0, 0.5}, Population{0.5, 0.9}}) {
        double previous = SIZDIS(1e-4, p.A, p.B);
        for (double r = 2e-4; r < 10.0; r *= 1.05) {
            const double n = SIZDIS(r, p.A, p.B);
            EXPECT_LT(n, previous) << p << ", r = " << r;
            previous = n;
        }
    }
}

TEST(SizParmH, LimitsWhereCrossSectionWeightFallsTo1e4OfPeak) {
    const double WAVL = 0.6;
    const double k = 6.28318530717958 / WAVL;
    for (const Population p : {Population{1.0, 0.01}, Population{0.5, 0.1}, Population{2.0, 0.3},
                               Population{1.0, 0.5}, Population{0.1, 0.6}}) {
        text::StringSink console;
        double XMIN = 0, XMAX = 0, XMODE = 0;
        SIZPARMH(p.A, p.B, WAVL, XMIN, XMAX, XMODE, console);
        const double rmin = XMIN / k, rmax = XMAX / k, rmode = XMODE / k;
        EXPECT_NEAR(rmode, p.A * (1.0 - p.B), 1e-12 * p.A) << p;
        ASSERT_LT(rmin, rmode) << p;
        ASSERT_GT(rmax, rmode) << p;
        const auto weight = [&](double r) { return r * r * SIZDIS(r, p.A, p.B); };
        EXPECT_NEAR(weight(rmin) / weight(rmode), 1e-4, 1e-6) << p;
        EXPECT_NEAR(weight(rmax) / weight(rmode), 1e-4, 1e-6) << p;

        // (' INTEGRATION LIMITS:  RMIN = ', G13.6, ' RMAX = ', G13.6):
        // the texts at columns 1 and 43, the values in the 13 columns after each.
        ASSERT_EQ(console.lines.size(), 1u);
        const std::string& line = console.lines[0];
        ASSERT_EQ(line.size(), 63u);
        EXPECT_EQ(line.substr(0, 29), " INTEGRATION LIMITS:  RMIN = ");
        EXPECT_EQ(line.substr(42, 8), " RMAX = ");
        EXPECT_NEAR(std::stod(line.substr(29, 13)), rmin, 1e-5 * rmin) << line;
        EXPECT_NEAR(std::stod(line.substr(50, 13)), rmax, 1e-5 * rmax) << line;
    }
}

TEST(SizParmH, UnsettledSearchStops) {
    // For large B the cross-section weight falls to 1e-4 of its peak only far
    // below the search's floor of 1e-10 um: the lower search cannot settle.
    for (const Population p : {Population{1.0, 0.8}, Population{0.05, 0.7}, Population{1.0, 0.99}}) {
        text::StringSink console;
        double XMIN = 0, XMAX = 0, XMODE = 0;
        try {
            SIZPARMH(p.A, p.B, 0.5, XMIN, XMAX, XMODE, console);
            ADD_FAILURE() << "no stop for " << p;
        } catch (const Stop& s) {
            EXPECT_EQ(s.status(), 1);
            const std::string text = s.what();
            EXPECT_NE(text.find("INTEGRATION LIMITS NOT FOUND"), std::string::npos) << text;
            EXPECT_NE(text.find("lower"), std::string::npos) << text;
            std::ostringstream a, b;
            a << "A = " << p.A;
            b << "B = " << p.B;
            EXPECT_NE(text.find(a.str()), std::string::npos) << text;
            EXPECT_NE(text.find(b.str()), std::string::npos) << text;
        }
        EXPECT_TRUE(console.lines.empty());
    }
}

}  // namespace
}  // namespace rt::particles
