// ADDUP and ADDDN against the adding equations solved with a matrix
// inverse, and the energy of conservative layers.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "exact_adding.hpp"
#include "adding/adding.hpp"

namespace {

using rt::Matrix11;
using rt::sky::Quadrature;
using namespace skytest;

constexpr int N = rt::NMU;

struct Sinks {
    rt::text::StringSink out, console;
    rt::sky::ReportSinks report{out, console};
};

// Reflected fraction of the light incident along each cosine.
double reflected_fraction(const Matrix11& R, const Quadrature& q, int j) {
    double s = 0.0;
    for (int i = 1; i <= N; ++i) s += q.WT(i) * R(i, j);
    return s / (2.0 * q.XMU(j));
}

Slab bottom_of(const Matrix11& RB) {
    Slab s;
    s.R = RB;
    return s;
}

// The same physical layer and atmosphere for term 1, scaled (and with a
// change of sign) to stand for a later Fourier term.
struct AddupCase {
    const char* name;
    int M;
    double top_scale, below_scale;
    double tau;
};

std::ostream& operator<<(std::ostream& o, const AddupCase& c) { return o << c.name; }

class AddupAgainstInverse : public ::testing::TestWithParam<AddupCase> {};

TEST_P(AddupAgainstInverse, MatchesTheMultipleReflectionSolution) {
    const AddupCase c = GetParam();
    const Quadrature q = standard_quadrature();
    const auto layer = isotropic_layer(c.tau, 0.9, q);
    const auto below = isotropic_layer(2.0, 0.99, q);
    const Matrix11 R1 = scaled(layer.S, c.top_scale), T1 = scaled(layer.T, c.top_scale);
    Matrix11 RB = scaled(below.S, c.below_scale);
    const Cosines& w = rt::sky::product_weights(q, c.M);
    const Slab exact = combine(homogeneous(R1, T1, c.tau, q.XMU), bottom_of(RB), w);

    Sinks sinks;
    rt::sky::AddupWork wk;
    rt::sky::ADDUP(q, wk, sinks.report, c.tau, R1, T1, RB, c.M);
    EXPECT_LT(relative_difference(RB, exact.R), 2e-4) << c.name;
    EXPECT_TRUE(sinks.console.lines.empty());
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) EXPECT_EQ(RB(i, j), RB(j, i));
}

INSTANTIATE_TEST_SUITE_P(Terms, AddupAgainstInverse,
                         ::testing::Values(AddupCase{"term 1", 1, 1.0, 1.0, 0.5},
                                           AddupCase{"term 2", 2, 0.6, -0.7, 0.5},
                                           AddupCase{"thick block", 1, 1.0, 1.0, 3.0},
                                           AddupCase{"opaque block, E = 0", 1, 1.0, 1.0, 250.0}));

TEST(Addup, ConservativeLayersOverAWhiteGroundReflectEverything) {
    const Quadrature q = standard_quadrature();
    Sinks sinks;
    rt::sky::AddupWork wk;
    Matrix11 RB = lambert(1.0, q.XMU);
    for (double tau : {2.0, 0.5}) {
        const auto layer = isotropic_layer(tau, 1.0, q);
        rt::sky::ADDUP(q, wk, sinks.report, tau, layer.S, layer.T, RB, 1);
    }
    for (int j = 1; j <= N; ++j) EXPECT_NEAR(reflected_fraction(RB, q, j), 1.0, 1e-3) << "incidence " << j;
}

TEST(Addup, DegenerateNeighbours) {
    const Quadrature q = standard_quadrature();
    const auto layer = isotropic_layer(0.7, 0.8, q);
    Sinks sinks;
    rt::sky::AddupWork wk;

    // Over a black ground the layer's own reflection is all.
    Matrix11 RB;
    rt::sky::ADDUP(q, wk, sinks.report, 0.7, layer.S, layer.T, RB, 1);
    EXPECT_EQ(RB, layer.S);

    // A block that does not scatter only attenuates, down and up.
    const Matrix11 ground = lambert(0.4, q.XMU);
    RB = ground;
    rt::sky::ADDUP(q, wk, sinks.report, 0.7, Matrix11{}, Matrix11{}, RB, 1);
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j)
            EXPECT_DOUBLE_EQ(RB(i, j), std::exp(-0.7 / q.XMU(i)) * ground(i, j) * std::exp(-0.7 / q.XMU(j)));
}

TEST(Addup, DivergentSeriesIsReportedForEveryElement) {
    // Two Lambert surfaces of reflectivity 1.5 facing each other: every
    // bounce multiplies the light by 2.25, so the series cannot converge.
    const Quadrature q = standard_quadrature();
    const Matrix11 L = lambert(1.5, q.XMU);
    Matrix11 RB = L;
    Sinks sinks;
    rt::sky::AddupWork wk;
    rt::sky::ADDUP(q, wk, sinks.report, 0.1, L, Matrix11{}, RB, 1);

    const int elements = N * (N + 1) / 2;
    ASSERT_EQ(sinks.console.lines.size(), static_cast<std::size_t>(elements));
    EXPECT_EQ(sinks.console.lines[0], " CONVERGENCE PROBLEM IN ADDUP!");
    ASSERT_EQ(sinks.out.lines.size(), static_cast<std::size_t>(2 * elements));
    EXPECT_EQ(sinks.out.lines[0], " CONVERGENCE PROBLEM IN ADDUP!");
    // (2X, 3I5, 1P, 4E16.8): pass counter 5 (two passes, the ratio is
    // stable), element (1, 1), then the sum, the previous and the newest
    // term and the divisor 1 - 2.25.
    const std::string& detail = sinks.out.lines[1];
    ASSERT_EQ(detail.size(), 2u + 15u + 64u);
    EXPECT_EQ(detail.substr(0, 17), "      5    1    1");
    const double first = L(1, 1);
    const double expected[4] = {3.25 * first, 2.25 * first, 2.25 * 2.25 * first, 1.0 - 2.25};
    for (int f = 0; f < 4; ++f) {
        const std::string field = detail.substr(17 + 16 * static_cast<std::size_t>(f), 16);
        EXPECT_EQ(field.substr(field.size() - 4, 1), "E") << field;
        EXPECT_NEAR(std::stod(field), expected[f], 1e-7 * std::fabs(expected[f])) << field;
    }
    EXPECT_EQ(sinks.out.lines[3].substr(0, 17), "      5    1    2");
    // Summed without the tail: the terms found so far, plus the block.
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) ASSERT_TRUE(std::isfinite(RB(i, j)));
}

