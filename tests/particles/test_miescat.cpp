// Lorenz-Mie optics over a size distribution: MIESCAT, its radius points,
// its report in SINGLE.OUT and its angle checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "particles/analytic_distribution.hpp"
#include "particles/angle_quadrature.hpp"
#include "particles/miehiss.hpp"
#include "particles/miescat.hpp"
#include "particles/reference_mie.hpp"
#include "phase/phase_functions.hpp"
#include "base/stop.hpp"

namespace rt::particles {
namespace {

const double PI = 3.14159265358979;

struct MiescatRun {
    PopulationOptics out;
    text::StringSink single_out, console;
    std::unique_ptr<MiescatWork> work = std::make_unique<MiescatWork>();

    MiescatRun(double A, double B, double AMU1, double AMU2, double WAVL, int N) {
        MIESCAT(A, B, AMU1, AMU2, WAVL, N, out, *work, single_out, console);
    }
    const std::string& line(std::size_t i) const { return single_out.lines.at(i); }
};

// One row of the radius table, (1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4),
// split at its field boundaries.
struct RadiusRow {
    double r, x, QEXT, QSCA, QABS, ALBEDO, XNR, TEMP, EXT, SCA, XINT;
};

RadiusRow parse_row(const std::string& s) {
    const int widths[] = {11, 11, 12, 12, 12, 9, 11, 11, 11, 11, 12};
    double v[11];
    std::size_t at = 0;
    for (int f = 0; f < 11; ++f) {
        v[f] = std::stod(s.substr(at, static_cast<std::size_t>(widths[f])));
        at += static_cast<std::size_t>(widths[f]);
    }
    EXPECT_EQ(s.size(), at) << s;
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
}

// Line positions of the report of an N-point run, counted from the layouts:
// 3 header lines, 4 empty ones from (/, /, /), the column header, N rows,
// four total lines each followed by 2 empty ones, 4 empty, the angle header,
// 271 rows, 4 empty, the G line with 2 empty ones, the GTEST line.
struct ReportLines {
    explicit ReportLines(int N)
        : first_row(8),
          totals(8 + static_cast<std::size_t>(N)),
          angle_header(totals + 12 + 4),
          first_angle(angle_header + 1),
          g_line(first_angle + 271 + 4),
          gtest_line(g_line + 3) {}
    std::size_t first_row, totals, angle_header, first_angle, g_line, gtest_line;
};

TEST(MieScat, ReportFollowsItsLayouts) {
    const int N = 6;
    const MiescatRun run(0.25, 0.1, 1.5, 0.01, 0.5, N);
    const ReportLines at(N);
    ASSERT_EQ(run.single_out.lines.size(), at.gtest_line + 1);

    // Run header: G13.6 writes 0.5 as F9.6 and four blanks, 1.5 as F9.5 and
    // four blanks, and 0.01 (below 0.1) as E13.6.
    EXPECT_EQ(run.line(0), " Mie scattering run for: ");
    EXPECT_EQ(run.line(1), " LAMBDA =  0.500000      A =  0.250000      B =  0.100000    ");
    EXPECT_EQ(run.line(2), " AMU1 =   1.50000      AMU2 =  0.100000E-01");
    for (std::size_t i = 3; i < 7; ++i) EXPECT_EQ(run.line(i), "");
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    EXPECT_EQ(run.line(7), blanks(5) + "R" + blanks(10) + "X" + blanks(8) + "QEXT" + blanks(8) + "QSCA" + blanks(8) +
                               "QABS" + blanks(8) + "ALBEDO" + blanks(4) + "XNR" + blanks(7) + "TEMP" + blanks(8) +
                               "EXT" + blanks(8) + "SCA" + blanks(8) + "XINT");

    // The rows agree with themselves to their printed digits.
    const double k = 6.28318530717958 / 0.5;
    double previous_r = 0.0, previous_xint = 0.0;
    for (int j = 0; j < N; ++j) {
        const RadiusRow row = parse_row(run.line(at.first_row + static_cast<std::size_t>(j)));
        EXPECT_GT(row.r, previous_r);
        EXPECT_NEAR(row.r, run.work->R(j + 1), 5e-4 * row.r);
        EXPECT_NEAR(row.x, row.r * k, 1e-3 * row.x);
        EXPECT_NEAR(row.QABS, row.QEXT - row.QSCA, 2e-5 * row.QEXT);
        EXPECT_NEAR(row.ALBEDO, row.QSCA / row.QEXT, 1e-5);
        EXPECT_NEAR(row.TEMP, PI * row.r * row.r * row.XNR, 2e-3 * row.TEMP);
        EXPECT_NEAR(row.EXT, row.TEMP * row.QEXT, 1e-3 * row.EXT);
        EXPECT_NEAR(row.SCA, row.TEMP * row.QSCA, 1e-3 * row.SCA);
        EXPECT_GT(row.XINT, previous_xint);
        previous_r = row.r;
        previous_xint = row.XINT;
    }

    // ('1', 58X, 'N(R) =', E13.6, /, /) and the cross-sections and albedo.
    const std::string& ntot = run.line(at.totals);
    EXPECT_EQ(ntot.substr(0, 65), "1" + std::string(58, ' ') + "N(R) =");
    EXPECT_EQ(ntot.size(), 78u);
    const double NTOT = std::stod(ntot.substr(65));
    EXPECT_NEAR(previous_xint, run.out.KEXT * NTOT, 1e-4 * previous_xint);
    const std::string& ksca = run.line(at.totals + 3);
    EXPECT_EQ(ksca.substr(0, 65), std::string(57, ' ') + "K(SCA) =");
    EXPECT_NEAR(std::stod(ksca.substr(65)), run.out.KSCA, 1e-6 * run.out.KSCA);
    const std::string& kext = run.line(at.totals + 6);
    EXPECT_EQ(kext.substr(0, 65), std::string(57, ' ') + "K(EXT) =");
    EXPECT_NEAR(std::stod(kext.substr(65)), run.out.KEXT, 1e-6 * run.out.KEXT);
    const std::string& w = run.line(at.totals + 9);
    EXPECT_EQ(w.substr(0, 65), std::string(62, ' ') + "W =");
    EXPECT_NEAR(std::stod(w.substr(65)), run.out.W, 1e-6);
    for (std::size_t i : {1, 2, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(run.line(at.totals + i), "");

    // Angle table: (3X, 'THETA', 9X, 'P', 10X, 'LOG P'), then (2X, F6.2, 1P, 2E13.3).
    EXPECT_EQ(run.line(at.angle_header),
              std::string(3, ' ') + "THETA" + std::string(9, ' ') + "P" + std::string(10, ' ') + "LOG P");
    EXPECT_EQ(run.line(at.first_angle).substr(0, 8), "    0.00");
    EXPECT_EQ(run.line(at.first_angle + 1).substr(0, 8), "    0.10");
    EXPECT_EQ(run.line(at.first_angle + 100).substr(0, 8), "   10.00");
    EXPECT_EQ(run.line(at.first_angle + 101).substr(0, 8), "   11.00");
    EXPECT_EQ(run.line(at.first_angle + 270).substr(0, 8), "  180.00");
    for (int i = 1; i <= NANG; ++i) {
        const std::string& row = run.line(at.first_angle + static_cast<std::size_t>(i - 1));
        ASSERT_EQ(row.size(), 34u) << row;
        const double p = std::stod(row.substr(8, 13));
        EXPECT_NEAR(p, run.out.P(i), 5e-4 * run.out.P(i)) << row;
        EXPECT_NEAR(std::stod(row.substr(21, 13)), std::log10(run.out.P(i)), 5e-4) << row;
    }
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(run.line(at.g_line - i), "");

    // (62X, 'G =', E13.6, /, /) and (58X, 'GTEST =', E13.6).
    EXPECT_EQ(run.line(at.g_line).substr(0, 65), std::string(62, ' ') + "G =");
    EXPECT_NEAR(std::stod(run.line(at.g_line).substr(65)), run.out.GASYM, 1e-6);
    EXPECT_EQ(run.line(at.g_line + 1), "");
    EXPECT_EQ(run.line(at.g_line + 2), "");
    EXPECT_EQ(run.line(at.gtest_line).substr(0, 65), std::string(58, ' ') + "GTEST =");
    double GASYM = 0, GTEST = 0;
    simpson_checks(run.out.P, GASYM, GTEST);
    EXPECT_NEAR(std::stod(run.line(at.gtest_line).substr(65)), GTEST, 1e-6);

    // The limits of the integration go to the console.
    ASSERT_EQ(run.console.lines.size(), 1u);
    EXPECT_EQ(run.console.lines[0].substr(0, 29), " INTEGRATION LIMITS:  RMIN = ");
}

TEST(MieScat, ConservativeSpheresAlbedoOne) {
    // Without absorption all extinction is scattering; the W line then reads
    // E13.6 of 1: " 0.100000E+01".
    const MiescatRun run(0.5, 0.05, 1.33, 0.0, 0.55, 16);
    EXPECT_NEAR(run.out.W, 1.0, 1e-12);
    EXPECT_NEAR(run.out.KABSC, 0.0, 1e-12 * run.out.KEXT);
    const ReportLines at(16);
    EXPECT_EQ(run.line(at.totals + 9), std::string(62, ' ') + "W = 0.100000E+01");
}

TEST(MieScat, AgreesWithIndependentIntegration) {
    // The distribution integrated with the independent Lorenz-Mie evaluation
    // by a fine midpoint rule over the same radius range.
    const double A = 0.2, B = 0.1, AMU1 = 1.5, AMU2 = 0.01, WAVL = 0.6;
    const double k = 6.28318530717958 / WAVL;
    const MiescatRun run(A, B, AMU1, AMU2, WAVL, 100);

    text::StringSink console;
    double XMIN = 0, XMAX = 0, XMODE = 0;
    SIZPARMH(A, B, WAVL, XMIN, XMAX, XMODE, console);
    std::vector<double> angles;
    for (int i = 1; i <= NANG; i += 10) angles.push_back(i <= 101 ? 0.1 * (i - 1) : i - 91.0);
    const int steps = 1000;
    const double r1 = XMIN / k, h = (XMAX - XMIN) / k / steps;
    double ntot = 0, sext = 0, ssca = 0;
    std::vector<double> p(angles.size(), 0.0);
    for (int j = 0; j < steps; ++j) {
        const double r = r1 + (j + 0.5) * h;
        const double n = SIZDIS(r, A, B);
        const auto ref = testing::reference_mie(r * k, AMU1, AMU2, angles);
        ntot += n;
        sext += n * PI * r * r * ref.QEXT;
        ssca += n * PI * r * r * ref.QSCA;
        for (std::size_t a = 0; a < angles.size(); ++a) p[a] += n * ref.S11[a];
    }
    EXPECT_NEAR(run.out.KEXT, sext / ntot, 1e-3 * run.out.KEXT);
    EXPECT_NEAR(run.out.KSCA, ssca / ntot, 1e-3 * run.out.KSCA);
    EXPECT_NEAR(run.out.KABSC, (sext - ssca) / ntot, 1e-3 * run.out.KABSC);
    EXPECT_EQ(run.out.KABSC, run.out.KEXT - run.out.KSCA);
    EXPECT_EQ(run.out.W, run.out.KSCA / run.out.KEXT);
    for (std::size_t a = 0; a < angles.size(); ++a) {
        const double expected = 4.0 * PI * p[a] / (k * k * ssca);
        EXPECT_NEAR(run.out.P(static_cast<int>(10 * a + 1)), expected, 2e-3 * expected) << angles[a] << " deg";
    }
    // Unit mean over the sphere, and forward scattering.
    EXPECT_NEAR(testing::half_integral_sin(run.out.P), 1.0, 1e-4);
    EXPECT_GT(run.out.GASYM, 0.3);
    EXPECT_LT(run.out.GASYM, 1.0);
}

TEST(MieScat, NarrowDistributionFollowsSingleSphere) {
    // B = 1e-6: radii within about 0.4 % of A, so P is the single sphere's S11
    // scaled to unit mean, 4 S11 / (x^2 QSCA), up to a spread of order 300 B.
    const double A = 0.3, B = 1e-6, WAVL = 0.5;
    const double x = A * 6.28318530717958 / WAVL;
    const MiescatRun run(A, B, 1.5, 0.001, WAVL, 40);
    auto mie = std::make_unique<MiehissWork>();
    text::StringSink out;
    PhaseTable S11{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    MIEHISS(x, 1.5, 0.001, S11, QEXT, QSCA, QABS, ALBEDO, *mie, out);
    for (int i = 1; i <= NANG; ++i) {
        const double single = 4.0 * S11(i) / (x * x * QSCA);
        EXPECT_NEAR(run.out.P(i), single, 1e-3 * single) << "angle index " << i;
    }
    EXPECT_NEAR(run.out.KEXT, PI * A * A * QEXT, 1e-4 * run.out.KEXT);
    EXPECT_NEAR(run.out.W, ALBEDO, 1e-4);
    // The printed checks are the moments of that phase function over the
    // whole sphere: its mean 1, and its asymmetry parameter by an
    // independent rule (the trapezoid rule in cos(theta) on the grid).
    double GASYM = 0, GTEST = 0;
    simpson_checks(run.out.P, GASYM, GTEST);
    EXPECT_NEAR(GTEST, 1.0, 1e-4);
    double g = 0.0;
    for (int i = 1; i < NANG; ++i) {
        const double c0 = std::cos(testing::grid_angle(i)), c1 = std::cos(testing::grid_angle(i + 1));
        g += 0.25 * (c0 - c1) * (c0 * run.out.P(i) + c1 * run.out.P(i + 1));
    }
    EXPECT_NEAR(GASYM, g, 1e-3);
    EXPECT_EQ(run.out.GASYM, GASYM);
}

// The printed checks cover the whole angle range: for phase functions
// whose moments are known in closed form, GTEST is their mean 1 and G their
// asymmetry parameter (Henyey-Greenstein: g), to the Simpson rule's
// accuracy. Without the strip from 10 to 11 degrees G was 3 % low for
// g = 0.7 and GTEST 0.99783 for P = 1.
TEST(MieScat, PrintedChecksAreTheMomentsOfThePhaseFunction) {
    struct Case {
        const char* what;
        PhaseTable P;
        double asymmetry, tolerance;
    };
    PhaseTable uniform{};
    uniform.fill(1.0);
    for (const Case& c : {Case{"uniform", uniform, 0.0, 1e-9}, Case{"HG 0.5", testing::henyey_greenstein_table(0.5), 0.5, 1e-5},
                          Case{"HG 0.7", testing::henyey_greenstein_table(0.7), 0.7, 1e-5},
                          Case{"HG 0.85", testing::henyey_greenstein_table(0.85), 0.85, 1e-4}}) {
        double GASYM = 0, GTEST = 0;
        simpson_checks(c.P, GASYM, GTEST);
        EXPECT_NEAR(GTEST, 1.0, c.tolerance) << c.what;
        EXPECT_NEAR(GASYM, c.asymmetry, c.tolerance) << c.what;
    }
}

TEST(MieScat, EvenAndOddPointCounts) {
    const double r1 = 0.1, r2 = 2.0, r3 = 0.6;
    auto work = std::make_unique<MiescatWork>();
    for (const int N : {1, 2, 7, 8, 64, 65, 512}) {
        mie_radius_points(r1, r2, r3, N, *work);
        int below = 0;
        double wsum = 0;
        for (int j = 1; j <= N; ++j) {
            EXPECT_GT(work->R(j), r1);
            EXPECT_LE(work->R(j), r2 * (1 + 1e-15));
            if (j > 1) {
                EXPECT_GT(work->R(j), work->R(j - 1)) << "N = " << N;
            }
            if (work->R(j) < r3) ++below;
            wsum += work->W(j);
        }
        if (N % 2 == 0) {
            // Half of each Gauss set, each half carrying half of its interval's length.
            EXPECT_EQ(below, N / 2) << "N = " << N;
            EXPECT_NEAR(wsum, r2 - r1, 1e-12) << "N = " << N;
        } else {
            // Set B adds its midpoint r2 with its full weight.
            EXPECT_EQ(below, (N - 1) / 2) << "N = " << N;
            EXPECT_NEAR(work->R(N), r2, 1e-14) << "N = " << N;
            EXPECT_EQ(work->W(N), work->WB((N + 1) / 2)) << "N = " << N;
        }
    }
    // One point: the midpoint of set B's interval [r3, 2 r2 - r3], weighted by its length.
    mie_radius_points(r1, r2, r3, 1, *work);
    EXPECT_NEAR(work->W(1), 2.0 * (r2 - r3), 1e-14);
}

TEST(MieScat, RunsOverEvenAndOddPoints) {
    for (const int N : {7, 8}) {
        const MiescatRun run(0.5, 0.1, 1.45, 0.001, 0.5, N);
        const ReportLines at(N);
        ASSERT_EQ(run.single_out.lines.size(), at.gtest_line + 1) << "N = " << N;
        EXPECT_EQ(run.line(at.totals).substr(0, 1), "1");
        if (N % 2 == 1) {
            // The last point is the upper limit printed on the console.
            const double RMAX = std::stod(run.console.lines.at(0).substr(50, 13));
            EXPECT_NEAR(run.work->R(N), RMAX, 1e-5 * RMAX);
        }
        EXPECT_NEAR(testing::half_integral_sin(run.out.P), 1.0, 1e-3) << "N = " << N;
    }
}

TEST(MieScat, StopsOnPointCountsOutsideTheGaussArrays) {
    for (const int N : {0, -5, 513}) {
        text::StringSink single_out, console;
        auto work = std::make_unique<MiescatWork>();
        PopulationOptics out;
        try {
            MIESCAT(0.5, 0.1, 1.5, 0.0, 0.5, N, out, *work, single_out, console);
            ADD_FAILURE() << "no stop for NMIEPTS = " << N;
        } catch (const Stop& s) {
            EXPECT_EQ(s.status(), 1);
            EXPECT_NE(std::string(s.what()).find("NMIEPTS = " + std::to_string(N)), std::string::npos) << s.what();
        }
        EXPECT_TRUE(single_out.lines.empty());
        EXPECT_TRUE(console.lines.empty());
    }
}

TEST(MieScat, TabulatedDistributionMustBeGiven) {
    text::StringSink single_out, console;
    auto work = std::make_unique<MiescatWork>();
    PopulationOptics out;
    EXPECT_THROW(MIESCAT(0.0, 0.1, 1.5, 0.0, 0.5, 10, out, *work, single_out, console), std::logic_error);
    EXPECT_TRUE(single_out.lines.empty());
}

}  // namespace
}  // namespace rt::particles
