// INTEGRAL and INTEGRA1: Simpson's rule on the two blocks of the 271-angle
// grid, for functions whose integrals are known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "particles/integral.hpp"
#include "particles/irregular_lobes.hpp"

namespace rt::particles {
namespace {

PhaseTable grid() {
    IrregularAngles g;
    fill_irregular_angles(g);
    return g.THETA;
}

PhaseTable tabulate(const std::function<double(double)>& f) {
    const PhaseTable THETA = grid();
    PhaseTable F{};
    for (int i = 1; i <= NANG; ++i) F(i) = f(THETA(i) * 3.14159265358979323846 / 180.0);
    return F;
}

double henyey_greenstein(double g, double theta) {
    return (1.0 - g * g) / std::pow(1.0 + g * g - 2.0 * g * std::cos(theta), 1.5);
}

struct Known {
    const char* what;
    std::function<double(double)> f;
    double mean;       // half-integral of f sin(theta)
    double asymmetry;  // half-integral of f cos(theta) sin(theta)
    double tolerance;  // Simpson's error on the grid
};

TEST(AngleIntegrals, FunctionsWithKnownIntegrals) {
    const Known cases[] = {
        {"1", [](double) { return 1.0; }, 1.0, 0.0, 1e-8},
        {"cos", [](double t) { return std::cos(t); }, 0.0, 1.0 / 3.0, 1e-8},
        {"cos^2", [](double t) { return std::cos(t) * std::cos(t); }, 1.0 / 3.0, 0.0, 1e-8},
        {"Rayleigh 3/4 (1 + cos^2)", [](double t) { return 0.75 * (1.0 + std::cos(t) * std::cos(t)); }, 1.0, 0.0,
         1e-8},
        {"Legendre P2", [](double t) { return 1.5 * std::cos(t) * std::cos(t) - 0.5; }, 0.0, 0.0, 1e-8},
        {"Henyey-Greenstein g = 0.5", [](double t) { return henyey_greenstein(0.5, t); }, 1.0, 0.5, 1e-6},
        {"Henyey-Greenstein g = -0.3", [](double t) { return henyey_greenstein(-0.3, t); }, 1.0, -0.3, 1e-7},
        {"forward lobe exp(-theta/0.1)", [](double t) { return std::exp(-t / 0.1); },
         // integral of exp(-t/a) sin t over 0..pi, halved: a^2 (1 + exp(-pi/a)) / (2 (1 + a^2))
         0.01 * (1.0 + std::exp(-3.14159265358979323846 / 0.1)) / (2.0 * 1.01), 0.0, 1e-7},
    };
    const PhaseTable THETA = grid();
    for (const Known& c : cases) {
        const PhaseTable F = tabulate(c.f);
        EXPECT_NEAR(INTEGRAL(F, THETA), c.mean, c.tolerance) << c.what;
        if (std::string(c.what).rfind("forward", 0) != 0) {
            EXPECT_NEAR(INTEGRA1(F, THETA), c.asymmetry, c.tolerance) << c.what;
        }
    }
}

TEST(AngleIntegrals, TenDegreeEntryClosesOneBlockAndOpensTheOther) {
    // A single non-zero entry shows each entry's Simpson weight: entry 101
    // (10 deg) has weight 1 in both blocks, 102 (11 deg) weight 4 and 103
    // weight 2 in the second, 100 (9.9 deg) weight 4 and 99 weight 2 in the
    // first.
    const PhaseTable THETA = grid();
    const double h1 = 0.0005817764173314426, h2 = 0.005817764173314426;
    const double deg = 0.017453292519943278;
    struct Spike {
        int i;
        double expected;
    };
    const Spike spikes[] = {
        {101, 0.5 * (h1 + h2) * std::sin(10.0 * deg)},
        {102, 0.5 * 4.0 * h2 * std::sin(11.0 * deg)},
        {103, 0.5 * 2.0 * h2 * std::sin(12.0 * deg)},
        {100, 0.5 * 4.0 * h1 * std::sin(9.9 * deg)},
        {99, 0.5 * 2.0 * h1 * std::sin(9.8 * deg)},
        {2, 0.5 * 4.0 * h1 * std::sin(0.1 * deg)},
        {271, 0.0},  // sin(180 deg) vanishes
    };
    for (const Spike& s : spikes) {
        PhaseTable F{};
        F(s.i) = 1.0;
        EXPECT_NEAR(INTEGRAL(F, THETA), s.expected, 1e-15) << "entry " << s.i;
        EXPECT_NEAR(INTEGRA1(F, THETA), s.expected * std::cos(THETA(s.i) * deg), 1e-15) << "entry " << s.i;
    }
}

}  // namespace
}  // namespace rt::particles
