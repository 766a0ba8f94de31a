/*
 * Checks how a tabulated phase function is read from file and interpolated onto the 271 grid
 * angles. Tests either go through PHAZE, with the table as the only scatterer so that PFUNC is the
 * interpolated table itself, or call read_phase_function_table directly to see the pairs and the
 * errors. Files are written to a scratch folder first. A missing or overlong file ends in rt::Stop
 * with a console line, while unusable contents raise rt::InputError with the file and line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "phase/phaze.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using rt::CurrentLayer;
using rt::phase::Components;
using rt::phase::grid_angle;
using rt::phase::PhaseFunctionTable;

// A table file of `n` pairs: angle a0 + k * step, value f(angle).
template <class F>
std::string table_text(int n, double a0, double step, F f) {
    // Seventeen significant digits let each double survive the trip through text unchanged, which
    // the exact comparisons need. Angles come from a0 + k * step, not a running sum, so no error
    // builds up. Lines end in CR LF, which the reader has to accept.
    std::ostringstream s;
    s.precision(17);
    for (int k = 0; k < n; ++k) s << a0 + k * step << "  " << f(a0 + k * step) << "\r\n";
    return s.str();
}

// PHAZE on a layer whose only scatterer is the tabulated component.
rt::PhaseTable tabulated_layer(const std::string& path, rt::text::StringSink& console) {
    // The table's scattering, 0.5 * 1.0, is the whole of it, so its weight is 1 and PFUNC returns
    // unscaled.
    CurrentLayer layer;
    Components c;
    c.TTAB = 0.5;
    c.WTB = 1.0;
    c.PHTAB = path;
    rt::text::StringSink single_out;
    rt::phase::PHAZE(1, c, {}, layer, single_out, console);
    return layer.PFUNC;
}

TEST(PhaseFunctionTable, ExactGridAnglesReturnTheTablesOwnValues) {
    rt::testing::ScratchDir dir;
    auto f = [](double a) { return 3.0 + std::cos(a / 30.0) + a * a * 1e-4; };
    dir.write("tab.dat", table_text(181, 0.0, 1.0, f));
    rt::text::StringSink console;
    const rt::PhaseTable p = tabulated_layer(dir.file("tab.dat").string(), console);
    int hits = 0;
    for (int i = 1; i <= rt::NANG; ++i) {
        const double theta = grid_angle(i);
        // Only whole degrees coincide with table entries: 0 to 10 gives 11 hits and 11 to 180
        // another 170, the 181 expected below. The count guards against a loop that skips
        // everything.
        if (theta != std::floor(theta)) continue;
        EXPECT_EQ(p(i), f(theta)) << theta;
        ++hits;
    }
    EXPECT_EQ(hits, 181);
}

TEST(PhaseFunctionTable, FourPointInterpolationReproducesACubic) {
    rt::testing::ScratchDir dir;
    auto cubic = [](double a) { return 1.0 + 0.01 * a - 1e-4 * a * a + 1e-7 * a * a * a; };
    // Pairs spread over lines, extra numbers on a line ignored, comma separators.
    std::string text;
    // 46 pairs, 4 degrees apart from 0 to 180, so a grid angle such as 11 lies between entries and
    // has to be interpolated.
    for (int k = 0; k <= 45; ++k) {
        const double a = 4.0 * k;
        std::ostringstream line;
        line.precision(17);
        if (k % 3 == 0)
            line << a << "\n" << cubic(a) << "\n";
        else if (k % 3 == 1)
            line << a << ", " << cubic(a) << ", 99 99\n";
        else
            line << "  " << a << "   " << cubic(a) << "\n";
        text += line.str();
    }
    // The file ends after half a pair: reading stops with the complete pairs.
    dir.write("cubic.tab", text + "190\n");
    rt::text::StringSink console;
    const rt::PhaseTable p = tabulated_layer(dir.file("cubic.tab").string(), console);
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_NEAR(p(i), cubic(grid_angle(i)), 1e-12) << grid_angle(i);
}

TEST(PhaseFunctionTable, At361PairsTheLastAngleDecides) {
    rt::testing::ScratchDir dir;
    auto one = [](double) { return 1.0; };
    // 361 pairs ending at 180 degrees, then more lines that are not read.
    dir.write("full.tab", table_text(361, 0.0, 0.5, one) + "not a number\n");
    // The reader is called directly because PHAZE does not hand back the pair count or the angles.
    PhaseFunctionTable t;
    rt::text::StringSink console;
    rt::phase::read_phase_function_table(dir.file("full.tab").string(), t, console);
    EXPECT_EQ(t.NTAB, 361);
    EXPECT_EQ(t.XTAB(361), 180.0);
    EXPECT_TRUE(console.lines.empty());

    // 361 pairs ending below 179.999 degrees: too long.
    const std::string name = dir.file("long.tab").string();
    // 360 * 0.25 puts the last angle at 90 degrees, so the table is full before it reaches the
    // backward direction.
    dir.write("long.tab", table_text(361, 0.0, 0.25, one));
    try {
        rt::phase::read_phase_function_table(name, t, console);
        FAIL() << "no stop";
    } catch (const rt::Stop& s) {
        // The exception itself says only that the run was aborted; the file name and the limit are
        // on the console line.
        EXPECT_EQ(std::string(s.what()), "Run aborted");
        EXPECT_EQ(s.status(), 1);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_EQ(console.lines[0], " Too many entries in file " + name + ".  Max is 361.  Run aborted.");
    }
}

TEST(PhaseFunctionTable, MissingFileStopsWithItsMessage) {
    rt::testing::ScratchDir dir;
    const std::string name = dir.file("none.tab").string();
    rt::text::StringSink console;
    try {
        tabulated_layer(name, console);
        FAIL() << "no stop";
    } catch (const rt::Stop& s) {
        // The short message goes to the console and the longer explanation travels in the
        // exception.
        EXPECT_EQ(std::string(s.what()), "Phase function file missing\n The phase-function table '" + name +
                                             "' named by PHASETAB is not in the working folder.");
        EXPECT_EQ(s.status(), 1);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_EQ(console.lines[0], "Could not open file " + name + ".");
    }
}

TEST(PhaseFunctionTable, NoFileNamedIsAMissingFile) {
    // A name of 20 NULs and one of 20 blanks both count as no file, and the console line repeats
    // the name at its full length.
    for (const std::string& name : {std::string(20, '\0'), std::string(20, ' ')}) {
        rt::text::StringSink console;
        try {
            tabulated_layer(name, console);
            ADD_FAILURE() << "no stop";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(std::string(s.what()).rfind("Phase function file missing\n", 0), 0u) << s.what();
            EXPECT_EQ(console.lines, std::vector<std::string>{"Could not open file " + name + "."});
        }
    }
}

TEST(PhaseFunctionTable, TablesThatCannotBeInterpolatedAreInputErrors) {
    struct Case {
        const char* what;
        const char* text;
        // Counted from 1; 0 means that the table as a whole is at fault and no single line can be
        // named.
        long line;
        const char* message;
    } cases[] = {
        {"three pairs", "0 1\n90 1\n180 1\n", 0, "at least 4"},
        {"empty file", "", 0, "at least 4"},
        {"angles not ascending", "0 1\n10 1\n10 2\n20 1\n30 1\n", 3, "must ascend"},
        {"angles descending", "180 1\n90 1\n45 1\n0 1\n", 2, "must ascend"},
        {"malformed number", "0 1\n10 1\n20 one\n30 1\n", 3, ""},
        {"angles to 11 degrees only", "0 100\n3 50\n6 20\n9 10\n11 5\n", 0, "within 1 degree of 0 and of 180"},
        {"angles from 2 degrees", "2 1\n60 1\n120 1\n180 1\n", 0, "within 1 degree of 0 and of 180"},
    };
    for (const Case& c : cases) {
        rt::testing::ScratchDir dir;
        dir.write("bad.tab", c.text);
        const std::string name = dir.file("bad.tab").string();
        PhaseFunctionTable t;
        rt::text::StringSink console;
        try {
            rt::phase::read_phase_function_table(name, t, console);
            // ADD_FAILURE records the miss and lets the remaining cases run, where FAIL would
            // leave the test at once.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const rt::InputError& e) {
            EXPECT_EQ(e.file(), name) << c.what;
            EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
