// The accurate mode of the layer program: thinner starting layers for every
// Fourier term and exact sums of the multiple reflections. It changes the
// doubled matrices and one line of SINGLE.OUT, nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "doubling/doubling_fixture.hpp"
#include "doubling/layer_records.hpp"
#include "doubling/one_layer_chain.hpp"
#include "phase/phase_functions.hpp"
#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

// Started at 2^-20 to 2^-19, free of cancellation, with every step summed
// exactly and the phase matrices renormalised to rounding, a conservative
// layer of tau = 100 keeps its energy to 1e-7 for every incoming direction
// (4e-8 at worst, for g = -0.99); the standard start at 2^-10 to 2^-9 loses 5e-3 to
// 2e-2 of it. Renormalised only to the standard 1e-6, HG g = 0.6 (3.9e-7
// off) gained 3.5e-5 of the light.
TEST(AccurateMode, ConservativeLayerOfDepth100KeepsItsEnergy) {
    struct Case {
        std::string name;
        rt::PhaseTable P;
    };
    std::vector<Case> cases = {{"isotropic", rt::testing::isotropic()}};
    for (const double g : {0.3, 0.5, 0.6, 0.75, 0.85, 0.9, 0.95, -0.5, -0.9, -0.99})
        cases.push_back({"HG " + std::to_string(g), rt::testing::henyey_greenstein_table(g)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::testing::expect_conserves_energy(rt::testing::doubled_layer(c.P, 1.0, 1, 100.0, true)[0], 1e-7);
    }
}

// The lines of a report with the run's date stamp blanked out.
std::vector<std::string> unstamped(const ScratchDir& dir, const std::string& name) {
    std::vector<std::string> lines = dir.lines(name);
    for (std::string& line : lines) line = rt::testing::unstamped(line);
    return lines;
}

// The renormalisation factors of a report line, and its iteration count.
struct RenormLine {
    double RFMIN, RFMAX;
    int ITER;
};
bool renorm_line(const std::string& line, RenormLine& r) {
    return std::sscanf(line.c_str(), " THE RENORMALIZATION FACTORS LIE BETWEEN %lf AND %lf. %dITERATIONS", &r.RFMIN,
                       &r.RFMAX, &r.ITER) == 3;
}

// Two cases, a thin and a thick haze layer with a cut table below: the
// accurate run writes the same records (the same W, TAU, phase functions
// and reflected single scattering), reports and console text as the
// standard run, but for its doubled matrices, the two lines at the top of
// SINGLE.OUT that say once which starts were used, and its renormalisation:
// the factors are iterated further, to rounding, so that the transmitted
// single scattering differs by up to 1e-5, the factors by up to 1e-6, and the
// report counts at least as many iterations.
TEST(AccurateMode, ChangesOnlyTheDoubledMatricesAndSaysSoOnceInSingleOut) {
    const std::string table = rt::testing::phase_table_file(
        [](double theta) { return 0.8 * rt::testing::henyey_greenstein(0.3, theta); });
    const std::string namlist =
        "&PFUNCS PLANET = 'none', NCOEFS = 6, WAVL = 0.5, WAVLMIN = 0.45, WAVLMAX = 0.55,\n"
        " TAUHG(1) = 2, WP(1) = 0.95, F1(1) = 1, G1(1) = 0.7,\n"
        " TAUTAB(2) = 0.5, WTAB(2) = 0.9, PHASETAB(2) = 'cut.dat',\n"
        " SPABND(3) = -1, GR = 0.2, F0 = 1, TITLE = 'thin haze' /\n"
        "&PFUNCS TAUHG(1) = 40, TITLE = 'thick haze' /\n";
    ScratchDir standard, accurate;
    for (const ScratchDir* dir : {&standard, &accurate}) {
        dir->write("namlist.int", namlist);
        dir->write("cut.dat", table);
        dir->write("THETAS_LAYER.DAT", "60.0\n");
    }
    const auto s = standard.run(SKYRT_LAYERBUILD);
    const auto a = rt::testing::run_layerbuild(accurate, true);
    ASSERT_EQ(s.status, 0) << s.console;
    ASSERT_EQ(a.status, 0) << a.console;
    EXPECT_EQ(a.console, s.console);
    EXPECT_NE(s.console.find("20.0 % of the scattering is taken as a forward peak"), std::string::npos);

    const auto single_standard = unstamped(standard, "SINGLE.OUT");
    auto single_accurate = unstamped(accurate, "SINGLE.OUT");
    ASSERT_GE(single_accurate.size(), 2u);
    EXPECT_EQ(single_accurate[0].rfind(" ACCURATE DOUBLING: EVERY FOURIER TERM STARTS FROM AN OPTICAL THICKNESS OF "
                                       "2**-20 TO 2**-19",
                                       0),
              0u)
        << single_accurate[0];
    EXPECT_EQ(single_accurate[1], " AND SUMS THE MULTIPLE REFLECTIONS OF EVERY DOUBLING STEP EXACTLY.");
    single_accurate.erase(single_accurate.begin(), single_accurate.begin() + 2);
    ASSERT_EQ(single_accurate.size(), single_standard.size());
    int renorm_lines = 0;
    for (std::size_t n = 0; n < single_standard.size(); ++n) {
        RenormLine rs, ra;
        if (!renorm_line(single_standard[n], rs)) {
            EXPECT_EQ(single_accurate[n], single_standard[n]);
            continue;
        }
        ++renorm_lines;
        ASSERT_TRUE(renorm_line(single_accurate[n], ra)) << single_accurate[n];
        EXPECT_NEAR(ra.RFMIN, rs.RFMIN, 1.5e-6);
        EXPECT_NEAR(ra.RFMAX, rs.RFMAX, 1.5e-6);
        EXPECT_GE(ra.ITER, rs.ITER);
    }
    EXPECT_EQ(renorm_lines, 4);
    EXPECT_EQ(unstamped(accurate, "TAU&W.wpd"), unstamped(standard, "TAU&W.wpd"));
    EXPECT_EQ(accurate.lines("tape10_rec_nos"), standard.lines("tape10_rec_nos"));

    rt::db::Reader rs, ra;
    ASSERT_TRUE(rs.open(standard.file("TAPE10I.DAT").string()));
    ASSERT_TRUE(ra.open(accurate.file("TAPE10I.DAT").string()));
    const auto log = standard.lines("tape10_rec_nos");
    for (std::size_t n = 0; n < log.size(); ++n) {
        const int record = static_cast<int>(n + 1);
        SCOPED_TRACE(log[n]);
        if (log[n].find("  P") != std::string::npos) {
            rt::PhaseTable ps, pa;
            rs.read_phase(record, ps);
            ra.read_phase(record, pa);
            EXPECT_EQ(pa, ps);
        } else if (log[n].find("WOTRU, TAUREQ") != std::string::npos) {
            rt::db::TermRecord ts, ta;
            rs.read_term(record, ts);
            ra.read_term(record, ta);
            EXPECT_EQ(ta.W, ts.W);
            EXPECT_EQ(ta.TAU, ts.TAU);
            EXPECT_EQ(ta.SS, ts.SS);
            EXPECT_TRUE(rt::testing::matrices_agree(ta.TS, ts.TS, 1e-5));
            EXPECT_TRUE(rt::testing::matrices_agree(ta.S, ts.S, 0.02, 1e-3));
            EXPECT_TRUE(rt::testing::matrices_agree(ta.T, ts.T, 0.02, 1e-3));
        }
    }
}

}  // namespace
