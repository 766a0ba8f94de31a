// SIZPARM: radius limits of the irregular-particle integration for analytic
// and tabulated size distributions, and the stops for searches that do not
// settle and for parameters without a distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "particles/analytic_distribution.hpp"
#include "particles/sizparm.hpp"
#include "base/stop.hpp"

namespace rt::particles {
namespace {

constexpr double WAVL = 0.63;
const double k = 6.28318530717958 / WAVL;

// Root of ln(n(r) / n(r_m)) + ln 1e4 by bisection on [lo, hi], an
// evaluation independent of the Newton searches.
double bisect(double A, double B, double lo, double hi) {
    auto f = [&](double r) { return std::log(SIZDIS(r, A, B)) + std::log(1e4); };
    const bool rising = f(lo) < 0.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((f(mid) < 0.0) == rising) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
}

struct Limits {
    double XMIN = 0, XMAX = 0;
};

Limits analytic_limits(double A, double B) {
    auto sd = std::make_unique<SizeDistribution>();
    Limits l;
    SIZPARM(A, B, WAVL, l.XMIN, l.XMAX, *sd, SizeRange{}, 4);
    return l;
}

TEST(Sizparm, GammaDistributionLimitsWhereItFallsToOneTenThousandthOfItsMode) {
    struct Case {
        double A, B;
    };
    // Narrow to broad distributions of haze and cloud particles.
    const Case cases[] = {{0.05, 0.05}, {0.5, 0.01}, {1.0, 0.1}, {3.0, 0.2}, {0.2, 0.001}, {10.0, 0.25}};
    for (const Case& c : cases) {
        const Limits l = analytic_limits(c.A, c.B);
        const double rm = c.A * (1.0 - 3.0 * c.B);
        const double RMIN = l.XMIN / k, RMAX = l.XMAX / k;
        // The lower limit is the radius before the search's last step, which
        // moved it by at most 0.1 %.
        EXPECT_NEAR(RMIN, bisect(c.A, c.B, 1e-12, rm), 1e-3 * RMIN) << "A = " << c.A << ", B = " << c.B;
        EXPECT_NEAR(RMAX, bisect(c.A, c.B, rm, 100.0 * c.A), 1e-4 * RMAX) << "A = " << c.A << ", B = " << c.B;
    }
}

TEST(Sizparm, LowerLimitHeldAtTheFloorWhenTheDistributionFallsOnlyBelowIt) {
    // B = 0.3: n(r) ~ r^(1/3) near 0 reaches 1e-4 of its mode only near
    // 1e-13 um; the search ends at its floor, 1e-10 um.
    const Limits l = analytic_limits(1.0, 0.3);
    EXPECT_DOUBLE_EQ(l.XMIN, 1e-10 * k);
    EXPECT_NEAR(l.XMAX / k, bisect(1.0, 0.3, 0.1, 100.0), 1e-4 * l.XMAX / k);
}

TEST(Sizparm, MonotoneDistributionStartsAtTheFloorAndSearchesUpwardFromA) {
    // B >= 1/3: n(r) = r^((1-3B)/B) exp(-r/(A B)) only falls. The lower limit
    // is 1e-10 um; the upper search starts at A and, with its slope steeper
    // than the derivative, stops between A and the root of n(r) = 1e-4.
    for (double B : {0.3333333333333333, 0.5, 2.0}) {
        const double A = 1.0;
        const Limits l = analytic_limits(A, B);
        EXPECT_DOUBLE_EQ(l.XMIN, 1e-10 * k) << "B = " << B;
        const double RMAX = l.XMAX / k;
        EXPECT_GT(RMAX, A) << "B = " << B;
        double lo = A, hi = 1000.0;  // n(r) - 1e-4 falls through zero once above A
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (SIZDIS(mid, A, B) > 1e-4 ? lo : hi) = mid;
        }
        EXPECT_LE(RMAX, lo * (1.0 + 1e-9)) << "B = " << B;
    }
}

TEST(Sizparm, TabulatedDistributionUsesTheOuterBinsAboveOneTenThousandth) {
    // Particles in bins 3 to 22; bins 3, 4, 21 and 22 hold less than 1e-4 of
    // the largest: the range runs from the lower edge of bin 5 to the upper
    // edge of bin 20, summed over the layer's two file layers.
    auto sd = std::make_unique<SizeDistribution>();
    sd->NLAYS = 3;
    sd->NBINS = 24;
    DEFRAD(*sd);
    for (int j = 3; j <= 22; ++j) {
        const double n = (j == 3 || j == 4 || j == 21 || j == 22) ? 4e-5 : 1.0 + j;
        sd->DEN(j, 2) = 0.5 * n;
        sd->DEN(j, 3) = 0.5 * n;
    }
    sd->DEN(12, 1) = 1e6;  // a file layer outside the model layer: ignored
    const SizeRange range{4, 2, 3};
    double XMIN = 0, XMAX = 0;
    SIZPARM(0.0, 0.0, WAVL, XMIN, XMAX, *sd, range, 4);
    EXPECT_DOUBLE_EQ(XMIN, sd->RLO(5) * k);
    EXPECT_DOUBLE_EQ(XMAX, sd->RHI(20) * k);
    EXPECT_EQ(sd->IFIRST, 3);
    EXPECT_EQ(sd->ILAST, 22);
}

void expect_stop(double A, double B, const std::string& culprit) {
    auto sd = std::make_unique<SizeDistribution>();
    double XMIN = -1, XMAX = -1;
    try {
        SIZPARM(A, B, WAVL, XMIN, XMAX, *sd, SizeRange{}, 9);
        FAIL() << "no stop for A = " << A << ", B = " << B;
    } catch (const Stop& s) {
        const std::string text = s.what();
        EXPECT_EQ(s.status(), 1);
        EXPECT_NE(text.find("Layer 9"), std::string::npos) << text;
        EXPECT_NE(text.find(culprit), std::string::npos) << text;
    }
    EXPECT_EQ(XMIN, -1.0);
    EXPECT_EQ(XMAX, -1.0);
}

TEST(Sizparm, SearchesThatDoNotSettleStopWithAMessage) {
    // A = 1e-5 um: the distribution falls to 1e-4 of its mode below the
    // floor 1e-4 um of the upper search, which would return to the floor
    // for ever.
    expect_stop(1e-5, 0.1, "below the smallest upper radius limit");
    expect_stop(2e-5, 0.01, "below the smallest upper radius limit");
}

TEST(Sizparm, ParametersWithoutADistributionStop) {
    expect_stop(-1.0, 0.1, "A = -1");
    expect_stop(std::nan(""), 0.1, "A = nan");
    expect_stop(1.0, 0.0, "B = 0");
    expect_stop(1.0, -0.2, "B = -0.2");
}

}  // namespace
}  // namespace rt::particles
