// BETWEEN: the field at an inner level against the multiple-reflection
// problem between the slab above and the atmosphere below, solved with a
// matrix inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "exact_adding.hpp"
#include "base/stop.hpp"
#include "adding/between.hpp"

namespace {

using rt::Matrix11;
using rt::sky::Quadrature;
using namespace skytest;

constexpr int N = rt::NMU;
constexpr double FOUR_PI = 12.56637061436;

struct Sinks {
    rt::text::StringSink out, console;
    rt::sky::ReportSinks report{out, console};
};

Matrix11 per_four_pi_mu(const Matrix11& m, const Quadrature& q) {
    Matrix11 r;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) r(i, j) = m(i, j) / (FOUR_PI * q.XMU(i));
    return r;
}

struct Level {
    Slab above, below;
    double TAUC;
};

// A slab of two layers above the level, one layer over a Lambert ground
// below it, all scaled by `scale` to stand for a later Fourier term.
Level level_of(const Quadrature& q, const Cosines& w, double scale, double ground) {
    const auto a = isotropic_layer(0.3, 0.99, q);
    const auto b = isotropic_layer(0.9, 0.95, q);
    const auto c = isotropic_layer(1.2, 0.98, q);
    Level lv;
    lv.TAUC = 1.2;
    lv.above = combine(homogeneous(scaled(a.S, scale), scaled(a.T, scale), 0.3, q.XMU),
                       homogeneous(scaled(b.S, scale), scaled(b.T, scale), 0.9, q.XMU), w);
    Slab g;
    g.R = lambert(ground * scale, q.XMU);
    lv.below = combine(homogeneous(scaled(c.S, scale), scaled(c.T, scale), 1.2, q.XMU), g, w);
    return lv;
}

struct BetweenCase {
    const char* name;
    int M;
    double scale, ground;
};

std::ostream& operator<<(std::ostream& o, const BetweenCase& c) { return o << c.name; }

class BetweenAgainstInverse : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(BetweenAgainstInverse, MatchesTheFieldBetweenSlabAndAtmosphereBelow) {
    const BetweenCase c = GetParam();
    const Quadrature q = standard_quadrature();
    const Cosines& w = rt::sky::product_weights(q, c.M);
    const Level lv = level_of(q, w, c.scale, c.ground);
    InterfaceField exact;
    combine(lv.above, lv.below, w, &exact);

    Sinks sinks;
    rt::sky::BetweenWork wk;
    Matrix11 D, U;
    rt::sky::BETWEEN(q, wk, sinks.report, 0.0, lv.TAUC, 0.0, 0.0, lv.above.Rb, lv.above.T, lv.below.R, D, U, c.M);
    EXPECT_LT(relative_difference(U, per_four_pi_mu(exact.U, q)), 1e-4) << c.name;
    EXPECT_LT(relative_difference(D, per_four_pi_mu(exact.D, q)), 1e-4) << c.name;
    EXPECT_TRUE(sinks.out.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Terms, BetweenAgainstInverse,
                         ::testing::Values(BetweenCase{"term 1, white ground", 1, 1.0, 1.0},
                                           BetweenCase{"term 1, dark ground", 1, 1.0, 0.1},
                                           BetweenCase{"term 3", 3, 0.4, 1.0},
                                           BetweenCase{"term 2 of negative sign", 2, -0.5, 1.0}));

TEST(Between, NothingBelowLeavesTheSlabTransmissionAlone) {
    const Quadrature q = standard_quadrature();
    const Level lv = level_of(q, q.HWTOMU, 1.0, 1.0);
    Sinks sinks;
    rt::sky::BetweenWork wk;
    Matrix11 D, U;
    U.fill(7.0);
    rt::sky::BETWEEN(q, wk, sinks.report, 0.0, lv.TAUC, 0.0, 0.0, lv.above.Rb, lv.above.T, Matrix11{}, D, U, 1);
    EXPECT_EQ(U, Matrix11{});
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) EXPECT_DOUBLE_EQ(D(i, j), lv.above.T(i, j) / (FOUR_PI * q.XMU(i)));
}

TEST(Between, DivergentSeriesStopsTheRunWithCode12) {
    // Lambert surfaces of reflectivity 1.5 above and below the level: each
    // round trip multiplies the light by 2.25.
    const Quadrature q = standard_quadrature();
    const Matrix11 L = lambert(1.5, q.XMU);
    Sinks sinks;
    rt::sky::BetweenWork wk;
    Matrix11 D, U;
    try {
        rt::sky::BETWEEN(q, wk, sinks.report, 0.0, 0.5, 0.0, 0.0, L, lambert(0.1, q.XMU), L, D, U, 1);
        FAIL() << "no stop";
    } catch (const rt::Stop& s) {
        EXPECT_EQ(s.status(), 12);
        const std::string text = s.what();
        EXPECT_NE(text.find("element (1, 1) after 9 passes"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("\n12")) << "the stop code is the last line: " << text;
    }
    // (/, 10X, 3I5, 3(2X, E13.6)): an empty line, then element (1, 1), the
    // pass counter 9, and the last upward term, the downward and the newest
    // upward term of that element.
    ASSERT_EQ(sinks.out.lines.size(), 2u);
    EXPECT_EQ(sinks.out.lines[0], "");
    const std::string& line = sinks.out.lines[1];
    ASSERT_EQ(line.size(), 10u + 15u + 45u);
    EXPECT_EQ(line.substr(0, 25), "              1    1    9");
    const double up7 = std::pow(2.25, 7) * L(1, 1);
    const double expected[3] = {up7, up7 * 1.5, up7 * 2.25};
    for (int f = 0; f < 3; ++f) {
        const std::string field = line.substr(25 + 15 * static_cast<std::size_t>(f), 15);
        EXPECT_EQ(field.substr(0, 3), "   ") << field;
        EXPECT_EQ(field.substr(3, 2), "0.") << field;
        EXPECT_NEAR(std::stod(field), expected[f], 1e-6 * expected[f]) << field;
    }
    EXPECT_TRUE(sinks.console.lines.empty());
}

}  // namespace
