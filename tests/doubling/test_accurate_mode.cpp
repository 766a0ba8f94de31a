// The accurate mode of the layer program, its default: thinner starting
// layers for every Fourier term and exact sums of the multiple reflections.
// The classic mode (--classic) changes the doubled matrices and says so at
// the top of SINGLE.OUT, nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "doubling/doubling_fixture.hpp"
#include "doubling/layer_records.hpp"
#include "doubling/one_layer_chain.hpp"
#include "doubling/starting_layer.hpp"
#include "phase/phase_functions.hpp"
#include "phase/renormg.hpp"
#include "skyadd/exact_adding.hpp"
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

// The azimuth mean of a homogeneous layer by exact adding: the starting
// layer of first and second order (formed without cancellation) from the
// renormalised mean phase matrices of P, at tau 2^-30, doubled 30 times by
// solving the multiple-reflection problem with a matrix inverse.
skytest::Slab exactly_doubled_mean(const rt::PhaseTable& P, double W, double tau) {
    const rt::sky::Quadrature q = skytest::standard_quadrature();
    rt::doubling::DoublingState st;
    rt::testing::set_quadrature(st);
    rt::testing::set_phase_matrices(st, P, 1);
    rt::Matrix11 RF;
    int ITER = 0;
    rt::text::StringSink report;
    rt::phase::RENORMG(11, st.XMU, st.WT, st.S, st.T, 1.0, RF, ITER, report, rt::phase::RENORM_TOLERANCE_TIGHT);
    for (int j = 1; j <= rt::NMU; ++j)
        for (int i = 1; i <= rt::NMU; ++i) st.T(i, j) *= RF(i, j);
    constexpr int DOUBLINGS = 30;
    st.WSC = W;
    st.TAU0 = std::ldexp(tau, -DOUBLINGS);
    st.EXACT = true;
    rt::Matrix11 R1, T1, R2, T2;
    rt::doubling::FRSTORDR(st, R1, T1);
    rt::doubling::SCNDORDR(st, R2, T2);
    for (int j = 1; j <= rt::NMU; ++j)
        for (int i = 1; i <= rt::NMU; ++i) {
            R1(i, j) += R2(i, j);
            T1(i, j) += T2(i, j);
        }
    skytest::Slab s = skytest::homogeneous(R1, T1, st.TAU0, q.XMU);
    for (int n = 0; n < DOUBLINGS; ++n) s = skytest::combine(s, s, q.HWTOMU);
    return s;
}

// The default doubling of thick layers below tau' = 999, through both
// programs: the transmitted flux (direct and diffuse) of a conservative
// layer over a black ground, for a sun at 60 degrees (the middle quadrature
// cosine, 0.5), against exact adding of the same phase matrices, to 1e-3
// of itself. The classic
// schedule, started at 2^-10 to 2^-9 and summed by the power series, was 5.5
// to 69 % off at tau = 100 and 83 to 100 % at tau = 998.
TEST(AccurateMode, IsTheDefaultAndTransmitsThickLayersAsExactAddingDoes) {
    struct Case {
        std::string name, layer;
        rt::PhaseTable P;
    };
    const std::vector<Case> cases = {
        {"isotropic", "F1(1) = 1, G1(1) = 0", rt::testing::isotropic()},
        {"HG 0.75", "F1(1) = 1, G1(1) = 0.75", rt::testing::henyey_greenstein_table(0.75)},
        {"HG -0.5", "F1(1) = 1, G1(1) = -0.5", rt::testing::henyey_greenstein_table(-0.5)}};
    const rt::sky::Quadrature q = skytest::standard_quadrature();
    constexpr int SUN = 6;  // XMU(6) = 0.5
    for (const double tau : {100.0, 998.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", tau " + std::to_string(tau));
            const skytest::Slab ref = exactly_doubled_mean(c.P, 1.0, tau);
            double want = ref.E(SUN);
            for (int i = 1; i <= rt::NMU; ++i) want += q.WT(i) * ref.T(i, SUN) / (2.0 * q.XMU(SUN));
            double reflected = 0.0;
            for (int i = 1; i <= rt::NMU; ++i) reflected += q.WT(i) * ref.R(i, SUN) / (2.0 * q.XMU(SUN));
            ASSERT_NEAR(want + reflected, 1.0, 1e-7);  // the reference keeps the layer's energy
            rt::testing::OneLayer one;
            one.layer = "TAUHG(1) = " + std::to_string(tau) + ", WP(1) = 1, " + c.layer;
            one.NCOEFS = 2;
            const rt::testing::ChainRun run(one, rt::testing::Doubling::accurate);
            ASSERT_EQ(run.layer.status, 0) << run.layer.console;
            ASSERT_EQ(run.sky.status, 0) << run.sky.console;
            const auto rows = run.fluxes();
            ASSERT_EQ(rows.size(), 2u);
            // Relative: a layer of tau 998 lets through about 1e-3 of the light.
            EXPECT_NEAR((rows[1].DFD + rows[1].FD) / run.incident() / want, 1.0, 1e-3);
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
// accurate (default) run writes the same records (the same W, TAU, phase
// functions and reflected single scattering), reports and console text as
// the classic run, but for its doubled matrices, the two lines at the top of
// the classic SINGLE.OUT that say once which starts were used, and its renormalisation:
// the factors are iterated further, to rounding, so that the transmitted
// single scattering differs by up to 1e-5, the factors by up to 1e-6, and the
// report counts at least as many iterations.
TEST(AccurateMode, DiffersFromClassicOnlyInTheDoubledMatricesAndOneNoteInSingleOut) {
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
    const auto s = rt::testing::run_layerbuild(standard, rt::testing::Doubling::classic);
    const auto a = accurate.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(s.status, 0) << s.console;
    ASSERT_EQ(a.status, 0) << a.console;
    EXPECT_EQ(a.console, s.console);
    EXPECT_NE(s.console.find("20.0 % of the scattering is taken as a forward peak"), std::string::npos);

    auto single_standard = unstamped(standard, "SINGLE.OUT");
    const auto single_accurate = unstamped(accurate, "SINGLE.OUT");
    ASSERT_GE(single_standard.size(), 2u);
    EXPECT_EQ(single_standard[0].rfind(" CLASSIC DOUBLING: THE AZIMUTH MEAN STARTS FROM AN OPTICAL THICKNESS OF "
                                       "2**-10 TO 2**-9",
                                       0),
              0u)
        << single_standard[0];
    EXPECT_EQ(single_standard[1].rfind(" AND THE MULTIPLE REFLECTIONS OF A DOUBLING STEP ARE SUMMED BY A POWER", 0), 0u)
        << single_standard[1];
    single_standard.erase(single_standard.begin(), single_standard.begin() + 2);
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