// ---------------------------------------------------------------------------

// The slab above a level: layers added exactly, with reciprocity (the
// upward transmission is the transpose of the downward one).
Slab slab_of(const Quadrature& q, const Cosines& w, double scale) {
    const auto a = isotropic_layer(0.4, 0.95, q);
    const auto b = isotropic_layer(1.1, 0.9, q);
    Slab s = combine(homogeneous(scaled(a.S, scale), scaled(a.T, scale), 0.4, q.XMU),
                     homogeneous(scaled(b.S, scale), scaled(b.T, scale), 1.1, q.XMU), w);
    s.Tb = transpose(s.T);
    return s;
}

struct AdddnCase {
    const char* name;
    int M;
    double slab_scale, block_scale;
};

std::ostream& operator<<(std::ostream& o, const AdddnCase& c) { return o << c.name; }

class AdddnAgainstInverse : public ::testing::TestWithParam<AdddnCase> {};

TEST_P(AdddnAgainstInverse, MatchesTheMultipleReflectionSolution) {
    const AdddnCase c = GetParam();
    const Quadrature q = standard_quadrature();
    const Cosines& w = rt::sky::product_weights(q, c.M);
    const double TAUC = 1.5, TAU = 0.8;
    const Slab slab = slab_of(q, w, c.slab_scale);
    const auto layer = isotropic_layer(TAU, 0.97, q);
    const Matrix11 S = scaled(layer.S, c.block_scale), T = scaled(layer.T, c.block_scale);
    const Slab exact = combine(slab, homogeneous(S, T, TAU, q.XMU), w);

    Matrix11 R = slab.R, X2 = slab.Rb, X1 = slab.T;
    rt::sky::AdddnWork wk;
    rt::sky::ADDDN(q, wk, TAUC, R, X2, X1, TAU, S, T, c.M);
    EXPECT_LT(relative_difference(R, exact.R), 1e-4) << c.name;
    EXPECT_LT(relative_difference(X2, exact.Rb), 1e-4) << c.name;
    EXPECT_LT(relative_difference(X1, exact.T), 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terms, AdddnAgainstInverse,
    ::testing::Values(AdddnCase{"term 1", 1, 1.0, 1.0}, AdddnCase{"term 2 of mixed signs", 2, 0.5, -0.8},
                      // A term whose matrices are negative everywhere still reflects.
                      AdddnCase{"term 2 negative everywhere", 2, -0.5, -0.8},
                      AdddnCase{"block without reflection", 1, 1.0, 0.0},
                      AdddnCase{"slab without reflection", 1, 0.0, 1.0}));

TEST(Adddn, SeriesThatNeverSettlesEndsWithTermsOfItsOwnKind) {
    // Lambert slab and block: every bounce scales each term by the same
    // factor, so the geometric tail is exact however the series ends. The
    // ratio test is disabled to make it run all its rounds.
    Quadrature q = standard_quadrature();
    q.SCRIT = -1.0;
    const Cosines& w = q.HWTOMU;
    Slab slab;
    slab.R = lambert(0.5, q.XMU);
    slab.Rb = lambert(0.6, q.XMU);
    slab.T = lambert(0.3, q.XMU);
    slab.Tb = transpose(slab.T);
    for (int k = 1; k <= N; ++k) slab.E(k) = std::exp(-1.0 / q.XMU(k));
    const Matrix11 S = lambert(0.7, q.XMU), T = lambert(0.2, q.XMU);
    const Slab exact = combine(slab, homogeneous(S, T, 0.5, q.XMU), w);

    Matrix11 R = slab.R, X2 = slab.Rb, X1 = slab.T;
    rt::sky::AdddnWork wk;
    rt::sky::ADDDN(q, wk, 1.0, R, X2, X1, 0.5, S, T, 1);
    EXPECT_LT(relative_difference(R, exact.R), 1e-12);
    EXPECT_LT(relative_difference(X2, exact.Rb), 1e-12);
    EXPECT_LT(relative_difference(X1, exact.T), 1e-12);
}

TEST(Adddn, DivergentTailStaysFiniteAndPositive) {
    // Lambert surfaces of reflectivity 2 facing each other: ratio 4 per
    // bounce, no convergent tail.
    const Quadrature q = standard_quadrature();
    const Matrix11 L = lambert(2.0, q.XMU);
    Matrix11 R = L, X2 = L, X1 = lambert(0.1, q.XMU);
    rt::sky::AdddnWork wk;
    rt::sky::ADDDN(q, wk, 0.5, R, X2, X1, 0.5, L, lambert(0.1, q.XMU), 1);
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            ASSERT_TRUE(std::isfinite(R(i, j)) && std::isfinite(X2(i, j)) && std::isfinite(X1(i, j)));
            EXPECT_GT(R(i, j), L(i, j));
            EXPECT_GT(X2(i, j), 0.0);
            EXPECT_GT(X1(i, j), 0.0);
        }
}

}  // namespace
