#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

#include "numerics/tension_spline.hpp"

namespace {

struct Fit {
    std::vector<double> x, y, ypp;
    double sigma;
    int ierr = -1;
    Fit(std::vector<double> xs, std::vector<double> ys, double s) : x(std::move(xs)), y(std::move(ys)), sigma(s) {
        ypp.assign(x.size(), 0.0);
        std::vector<double> wk(x.size());
        rt::CURV1(static_cast<int>(x.size()), x.data(), y.data(), 0.0, 0.0, 3, ypp.data(), wk.data(), sigma, ierr);
    }
    double operator()(double t) const { return rt::CURV2(t, static_cast<int>(x.size()), x.data(), y.data(), ypp.data(), sigma); }
};

TEST(TensionSpline, SnhcshMatchesTheHyperbolicFunctionsOnBothSidesOfTheSwitch) {
    for (double xv : {-3.0, -2.0, -1.15, -1.1499, -0.3, 1e-4, 0.5, 1.1499, 1.15, 2.0, 7.0}) {
        double shm = 0, chm = 0;
        rt::SNHCSH(shm, chm, xv, 0);
        // Reference by the Taylor series in long double, free of cancellation.
        long double s = 0, c = 0, term_s = xv, term_c = 1;
        for (int k = 1; k < 60; ++k) {
            term_s *= static_cast<long double>(xv) * xv / ((2 * k) * (2 * k + 1));
            term_c *= static_cast<long double>(xv) * xv / ((2 * k - 1) * (2 * k));
            s += term_s;
            c += term_c;
        }
        EXPECT_NEAR(shm / static_cast<double>(s), 1.0, 1e-13) << xv;
        EXPECT_NEAR(chm / static_cast<double>(c), 1.0, 1e-13) << xv;
    }
    double shm = 7, chm = 7;
    rt::SNHCSH(shm, chm, -2.0, -1);
    EXPECT_EQ(chm, 7) << "MODE -1 leaves CHM alone";
    rt::SNHCSH(shm, chm, -2.0, 1);
    EXPECT_NEAR(chm, std::cosh(2.0) - 1.0, 1e-14);
}

TEST(TensionSpline, StraightLinesAreReproducedForAnyTension) {
    for (double sigma : {0.0, 1.0, 25.0}) {
        const Fit two({1.0, 3.0}, {2.0, 6.0}, sigma);
        ASSERT_EQ(two.ierr, 0);
        const Fit many({0.0, 0.5, 2.0, 2.5, 4.0}, {1.0, 0.0, -3.0, -4.0, -7.0}, sigma);
        ASSERT_EQ(many.ierr, 0);
        for (double v : many.ypp) EXPECT_NEAR(v, 0.0, 1e-12);
        for (double t : {-1.0, 0.0, 1.7, 3.0, 4.0, 6.0}) {
            // Far outside the table a high tension amplifies rounding as sinh does.
            if (sigma > 1.0 && (t < 0.0 || t > 4.0)) continue;
            EXPECT_NEAR(two(t), 2.0 * t, 1e-12) << sigma << " " << t;
            EXPECT_NEAR(many(t), 1.0 - 2.0 * t, 1e-11) << sigma << " " << t;
        }
    }
}

TEST(TensionSpline, PassesThroughTheDataPoints) {
    const Fit f({0.1, 0.4, 1.0, 1.3, 2.2, 3.0}, {5.0, 2.0, 4.0, -1.0, 0.5, 3.0}, 1.0);
    ASSERT_EQ(f.ierr, 0);
    for (std::size_t k = 0; k < f.x.size(); ++k) EXPECT_NEAR(f(f.x[k]), f.y[k], 1e-12);
}

// Without tension the end slopes of the three-point formulas are exact for a
// parabola, and a clamped cubic spline then reproduces the parabola.
TEST(TensionSpline, ZeroTensionReproducesAParabola) {
    std::vector<double> x{0.0, 0.7, 1.1, 2.0, 2.4, 3.5}, y;
    auto q = [](double t) { return 1.0 - 2.0 * t + 0.75 * t * t; };
    for (double t : x) y.push_back(q(t));
    const Fit f(x, y, 0.0);
    for (double t : {0.2, 0.9, 1.5, 2.2, 3.1}) EXPECT_NEAR(f(t), q(t), 1e-12) << t;
}

// The rearranged evaluation equals the textbook form of the tension spline.
TEST(TensionSpline, EvaluationAgreesWithTheStandardFormAndIsSmoothAtTheKnots) {
    const Fit f({0.0, 1.0, 1.5, 3.0, 4.0, 6.0}, {0.0, 2.0, 1.0, 3.0, 2.5, 0.5}, 1.0);
    ASSERT_EQ(f.ierr, 0);
    const int n = static_cast<int>(f.x.size());
    const double s = 1.0 * (n - 1) / (f.x.back() - f.x.front());
    for (double t : {0.3, 1.2, 2.0, 3.7, 5.1}) {
        const int im = rt::INTRVL(t, f.x.data(), n);
        const double x0 = f.x[static_cast<std::size_t>(im - 1)], x1 = f.x[static_cast<std::size_t>(im)];
        const double d1 = t - x0, d2 = x1 - t, ds = x1 - x0;
        const double y0 = f.y[static_cast<std::size_t>(im - 1)], y1 = f.y[static_cast<std::size_t>(im)];
        const double p0 = f.ypp[static_cast<std::size_t>(im - 1)], p1 = f.ypp[static_cast<std::size_t>(im)];
        const double standard = (d2 * y0 + d1 * y1) / ds +
                                (p1 * (std::sinh(s * d1) / std::sinh(s * ds) - d1 / ds) +
                                 p0 * (std::sinh(s * d2) / std::sinh(s * ds) - d2 / ds)) / (s * s);
        EXPECT_NEAR(f(t), standard, 1e-12) << t;
    }
    // The slope is continuous across every interior knot.
    const double h = 1e-6;
    for (int k = 1; k < n - 1; ++k) {
        const double xk = f.x[static_cast<std::size_t>(k)];
        const double left = (f(xk) - f(xk - h)) / h, right = (f(xk + h) - f(xk)) / h;
        EXPECT_NEAR(left, right, 1e-4) << "knot " << xk;
    }
}

TEST(TensionSpline, ReportsTooFewOrUnorderedPoints) {
    EXPECT_EQ(Fit({1.0}, {1.0}, 1.0).ierr, 1);
    EXPECT_EQ(Fit({1.0, 1.0}, {1.0, 2.0}, 1.0).ierr, 2);
    EXPECT_EQ(Fit({3.0, 2.0, 1.0}, {1.0, 2.0, 3.0}, 1.0).ierr, 2);
    EXPECT_EQ(Fit({0.0, 2.0, 1.0, 3.0}, {1.0, 2.0, 3.0, 4.0}, 1.0).ierr, 2);
}

TEST(TensionSpline, IntervalSearchBracketsAndClamps) {
    const double x[] = {0.0, 1.0, 2.0, 4.0, 8.0, 9.0, 10.0};
    struct Case { double xt; int expected; };
    const Case cases[] = {{-5.0, 1}, {0.5, 1}, {1.0, 1}, {1.5, 2}, {2.0, 2}, {3.0, 3},
                          {4.0, 3}, {7.9, 4}, {8.5, 5}, {9.0, 6}, {9.5, 6}, {99.0, 6}};
    for (const auto& c : cases) {
        const int i = rt::INTRVL(c.xt, x, 7);
        EXPECT_EQ(i, c.expected) << c.xt;
        if (c.xt >= x[0] && c.xt <= x[6]) {
            EXPECT_LE(x[i - 1], c.xt);
            EXPECT_GE(x[i], c.xt);
        }
    }
}

// A NaN abscissa (from a wavelength whose wave number overflows) has no
// interval; the search must still return one instead of reading anywhere.
TEST(TensionSpline, IntervalSearchOfANaNStaysInTheTable) {
    const double x[] = {0.0, 1.0, 2.0, 4.0, 8.0, 9.0, 10.0};
    const int i = rt::INTRVL(std::numeric_limits<double>::quiet_NaN(), x, 7);
    EXPECT_GE(i, 1);
    EXPECT_LE(i, 6);
}

// Points one rounding step below a node of a geometric grid are where the
// interpolation search could round its guess onto the upper bound.
TEST(TensionSpline, IntervalSearchEndsJustBelowEveryNode) {
    // On this table the guess for a point just below 3.63 rounds onto the
    // upper bound of the search.
    const std::vector<double> x{0.0, 1.45, 2.72, 3.63, 4.54};
    const int n = static_cast<int>(x.size());
    for (int k = 2; k < n - 1; ++k) {
        for (double xt : {std::nextafter(x[static_cast<std::size_t>(k)], 0.0), x[static_cast<std::size_t>(k)],
                          std::nextafter(x[static_cast<std::size_t>(k)], 1e9)}) {
            const int i = rt::INTRVL(xt, x.data(), n);
            ASSERT_GE(i, 1);
            ASSERT_LE(i, n - 1);
            EXPECT_LE(x[static_cast<std::size_t>(i - 1)], xt);
            EXPECT_GE(x[static_cast<std::size_t>(i)], xt);
        }
    }
}

}  // namespace
