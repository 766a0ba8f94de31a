/*
 * Checks the nodes and weights of GAULEG against roots found by a separate bisection and against
 * exact integrals of powers, then checks that LAGRN and LAGRN2 reproduce cubics, return table
 * values exactly and use the right four points. The reference roots are computed in long double by
 * legendre and legendre_roots, which share no code with GAULEG. The tests keep no common state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/gauss_legendre.hpp"

namespace {

// Legendre polynomial P_n in long double, for an independent root search.
long double legendre(int n, long double x) {
    long double p0 = 1, p1 = x;
    if (n == 0) return p0;
    // Three-term recurrence k P_k = (2k - 1) x P_(k-1) - (k - 1) P_(k-2). For n = 2, x = 0.5 it
    // gives (3 * 0.5 * 0.5 - 1) / 2 = -0.125.
    for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    return p1;
}

// Roots of P_n on (-1, 1) by bracketing on a fine grid and bisection.
std::vector<long double> legendre_roots(int n) {
    std::vector<long double> roots;
    // Cells are 1e-4 wide. Two roots in one cell would leave the signs at its ends equal and go
    // unseen, so the grid must stay much finer than the root spacing.
    const int grid = 20000;
    for (int k = 0; k < grid; ++k) {
        long double a = -1 + 2.0L * k / grid, b = -1 + 2.0L * (k + 1) / grid;
        long double fa = legendre(n, a);
        // For odd n the root at 0 falls on grid point k = 10000, where no sign change marks it.
        // P_11 is positive just left of 0, so the cell before it is skipped and the root is
        // entered once.
        if (fa == 0) { roots.push_back(a); continue; }
        if ((fa < 0) == (legendre(n, b) < 0)) continue;
        for (int it = 0; it < 200; ++it) {
            const long double m = 0.5L * (a + b);
            if ((legendre(n, m) < 0) == (fa < 0)) a = m; else b = m;
        }
        roots.push_back(0.5L * (a + b));
    }
    return roots;
}

TEST(Gauleg, ElevenCosinesMatchIndependentLegendreRoots) {
    rt::Cosines X, W;
    rt::GAULEG(0.0, 1.0, X, W, 11);
    const auto roots = legendre_roots(11);
    ASSERT_EQ(roots.size(), 11u);
    // The grid is scanned from -1 upwards, so the roots ascend and root i - 1 pairs with the
    // 1-based X(i).
    for (int i = 1; i <= 11; ++i) {
        // Map the roots of P_11 from [-1, 1] to [0, 1].
        const double expected = static_cast<double>(0.5L + 0.5L * roots[static_cast<std::size_t>(i - 1)]);
        EXPECT_NEAR(X(i), expected, 1e-14) << "point " << i;
        EXPECT_GT(X(i), 0.0);
        EXPECT_LT(X(i), 1.0);
        if (i > 1) {
            EXPECT_LT(X(i - 1), X(i));
        }
        // Compared bit for bit; 12 - i is the mirror point, and i = 6 is its own mirror.
        EXPECT_EQ(W(i), W(12 - i)) << "weights must be symmetric";
    }
    EXPECT_NEAR(X(6), 0.5, 1e-15);
}

TEST(Gauleg, IntegratesPolynomialsUpToDegree2NMinus1Exactly) {
    for (int n : {1, 2, 5, 11, 16}) {
        std::vector<double> x(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
        rt::GAULEG(0.0, 1.0, x, w, n);
        // Degree 0 checks that the weights sum to 1. Degree 2n is left out because the rule is no
        // longer exact there: one point gives 0.25 for x^2, not 1/3.
        for (int k = 0; k <= 2 * n - 1; ++k) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += w[static_cast<std::size_t>(i)] * std::pow(x[static_cast<std::size_t>(i)], k);
            EXPECT_NEAR(sum, 1.0 / (k + 1), 5e-14) << "n = " << n << ", degree " << k;
        }
    }
}

TEST(Gauleg, OnePointIsTheMidpointWithTheWholeLength) {
    double x = 0, w = 0;
    rt::GAULEG(2.0, 5.0, std::span<double>(&x, 1), std::span<double>(&w, 1), 1);
    EXPECT_DOUBLE_EQ(x, 3.5);
    EXPECT_DOUBLE_EQ(w, 3.0);
}

TEST(Gauleg, ArbitraryIntervalScalesPointsAndWeights) {
    std::vector<double> x(6), w(6);
    rt::GAULEG(-2.0, 4.0, x, w, 6);
    double sum = 0, first = 0;
    for (int i = 0; i < 6; ++i) {
        sum += w[static_cast<std::size_t>(i)];
        first += w[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(sum, 6.0, 1e-13);
    // The weighted sum of x is its integral over [-2, 4], which is 6.
    EXPECT_NEAR(first, (16.0 - 4.0) / 2.0, 1e-13);
    EXPECT_LT(x.front(), x.back());
}

TEST(Lagrange, ReproducesCubicsInsideAndOutsideTheStencil) {
    auto cubic = [](double t) { return 2.0 - 3.0 * t + 0.5 * t * t - 0.25 * t * t * t; };
    const double X[4] = {0.3, 1.1, 2.0, 3.7};
    double Y[4];
    for (int k = 0; k < 4; ++k) Y[k] = cubic(X[k]);
    // Four points fix a cubic, so extrapolation must be as exact as interpolation, apart from
    // rounding.
    for (double xp : {-2.0, 0.0, 0.7, 1.5, 3.0, 5.5}) EXPECT_NEAR(rt::LAGRN(X, Y, xp), cubic(xp), 1e-11) << xp;

    const double XT[7] = {0.0, 0.5, 1.5, 2.0, 3.5, 4.0, 6.0};
    double YT[7];
    for (int k = 0; k < 7; ++k) YT[k] = cubic(XT[k]);
    for (double xp : {-1.0, 0.2, 1.7, 3.9, 5.0, 8.0}) EXPECT_NEAR(rt::LAGRN2(XT, YT, 7, xp), cubic(xp), 1e-10) << xp;
}

TEST(Lagrange, ExactHitReturnsTheOrdinateWithoutRounding) {
    const double X[4] = {0.1, 0.2, 0.7, 0.9};
    const double Y[4] = {1.0 / 3.0, 2.0 / 7.0, 3.0 / 11.0, 5.0 / 13.0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rt::LAGRN(X, Y, X[k]), Y[k]);
    const double XT[6] = {0.1, 0.2, 0.7, 0.9, 1.3, 1.7};
    const double YT[6] = {0.1 / 3, 0.2 / 3, 0.7 / 3, 0.9 / 3, 1.3 / 3, 1.7 / 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(rt::LAGRN2(XT, YT, 6, XT[k]), YT[k]);
}

// A table that is zero except for one spike shows which four points a
// stencil uses: the interpolant is non-zero only when the spike is among them.
TEST(Lagrange, Lagrn2PicksTwoPointsOnEachSideOrTheEndStencils) {
    const int N = 8;
    double X[N];
    for (int k = 0; k < N; ++k) X[k] = k;  // X(I) = I - 1
    auto uses = [&](double xp, int point) {  // point: 1-based
        // The result is the spike's own Lagrange factor. It vanishes at every other node of the
        // stencil, so xp must not be a table point.
        double Y[N] = {};
        Y[point - 1] = 1.0;
        return rt::LAGRN2(X, Y, N, xp) != 0.0;
    };
    struct Case { double xp; int first; };  // first point of the expected stencil (1-based)
    // For example 4.2 lies between X(5) = 4 and X(6) = 5, so the stencil is X(4) to X(7).
    const Case cases[] = {
        {-3.0, 1}, {0.5, 1}, {1.9, 1},   // below X(3): the first four points
        {2.5, 2},                        // between X(3) and X(4): X(2)..X(5)
        {4.2, 4},
        {5.5, 5}, {6.5, 5}, {20.0, 5},   // at or above X(N-2): the last four
    };
    for (const auto& c : cases) {
        for (int p = 1; p <= N; ++p) {
            const bool inside = p >= c.first && p <= c.first + 3;
            EXPECT_EQ(uses(c.xp, p), inside) << "xp = " << c.xp << ", point " << p;
        }
    }
}

// With four points the first and last stencils coincide, so every xp must give the LAGRN result.
TEST(Lagrange, Lagrn2WithFourPointsAlwaysUsesAllFour) {
    const double X[4] = {1.0, 2.0, 4.0, 8.0};
    const double Y[4] = {3.0, -1.0, 2.0, 5.0};
    for (double xp : {0.0, 1.5, 3.0, 6.0, 10.0}) EXPECT_DOUBLE_EQ(rt::LAGRN2(X, Y, 4, xp), rt::LAGRN(X, Y, xp));
}

}  // namespace
