// Lorenz-Mie solution of one sphere: MIEHISS and MIEHISS_271 against an
// independent evaluation and against what the physics guarantees.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "particles/angle_quadrature.hpp"
#include "particles/miehiss.hpp"
#include "particles/miehiss_271.hpp"
#include "particles/reference_mie.hpp"

namespace rt::particles {
namespace {

struct Sphere {
    double X, RFR, RFI;
    const char* what;
};

std::ostream& operator<<(std::ostream& os, const Sphere& s) {
    return os << s.what << " (X = " << s.X << ", m = " << s.RFR << " - " << s.RFI << "i)";
}

// Small and moderate spheres, absorbing and not, an index below 1, and the
// large spheres where a premature end of the series or a downward recurrence
// started too low used to give wrong results.
const Sphere spheres[] = {
    {0.5, 1.33, 0.0, "small water droplet"},
    {1.0, 1.5, 0.1, "small absorbing sphere"},
    {5.213, 1.55, 0.0, "latex sphere"},
    {10.0, 1.33, 0.0, "water droplet"},
    {30.0, 1.6, 0.5, "strongly absorbing sphere"},
    {20.0, 1.2, 5.0, "metallic sphere"},
    {50.0, 0.8, 0.0, "index below 1"},
    {100.0, 1.33, 1e-3, "weakly absorbing droplet"},
    {236.238, 1.33, 0.0, "droplet next to a narrow resonance"},
    {1474.022951, 1.05, 0.0, "soft sphere with an accidentally small term"},
    {1500.0, 2.5, 1e-4, "large weakly absorbing sphere of high index"},
};

struct MieRun {
    PhaseTable S11{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    text::StringSink report;
    std::unique_ptr<MiehissWork> work = std::make_unique<MiehissWork>();

    explicit MieRun(const Sphere& s) { MIEHISS(s.X, s.RFR, s.RFI, S11, QEXT, QSCA, QABS, ALBEDO, *work, report); }
};

class SingleSphere : public ::testing::TestWithParam<Sphere> {};

TEST_P(SingleSphere, AgreesWithIndependentEvaluation) {
    const Sphere s = GetParam();
    const MieRun run(s);
    const auto ref = testing::reference_mie(s.X, s.RFR, s.RFI, testing::nominal_grid());
    EXPECT_NEAR(run.QEXT, ref.QEXT, 5e-6 * ref.QEXT);
    EXPECT_NEAR(run.QSCA, ref.QSCA, 5e-6 * ref.QSCA);
    for (int i = 1; i <= NANG; ++i) {
        const double expected = ref.S11[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(run.S11(i), expected, 5e-6 * expected) << "angle index " << i;
    }
    EXPECT_TRUE(run.report.lines.empty());
}

TEST_P(SingleSphere, EfficienciesAreConsistent) {
    const Sphere s = GetParam();
    const MieRun run(s);
    EXPECT_EQ(run.QABS, run.QEXT - run.QSCA);
    EXPECT_EQ(run.ALBEDO, run.QSCA / run.QEXT);
    if (s.RFI == 0.0) {
        // No absorption: all extinction is scattering.
        EXPECT_NEAR(run.QABS, 0.0, 1e-12 * run.QEXT);
        EXPECT_NEAR(run.ALBEDO, 1.0, 1e-12);
    } else {
        EXPECT_GT(run.QABS, 0.0);
        EXPECT_LT(run.ALBEDO, 1.0);
    }
}

TEST_P(SingleSphere, ForwardScatteringTheorem) {
    // S1(0) = S2(0), and Re S1(0) = X^2 QEXT / 4 (optical theorem), for both routines.
    const Sphere s = GetParam();
    const MieRun run(s);
    const MieSeriesWork& w = run.work->series;
    EXPECT_EQ(w.rows.S1R[0], w.rows.S2R[0]);
    EXPECT_EQ(w.rows.S1I[0], w.rows.S2I[0]);
    EXPECT_NEAR(w.rows.S1R[0], s.X * s.X * run.QEXT / 4.0, 1e-11 * s.X * s.X * run.QEXT);
    EXPECT_NEAR(run.S11(1), w.rows.S1R[0] * w.rows.S1R[0] + w.rows.S1I[0] * w.rows.S1I[0], 1e-12 * run.S11(1));
    // With m = RFR - i RFI the amplitudes are the complex conjugates of those
    // in Bohren & Huffman's convention m = n + ik.
    const auto ref = testing::reference_mie(s.X, s.RFR, s.RFI, {});
    EXPECT_NEAR(w.rows.S1I[0], -ref.S1_forward.imag(), 5e-6 * std::abs(ref.S1_forward));

    auto work271 = std::make_unique<Miehiss271Work>();
    PhaseTable P{}, POL{}, P33{}, P34{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    text::StringSink console;
    MIEHISS_271(s.X, s.RFR, s.RFI, P, QEXT, QSCA, QABS, ALBEDO, POL, P33, P34, *work271, console);
    const MieSeriesWork& w271 = work271->series;
    EXPECT_EQ(w271.rows.S1R[0], w271.rows.S2R[0]);
    EXPECT_EQ(w271.rows.S1I[0], w271.rows.S2I[0]);
    EXPECT_NEAR(w271.rows.S1R[0], s.X * s.X * QEXT / 4.0, 1e-11 * s.X * s.X * QEXT);
}

TEST_P(SingleSphere, NormalisedPhaseFunctionAndPolarisation) {
    const Sphere s = GetParam();
    const MieRun run(s);
    auto work = std::make_unique<Miehiss271Work>();
    PhaseTable P{}, POL{}, P33{}, P34{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    text::StringSink console;
    MIEHISS_271(s.X, s.RFR, s.RFI, P, QEXT, QSCA, QABS, ALBEDO, POL, P33, P34, *work, console);
    EXPECT_TRUE(console.lines.empty());
    // The same series as MIEHISS.
    EXPECT_EQ(QEXT, run.QEXT);
    EXPECT_EQ(QSCA, run.QSCA);
    EXPECT_EQ(QABS, QEXT - QSCA);
    EXPECT_EQ(ALBEDO, run.ALBEDO);
    for (int i = 1; i <= NANG; ++i) {
        EXPECT_NEAR(P(i), 4.0 * run.S11(i) / (s.X * s.X * QSCA), 1e-12 * P(i)) << "angle index " << i;
        // A single sphere is a pure scatterer: POL^2 + P33^2 + P34^2 = 1.
        EXPECT_NEAR(POL(i) * POL(i) + P33(i) * P33(i) + P34(i) * P34(i), 1.0, 1e-9) << "angle index " << i;
    }
    // Forward and backward scattering do not polarise.
    EXPECT_NEAR(POL(1), 0.0, 1e-12);
    EXPECT_NEAR(POL(NANG), 0.0, 1e-9);
    EXPECT_NEAR(P33(1), 1.0, 1e-12);
    EXPECT_NEAR(P34(1), 0.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Spheres, SingleSphere, ::testing::ValuesIn(spheres));

TEST(MieHiss271, PhaseFunctionHasUnitMean) {
    // Half-integral of P sin(theta) over the grid, for spheres whose angular
    // structure the 1-degree steps beyond 10 degrees resolve.
    const Sphere cases[] = {{0.3, 1.5, 0.0, ""}, {2.0, 1.33, 0.0, ""}, {5.0, 1.5, 0.01, ""}, {8.0, 1.6, 0.2, ""}};
    auto work = std::make_unique<Miehiss271Work>();
    for (const Sphere& s : cases) {
        PhaseTable P{}, POL{}, P33{}, P34{};
        double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
        text::StringSink console;
        MIEHISS_271(s.X, s.RFR, s.RFI, P, QEXT, QSCA, QABS, ALBEDO, POL, P33, P34, *work, console);
        EXPECT_NEAR(testing::half_integral_sin(P), 1.0, 1e-5) << s;
    }
}

TEST(MieHiss, RayleighLimit) {
    // x -> 0: QSCA = (8/3) x^4 |K|^2 and QABS = 4 x Im K with K = (m^2 - 1)/(m^2 + 2)
    // (m = n + ik), to relative order x^2.
    const double x = 1e-2;
    const std::complex<double> m(1.5, 0.05);
    const std::complex<double> K = (m * m - 1.0) / (m * m + 2.0);
    const MieRun run({x, 1.5, 0.05, ""});
    EXPECT_NEAR(run.QSCA, 8.0 / 3.0 * std::pow(x, 4) * std::norm(K), 1e-3 * run.QSCA);
    EXPECT_NEAR(run.QABS, 4.0 * x * K.imag(), 1e-3 * run.QABS);
    // Rayleigh angular pattern: S11(90 deg) / S11(0) = 1/2.
    EXPECT_NEAR(run.S11(181) / run.S11(1), 0.5, 1e-3);
}

TEST(MieTermCounts, DocumentedCounts) {
    // |m x| = 13.3: NMX = NSTOP = 63, NSTART = trunc(7.5 + 63 + 50) = 120.
    const MieTermCounts c = mie_term_counts(10.0, 1.33, 0.0);
    EXPECT_EQ(c.NMX, 63);
    EXPECT_EQ(c.NSTOP, 63);
    EXPECT_EQ(c.NSTART, 120);
    // Index below 1: trunc(80 + 50) = 130, raised by (1 - 0.8) 100 to 150.
    const MieTermCounts low = mie_term_counts(100.0, 0.8, 0.0);
    EXPECT_EQ(low.NMX, 150);
    EXPECT_EQ(low.NSTOP, 150);
    // Large spheres: NSTOP capped at 2100.
    const MieTermCounts big = mie_term_counts(3000.0, 1.33, 0.0);
    EXPECT_EQ(big.NMX, 4040);
    EXPECT_EQ(big.NSTOP, 2100);
}

TEST(MieTermCounts, RecurrenceStartsAboveTheSeries) {
    // Weakly absorbing large spheres: NSTOP is capped, but the downward
    // recurrence must still start above |m x| (here 3750).
    const MieTermCounts c = mie_term_counts(1500.0, 2.5, 1e-4);
    EXPECT_EQ(c.NMX, 3800);
    EXPECT_EQ(c.NSTOP, 2100);
    EXPECT_EQ(c.NSTART, 4975);
    for (const Sphere& s : spheres) {
        const MieTermCounts k = mie_term_counts(s.X, s.RFR, s.RFI);
        EXPECT_GT(k.NSTART, std::hypot(s.RFR * s.X, s.RFI * s.X) + 50.0) << s;
    }
}

TEST(MieTermCounts, SeriesRunsAtLeastWiscombeTerms) {
    // Past x + 4.05 x^(1/3) + 2 terms the series may end; not before.
    for (const Sphere& s : spheres) {
        MieRun run(s);
        EXPECT_GE(run.work->series.NLAST, s.X + 4.05 * std::cbrt(s.X) + 2.0) << s;
        EXPECT_TRUE(run.work->series.converged) << s;
    }
}

TEST(MieHiss, MoreTermsNeeded) {
    // x = 2100 needs about 2154 terms, more than the 2100 available: one line
    // "   FOR X = " + E11.3 of 2100 after 1P ("  2.100E+03") + "  MORE TERMS NEEDED".
    const std::string line = "   FOR X =   2.100E+03  MORE TERMS NEEDED";
    MieRun run({2100.0, 1.33, 0.0, ""});
    ASSERT_EQ(run.report.lines.size(), 1u);
    EXPECT_EQ(run.report.lines[0], line);
    EXPECT_EQ(run.work->series.NLAST, 2100);
    EXPECT_TRUE(std::isfinite(run.QEXT) && std::isfinite(run.S11(1)));

    auto work = std::make_unique<Miehiss271Work>();
    PhaseTable P{}, POL{}, P33{}, P34{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    text::StringSink console;
    MIEHISS_271(2100.0, 1.33, 0.0, P, QEXT, QSCA, QABS, ALBEDO, POL, P33, P34, *work, console);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], line);
}

TEST(MieHiss, NonPositiveRealIndexLeavesOutputsAlone) {
    for (const double RFR : {0.0, -1.33}) {
        PhaseTable S11{};
        S11.fill(7.0);
        double QEXT = 7, QSCA = 7, QABS = 7, ALBEDO = 7;
        auto work = std::make_unique<MiehissWork>();
        text::StringSink out;
        MIEHISS(10.0, RFR, 0.0, S11, QEXT, QSCA, QABS, ALBEDO, *work, out);
        PhaseTable sevens{};
        sevens.fill(7.0);
        EXPECT_EQ(S11, sevens);
        EXPECT_EQ(QEXT, 7);
        EXPECT_EQ(QSCA, 7);
        EXPECT_EQ(QABS, 7);
        EXPECT_EQ(ALBEDO, 7);

        PhaseTable P = sevens, POL = sevens, P33 = sevens, P34 = sevens;
        auto work271 = std::make_unique<Miehiss271Work>();
        MIEHISS_271(10.0, RFR, 0.0, P, QEXT, QSCA, QABS, ALBEDO, POL, P33, P34, *work271, out);
        EXPECT_EQ(P, sevens);
        EXPECT_EQ(POL, sevens);
        EXPECT_EQ(P33, sevens);
        EXPECT_EQ(P34, sevens);
        EXPECT_EQ(QEXT, 7);
        EXPECT_TRUE(out.lines.empty());
    }
}

TEST(MieHiss, RepeatedCallsDoNotCarryState) {
    // A large sphere in between must not change the result for a small one.
    auto work = std::make_unique<MiehissWork>();
    text::StringSink out;
    PhaseTable first{}, again{}, other{};
    double q1 = 0, q2 = 0, q3 = 0, q4 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    MIEHISS(3.0, 1.5, 0.01, first, q1, q2, q3, q4, *work, out);
    MIEHISS(500.0, 1.33, 0.0, other, r1, r2, r3, r4, *work, out);
    MIEHISS(3.0, 1.5, 0.01, again, r1, r2, r3, r4, *work, out);
    EXPECT_EQ(first, again);
    EXPECT_EQ(q1, r1);
    EXPECT_EQ(q2, r2);
}

}  // namespace
}  // namespace rt::particles
