// End-to-end runs of whole cases: layers doubled and a Lambert ground, so
// these runs go through the doubling engine and the Lambert surface.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "case_file_helpers.hpp"
#include "layerbuild_run_helpers.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::echoed_cases;
using rt::layerbuild::testing::LayerbuildRun;

// Binary mode keeps the fixture's bytes as they are, line ends included. A fixture that cannot be
// opened gives an empty string and no error here; the run made from it then ends with status 1,
// because a case file without a group is refused.
std::string fixture(const std::string& name) {
    std::ifstream in(rt::testing::fixture_path("layerbuild/" + name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of `all` from the first one equal to `first`, `n` of them.
std::vector<std::string> lines_from(const std::vector<std::string>& all, const std::string& first, std::size_t n) {
    auto it = std::find(all.begin(), all.end(), first);
    // An absent line gives an empty vector, so a caller's size check or comparison fails instead
    // of reading past the end.
    if (it == all.end()) return {};
    const std::size_t k = static_cast<std::size_t>(it - all.begin());
    // The end is clamped: near the end of the report fewer than `n` lines come back, which is why
    // callers assert the size before they index the result.
    return std::vector<std::string>(all.begin() + static_cast<long>(k),
                                    all.begin() + static_cast<long>(std::min(all.size(), k + n)));
}

// Expands (count, label) pairs into the lines of the record log. The record number runs on from
// one pair to the next, so a P and three terms after three header records become record 4 and
// records 5, 6 and 7.
std::vector<std::string> log_lines(std::initializer_list<std::pair<int, const char*>> runs) {
    std::vector<std::string> out;
    int n = 1;
    for (const auto& [count, label] : runs)
        for (int k = 0; k < count; ++k, ++n) {
            char num[16];
            std::snprintf(num, sizeof num, "%4d", n);
            out.push_back(std::string(num) + "  " + label);
        }
    return out;
}

const char* TERM = "WOTRU, TAUREQ, S, T, SS, TS";
const std::string ZERO = "   0.00    ";  // G11.3 of 0
const std::string ONE = "   1.00    ";   // G11.3 of 1

// Two layers (Rayleigh 0.5; Rayleigh 0.25 with a haze of 0.1 at albedo 0.9)
// over a Lambert ground of reflectivity 0.3.
class TwoLayersOverLambert : public ::testing::Test {
protected:
    // The program runs once, and the tests of this suite read that one run through the static
    // pointer. They must leave its folder as they find it, or the result of one test would depend
    // on which ran before.
    static void SetUpTestSuite() { run_ = new LayerbuildRun(fixture("two_layers_lambert.int")); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static LayerbuildRun* run_;
};
LayerbuildRun* TwoLayersOverLambert::run_ = nullptr;

TEST_F(TwoLayersOverLambert, EndsNormally) {
    EXPECT_EQ(run_->result.status, 0) << run_->result.console;
    EXPECT_TRUE(run_->result.console.ends_with("NORMAL EXIT\n")) << run_->result.console;
}

TEST_F(TwoLayersOverLambert, LayerTableInTauAndW) {
    // 0.25 + 0.1 = 0.35; scattering 0.25 + 0.1 * 0.9 = 0.34; WL = 0.34 / 0.35 = 0.971.
    const std::string expected =
        " BEGINNING WAVELENGTH INTERVAL  0.450 TO  0.550\r\n"
        "Layer      Rayleigh      Mie  Aggregate        H-G    Tabular    Absorption       Layer\r\n"
        "  1  TAU:   0.500    " + ZERO + ZERO + ZERO + ZERO + ZERO + "    " + "  0.500    \r\n" +
        "  1  W  : " + ONE + ZERO + ZERO + ZERO + ZERO + ZERO + "    " + ONE + "\r\n" +
        "  2  TAU:   0.250    " + ZERO + ZERO + "  0.100    " + ZERO + ZERO + "    " + "  0.350    \r\n" +
        "  2  W  : " + ONE + ZERO + ZERO + "  0.900    " + ZERO + ZERO + "    " + "  0.971    \r\n" +
        "GROUND IS A LAMBERT SURFACE OF REFLECTIVITY 0.300 AT WAVELENGTH 0.5000\r\n";
    EXPECT_EQ(run_->dir.read("TAU&W.wpd"), expected);
    EXPECT_TRUE(contains(run_->result.console, "  2  W  : " + ONE + ZERO + ZERO + "  0.900    " + ZERO + ZERO +
                                                   "    " + "  0.971    \n"));
}

TEST_F(TwoLayersOverLambert, RecordLog) {
    // Layer 1: Rayleigh alone, 3 terms; layer 2: NCOEFS = 8 terms; the ground 1.
    const auto expected =
        log_lines({{1, "TITLE"}, {1, "Hapke B0, B, C, and H"}, {1, "WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO"},
                   {1, "P"}, {3, TERM}, {1, "P"}, {8, TERM}, {1, "P(Lambert)"},
                   {1, "GR, TAU, SO, T, SSO, T for Lambert"}, {1, "end of run"}});
    EXPECT_EQ(run_->log(), expected);
    EXPECT_EQ(run_->dir.read("tape10_rec_nos").substr(0, 13), "   1  TITLE\r\n");
    EXPECT_EQ(run_->records(), 19u);
}

// The record numbers used here follow from the log: phase functions at 4 and 8, the layers' first
// terms at 5 and 9, the ground at 17 and 18. A change in the term count of one layer moves the
// records after it.
TEST_F(TwoLayersOverLambert, CaseRecords) {
    auto db = run_->database();
    std::string title;
    ASSERT_TRUE(db.read_title(1, title));
    EXPECT_EQ(title.substr(0, 32), "Two layers over a Lambert ground");
    EXPECT_EQ(title.substr(32, 76), std::string(76, ' '));
    const rt::db::IntervalRecord iv = db.read_interval(3);
    EXPECT_EQ(iv.WAVLMIN, 0.45);
    EXPECT_EQ(iv.WAVLMAX, 0.55);
    EXPECT_EQ(iv.GR, 0.3);
    EXPECT_EQ(iv.F0, 1.5);
    EXPECT_EQ(iv.NLAY, 3);
    EXPECT_EQ(iv.MMAX, 8);
    EXPECT_EQ(iv.MAXCO(1), 3);
    EXPECT_EQ(iv.MAXCO(2), 8);
    EXPECT_EQ(iv.MAXCO(3), 1);
    // The Rayleigh layer's phase function and its true albedo and depth.
    rt::PhaseTable p;
    db.read_phase(4, p);
    EXPECT_NEAR(p(1), 1.5, 1e-15);
    // Entry 181 is 90 degrees: the angles go in steps of 0.1 up to 10 degrees at entry 101 and in
    // whole degrees after it, so 181 - 91 = 90. The Rayleigh function 0.75 (1 + cos^2) is 1.5
    // forward and 0.75 there.
    EXPECT_NEAR(p(181), 0.75, 1e-12);
    rt::db::TermRecord t;
    db.read_term(5, t);
    EXPECT_EQ(t.W, 1.0);
    EXPECT_EQ(t.TAU, 0.5);
    db.read_term(9, t);
    EXPECT_DOUBLE_EQ(t.W, 0.34 / 0.35);
    EXPECT_DOUBLE_EQ(t.TAU, 0.35);
    db.read_term(18, t);
    EXPECT_EQ(t.TAU, 0.0) << "the ground block";
}

TEST_F(TwoLayersOverLambert, LayerBlocksAndPhaseFunctionsInSingleOut) {
    const auto out = run_->single_out();
    // The weights are shares of the scattering depth: 0.25 / 0.34 = 0.735 for Rayleigh and 0.1 *
    // 0.9 / 0.34 = 0.265 for the haze.
    const std::vector<std::string> block2 = {
        "0" + std::string(128, '='),
        "",
        "  LAYER  2",
        "",
        "    TAU(R)    TAU(MIE)   TAU(AGG)   TAU(HG)   TAU(TAB)   TAU(ABS)   W(MIE) W(AGG) W(HG)  W(TAB) FG     WL"
        "     TAU",
        "   0.250    " + ZERO + ZERO + "  0.100    " + ZERO + ZERO + "  0.000  0.000  0.900  0.000  0.735  0.971  0.350",
        " Phase function for layer  2consists of:",
        " Type                Weight    Parameters",
        " Rayleigh              0.735",
        " Henyey-Greenstein     0.265  F1 = 1.000  G1 = 0.500  G2 =  0.000",
        " Mie                   0.000  A =   0.000  B =  0.00000  AMU1 = 0.0000  AMU2 =   0.0000    ",
        " Tabular               0.000  File = " + std::string(20, ' '),  // an unset file name, NULs, as blanks
        " Aggregate =    0.000",
        "",
        "Combined phase function for layer  2",
        " Scat Ang       P",
        // 0.09 / 0.34 * HG(0.5, 0) + 0.25 / 0.34 * 1.5 with HG(0.5, 0) = 0.75 / 0.125 = 6
        "     0.00    2.69118    ",
    };
    // The comparison starts at the LAYER line, which names its layer and so gives lines_from a
    // definite place to start; hence the size less 2 and begin() + 2.
    EXPECT_EQ(lines_from(out, "  LAYER  2", block2.size() - 2),
              std::vector<std::string>(block2.begin() + 2, block2.end()));
    // The 183 lines are a title, a column heading and the first 181 angles, which puts 0 degrees
    // at index 2 and 90 degrees at index 182.
    const auto rayleigh = lines_from(out, "Combined phase function for layer  1", 183);
    ASSERT_EQ(rayleigh.size(), 183u);
    EXPECT_EQ(rayleigh[2], "     0.00    1.50000    ");
    EXPECT_EQ(rayleigh[182], "    90.00   0.750000    ") << "G13.6 of 0.75 is F9.6 and four blanks";
    const auto block1 = lines_from(out, "  LAYER  1", 4);
    ASSERT_EQ(block1.size(), 4u);
    EXPECT_EQ(block1[3], "   0.500    " + ZERO + ZERO + ZERO + ZERO + ZERO + "  0.000  0.000  0.000  0.000  1.000  1.000  0.500");
}

TEST_F(TwoLayersOverLambert, EchoReadsBackAsTheCase) {
    const auto cases = echoed_cases(run_->single_out());
    ASSERT_EQ(cases.size(), 1u);
    CaseVariables expected;
    set_start_values(expected);
    std::istringstream in(fixture("two_layers_lambert.int"));
    CaseFileReader reader(in, "namlist.int");
    ASSERT_TRUE(reader.read_group(expected));
    // The run writes its stamp and the blanks after it over the case's title.
    const std::size_t stamped = rt::db::TITLE_STAMP_LENGTH + rt::db::TITLE_STAMP_BLANKS;
    expected.TITLE.replace(rt::db::TITLE_STAMP_AT, stamped, cases[0].TITLE.substr(rt::db::TITLE_STAMP_AT, stamped));
    EXPECT_TRUE(cases[0] == rt::layerbuild::testing::as_echoed(expected)) << "the echo gives NULs back as blanks";
}

// ---- the shapes of a case: ground first, no ground, empty layers ----

struct Shape {
    const char* what;
    const char* namlist;
    std::vector<int> MAXCO;          // of the interval record
    const char* interval_label;
    std::vector<double> block_tau;   // TAU of each block's first term record
    // Three records for the case, MAXCO + 1 for each block and one for the end of the run. With
    // MAXCO {3, 3, 1} that is 3 + 4 + 4 + 2 + 1 = 14.
    std::size_t records;
};

// GoogleTest finds this by argument-dependent lookup and prints the shape's name for a failed
// case; without it the parameter would appear as a dump of its bytes.
std::ostream& operator<<(std::ostream& o, const Shape& s) { return o << s.what; }

class CaseShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(CaseShapes, IntervalRecordListsExactlyTheBlocksWritten) {
    const Shape& s = GetParam();
    LayerbuildRun run(s.namlist);
    ASSERT_EQ(run.result.status, 0) << s.what << ": " << run.result.console;
    EXPECT_EQ(run.records(), s.records) << s.what;
    auto db = run.database();
    const rt::db::IntervalRecord iv = db.read_interval(3);
    ASSERT_EQ(iv.NLAY, static_cast<int>(s.MAXCO.size())) << s.what;
    EXPECT_EQ(run.log()[2], std::string("   3  ") + s.interval_label) << s.what;
    // Walk the blocks as the adding program does: P(L+1) = P(L) + MAXCO(L) + 1.
    int P = 4;
    for (int L = 1; L <= iv.NLAY; ++L) {
        EXPECT_EQ(iv.MAXCO(L), s.MAXCO[static_cast<std::size_t>(L - 1)]) << s.what << " block " << L;
        rt::db::TermRecord t;
        db.read_term(P + 1, t);
        EXPECT_EQ(t.TAU, s.block_tau[static_cast<std::size_t>(L - 1)]) << s.what << " block " << L;
        P += iv.MAXCO(L) + 1;
    }
    // After the last block P must stand on the closing record. For MAXCO {3, 3, 1} it goes 4, 8,
    // 12, 14; the log is indexed from 0, so record 14 is element 13.
    EXPECT_EQ(run.log()[static_cast<std::size_t>(P - 1)], std::string(P < 10 ? "   " : "  ") +
                                                              std::to_string(P) + "  end of run")
        << s.what;
}

// The label says NBOT+1 where a ground block ends the list and NBOT where the atmosphere just
// ends. In the third shape WP(2) = 0.5 keeps slot 2 from being an empty slot, which would end the
// atmosphere there and hide the layer in slot 3.
const Shape shapes[] = {
    {"the ground in slot 1", "&PFUNCS PLANET='none' F0=1 SPABND(1)=-1 GR=0.5 /", {1},
     "WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO", {0.0}, 6},
    {"no ground: the atmosphere ends at an empty slot", "&PFUNCS PLANET='none' F0=1 TAURAY(1)=0.5 /", {3},
     "WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO", {0.5}, 8},
    {"a layer of zero depth is neither doubled nor listed",
     "&PFUNCS PLANET='none' F0=1 TAURAY=0.5,0,0.2 WP(2)=0.5 SPABND(4)=-1 /", {3, 3, 1},
     "WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO", {0.5, 0.2, 0.0}, 14},
    {"an empty slot marked by SPABND < 0 is the ground", "&PFUNCS PLANET='none' F0=1 TAURAY(1)=0.5 SPABND(2)=-0.5 /",
     {3, 1}, "WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO", {0.5, 0.0}, 10},
    {"an empty slot marked by TAUHG = -1 is the ground", "&PFUNCS PLANET='none' F0=1 TAURAY(1)=0.5 TAUHG(2)=-1 /",
     {3, 1}, "WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO", {0.5, 0.0}, 10},
    {"an empty slot with another negative TAUHG ends the atmosphere",
     "&PFUNCS PLANET='none' F0=1 TAURAY(1)=0.5 TAUHG(2)=-0.5 /", {3}, "WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO",
     {0.5}, 8},
};

INSTANTIATE_TEST_SUITE_P(Shapes, CaseShapes, ::testing::ValuesIn(shapes));

TEST(LayerbuildCases, SecondCaseContinuesTheRecordNumbering) {
    LayerbuildRun run(fixture("two_layers_lambert.int") + "&PFUNCS WAVL=0.6 WAVLMIN=0.55 WAVLMAX=0.65 /\n");
    ASSERT_EQ(run.result.status, 0) << run.result.console;
    const auto log = run.log();
    // One case takes 18 records and the closing record is written once, after the last case: 18 +
    // 18 + 1 = 37. The second case therefore starts at record 19 and has its interval record at 18
    // + 3 = 21.
    ASSERT_EQ(log.size(), 37u);
    EXPECT_EQ(log[18], "  19  TITLE");
    EXPECT_EQ(log[20], "  21  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO");
    EXPECT_EQ(log[36], "  37  end of run");
    auto db = run.database();
    const rt::db::IntervalRecord iv = db.read_interval(21);
    EXPECT_EQ(iv.WAVLMIN, 0.55);
    EXPECT_EQ(iv.GR, 0.3) << "carried over";
    EXPECT_EQ(iv.MAXCO(2), 8);
}

TEST(LayerbuildCases, NCOEFSAbove256IsLimited) {
    LayerbuildRun run("&PFUNCS PLANET='none' F0=1 NCOEFS=300 TAUHG(1)=0.01 WP(1)=0.9 F1(1)=1 G1(1)=0.7 SPABND(2)=-1 /");
    ASSERT_EQ(run.result.status, 0) << run.result.console;
    EXPECT_TRUE(contains(run.result.console, " NAMLIST read OK\n NCOEFS set to 256by program.\n"))
        << run.result.console;
    EXPECT_EQ(run.database().read_interval(3).MAXCO(1), 256);
    EXPECT_EQ(run.log().size(), 3u + 1u + 256u + 2u + 1u);
    EXPECT_EQ(echoed_cases(run.single_out()).at(0).NCOEFS, 256);
}

// The mix of phase functions is weighted by scattering depth, which is 0 in layer 1, so the plain
// quotient would be 0 / 0. The test pins what takes its place: P = 1 at each angle, an albedo of 0
// and a depth of 0.4 that is kept.
TEST(LayerbuildCases, PurelyAbsorbingLayerWritesNoNaN) {
    LayerbuildRun run("&PFUNCS PLANET='none' F0=1 NCOEFS=4 TAUABS(1,1)=0.4 TAURAY(2)=0.1 SPABND(3)=-1 /");
    ASSERT_EQ(run.result.status, 0) << run.result.console;
    EXPECT_FALSE(contains(run.dir.read("SINGLE.OUT"), "NaN") || contains(run.dir.read("SINGLE.OUT"), "nan"));
    auto db = run.database();
    rt::PhaseTable p;
    db.read_phase(4, p);
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_EQ(p(i), 1.0) << "isotropic stand-in";
    rt::db::TermRecord t;
    db.read_term(5, t);  // no scattering: a layer that only attenuates
    EXPECT_EQ(t.W, 0.0);
    EXPECT_EQ(t.TAU, 0.4);
    // T is 0 although a layer of depth 0.4 lets direct light through: the matrix holds scattered
    // light only.
    for (int i = 1; i <= rt::NMU; ++i)
        for (int j = 1; j <= rt::NMU; ++j) {
            EXPECT_EQ(t.S(i, j), 0.0);
            EXPECT_EQ(t.T(i, j), 0.0);
        }
}

TEST(LayerbuildCases, TabulatedPhaseFunctionFromTheWorkingDirectory) {
    rt::testing::ScratchDir dir;
    // A constant 1 has the mean 1 that a phase function needs, and interpolation between four
    // equal points must give 1 at each of the program's angles.
    dir.write("iso.tab", "0 1\r\n60 1\r\n120 1\r\n180 1\r\n");
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    dir.write("namlist.int",
              "&PFUNCS PLANET='none' F0=1 NCOEFS=4 TAUTAB(1)=0.2 WTAB(1)=1 PHASETAB(1)='iso.tab' SPABND(2)=-1 /\n");
    const auto result = dir.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(result.status, 0) << result.console;
    rt::db::Reader db;
    ASSERT_TRUE(db.open(dir.file("TAPE10I.DAT").string()));
    rt::PhaseTable p;
    db.read_phase(4, p);
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_NEAR(p(i), 1.0, 1e-14) << i;
    EXPECT_EQ(db.read_interval(3).MAXCO(1), 4) << "a tabulated component needs NCOEFS terms";
}

}  // namespace
