// End-to-end runs of the layer program. Expected lines are written out from
// the documented layouts: G11.3 of 0.5 is "  0.500    " (F7.3 and four
// blanks), of 0 "   0.00    ", of 1 "   1.00    ".
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>

#include "layerbuild_run_helpers.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::echoed_cases;
using rt::layerbuild::testing::is_date_stamp;
using rt::layerbuild::testing::LayerbuildRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string ZERO = "   0.00    ";
const std::string HEADING = "Layer      Rayleigh      Mie  Aggregate        H-G    Tabular    Absorption       Layer";

// ---- runs that end before any doubling ----

// A case file without a group is a run of nothing: refused, so that it does
// not replace an earlier run's files with empty ones.
TEST(LayerbuildRun, CaseFileWithoutGroupIsRefused) {
    // An empty file and one with only a comment must end alike: status 1 and no file left behind,
    // not even layerbuild_unfinished.
    for (const char* text : {"", "! only a comment\n"}) {
        LayerbuildRun run(text);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_TRUE(contains(run.result.console, "namlist.int: holds no PFUNCS group: there is no case to run"))
            << run.result.console;
        for (const char* f : {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd", "layerbuild_unfinished"})
            EXPECT_FALSE(run.dir.exists(f)) << f;
    }
}

TEST(LayerbuildRun, UnreadableCaseFileIsReported) {
    rt::testing::ScratchDir dir;
    // A directory under the case file's name can be opened on Linux but not read, which reaches
    // the read error and not the failed open that the next test covers.
    std::filesystem::create_directory(dir.file("namlist.int"));
    const auto result = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.console, "namlist.int, line 1: the file cannot be read")) << result.console;
}

TEST(LayerbuildRun, MissingCaseFileStopsWithoutWaiting) {
    rt::testing::ScratchDir dir;
    const auto result = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.console, " ERROR   2 OPENING namlist.int\n")) << result.console;
    EXPECT_TRUE(contains(result.console, "namlist.int cannot be opened: No such file or directory")) << result.console;
    EXPECT_FALSE(dir.exists("TAPE10I.DAT")) << "nothing is opened after a failed case file";
}

TEST(LayerbuildRun, TwoGroupsInheritEverythingButABSCOEF) {
    // Slot 1 is the ground, so each case is a Lambert ground alone.
    LayerbuildRun run(
        "&PFUNCS PLANET='none' F0=1 WAVLMIN=0.4 WAVLMAX=0.5 ABSCOEF=1,2,3,4 SPABND(1)=-1 TAUHG(2)=0.3 GR=0.25 "
        "NCOEFS=12 /\n"
        "&PFUNCS WAVLMIN=0.5 WAVLMAX=0.6 /\n");
    EXPECT_EQ(run.result.status, 0) << run.result.console;
    // Each Lambert ground takes five records, three for the case and two for the ground, although
    // NCOEFS is 12. The second case therefore runs from 6 to 10 and the run ends at 11.
    const std::vector<std::string> expected_log = {
        "   1  TITLE", "   2  Hapke B0, B, C, and H", "   3  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO",
        "   4  P(Lambert)", "   5  GR, TAU, SO, T, SSO, T for Lambert",
        "   6  TITLE", "   7  Hapke B0, B, C, and H", "   8  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO",
        "   9  P(Lambert)", "  10  GR, TAU, SO, T, SSO, T for Lambert", "  11  end of run"};
    EXPECT_EQ(run.log(), expected_log);
    const std::vector<CaseVariables> cases = echoed_cases(run.single_out());
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].ABSCOEF(4), 4.0);
    EXPECT_EQ(cases[1].ABSCOEF(4), 0.0) << "ABSCOEF is 0 again after a case";
    EXPECT_EQ(cases[1].WAVLMIN, 0.5);
    // The fields that may differ are set back to the first case's values, so that one == covers
    // all the others: the two wavelengths are named in the second group, ABSCOEF is reset, and the
    // title holds the run's stamp.
    CaseVariables second_as_first = cases[1];
    second_as_first.WAVLMIN = cases[0].WAVLMIN;
    second_as_first.WAVLMAX = cases[0].WAVLMAX;
    second_as_first.ABSCOEF = cases[0].ABSCOEF;
    second_as_first.TITLE = cases[0].TITLE;
    EXPECT_TRUE(second_as_first == cases[0]) << "every other variable carries over";
    EXPECT_EQ(cases[1].TAUHG(2), 0.3);
    EXPECT_EQ(cases[1].NCOEFS, 12);

    // The second case's interval record lists the ground block and its GR.
    auto db = run.database();
    const rt::db::IntervalRecord iv = db.read_interval(8);
    EXPECT_EQ(iv.NLAY, 1);
    EXPECT_EQ(iv.MAXCO(1), 1);
    EXPECT_EQ(iv.GR, 0.25);
}

// The title fills all 132 columns, 131 x and a Z, so that what the run overwrites shows up as a
// gap in the x's and what it leaves alone can be checked to the last column.
TEST(LayerbuildRun, TitleIsStampedAndTheCaseEchoed) {
    LayerbuildRun run("&PFUNCS PLANET='none' F0=1 TITLE='" + std::string(131, 'x') +
                      "Z' WAVLMIN=0.5 WAVLMAX=0.75 SPABND(1)=-1 /\n");
    ASSERT_EQ(run.result.status, 0) << run.result.console;
    const auto out = run.single_out();
    ASSERT_GE(out.size(), 3u);
    // One leading blank and 130 columns of title: the last two columns are not in the report line,
    // only in the echo and the database.
    ASSERT_EQ(out[0].size(), 131u);
    // The report line starts with a blank: the title's column c is its c + 1.
    using rt::db::TITLE_STAMP_AT, rt::db::TITLE_STAMP_LENGTH, rt::db::TITLE_STAMP_BLANKS;
    const std::size_t blanks_at = TITLE_STAMP_AT + TITLE_STAMP_LENGTH;
    EXPECT_EQ(out[0].substr(0, TITLE_STAMP_AT + 1), " " + std::string(TITLE_STAMP_AT, 'x'));
    EXPECT_TRUE(is_date_stamp(out[0].substr(TITLE_STAMP_AT + 1, TITLE_STAMP_LENGTH))) << out[0];
    EXPECT_EQ(out[0].substr(blanks_at + 1), std::string(TITLE_STAMP_BLANKS, ' '));
    EXPECT_EQ(out[1], "0");
    EXPECT_EQ(out[2], " &PFUNCS");
    const auto cases = echoed_cases(out);
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(cases[0].TITLE.substr(TITLE_STAMP_AT, TITLE_STAMP_LENGTH + TITLE_STAMP_BLANKS),
              out[0].substr(TITLE_STAMP_AT + 1, TITLE_STAMP_LENGTH + TITLE_STAMP_BLANKS));
    EXPECT_EQ(cases[0].TITLE.substr(130), "xZ") << "columns 131 and 132 keep the case's title";
    const std::string title_record = run.dir.read("TAPE10I.DAT").substr(0, 132);
    EXPECT_EQ(title_record, cases[0].TITLE);
    // The interval line to the console, SINGLE.OUT and TAU&W.wpd.
    const std::string interval = " BEGINNING WAVELENGTH INTERVAL  0.500 TO  0.750";
    // One long string fixes the order of the console lines as well as their text. The console has
    // LF where TAU&W.wpd below has CR LF.
    EXPECT_TRUE(contains(run.result.console, " NAMLIST read OK\n PLANET = 'none' is not Titan, Saturn or Jupiter: "
                                             "the case has no molecular model.\n" +
                                                 interval + "\n" + HEADING + "\n"))
        << run.result.console;
    EXPECT_EQ(run.dir.read("TAU&W.wpd"), interval + "\r\n" + HEADING + "\r\n" +
                                             "GROUND IS A LAMBERT SURFACE OF REFLECTIVITY 0.000 AT WAVELENGTH 0.0000\r\n");
    // With the ground in slot 1 there is no layer to report, so the interval line closes
    // SINGLE.OUT.
    EXPECT_EQ(out.back(), interval);
}

// These groups can be read without a syntax error; the refusal comes from what their values mean
// together. In the overflow row each depth of 1e308 is finite, but their sum is above the largest
// double, about 1.8e308. The first two rows fill all 32 slots, which is refused with or without a
// ground in the last one.
TEST(LayerbuildRun, CasesThatMustBeRejectedStopWithStatusOne) {
    struct Case {
        const char* what;
        std::string namlist;
        const char* message;
    } cases[] = {
        {"all 32 slots atmospheric", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 TAURAY=32*0.1 /", "All 32 layer slots"},
        {"31 layers and a ground: more blocks than can be added up",
         "&PFUNCS PLANET='none' F0=1 WAVL=0.5 TAURAY=31*0.1 SPABND(32)=-1 /", "32 layer blocks"},
        {"nothing to add up", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 WP(1)=0.5 /", "no layer of positive optical depth"},
        {"a title like the end record", "&PFUNCS PLANET='none' F0=1 TITLE='end of run 3' SPABND(1)=-1 /",
         "would read as the end of the layer database"},
        {"optical depths that overflow", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 TAURAY(1)=1e308 TAUHG(1)=1e308 /",
         "Layer 1: its optical depths are not finite"},
        {"a wavelength far outside any band", "&PFUNCS PLANET='SATURN' F0=1 WAVL=1e-80 DELTAP(1)=1 /",
         "Layer 1: its optical depths are not finite"},
        {"Hapke lobes of asymmetry 1", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 SPABND(1)=-1 GR=0.5 HAPKE_B=1 HAPKE_C=0.5 /",
         "HAPKE_B = 1"},
        {"Titan with a negative pressure thickness", "&PFUNCS PLANET='titan' F0=1 WAVL=0.5 DELTAP=-5 TAUHG=0.1 /",
         "Titan layer 1"},
        {"molecular model without wavelength", "&PFUNCS PLANET='SATURN' F0=1 DELTAP=1 /", "WAVL is not positive"},
        {"particles without size distribution", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 TAUMIE(1)=0.3 WMIE(1)=0.9 /",
         "SIZFN, which is blank"},
        {"Hapke ground with an albedo above 1", "&PFUNCS PLANET='none' F0=1 WAVL=0.5 SPABND(1)=-1 GR=1.5 HAPKE_B=0.2 /",
         "GR = 1.5"},
        {"no Fourier term", "&PFUNCS PLANET='none' F0=1 NCOEFS=0 /", "NCOEFS = 0"},
    };
    for (const Case& c : cases) {
        LayerbuildRun run(c.namlist);
        EXPECT_EQ(run.result.status, 1) << c.what;
        EXPECT_TRUE(contains(run.result.console, c.message)) << c.what << ": " << run.result.console;
        // The log's last line marks a complete run, so a rejected case must not leave it. The row
        // with 'end of run 3' as its title does not upset this check, because the log holds the
        // label TITLE and not the title's text.
        EXPECT_FALSE(contains(run.dir.read("tape10_rec_nos"), "end of run")) << c.what;
    }
}

// Reflection from a Hapke ground depends on azimuth, unlike that from a Lambert one, so its block
// has all 12 Fourier terms of NCOEFS: P at record 4, the terms at 5 to 16 and the end of the run
// at 17.
TEST(LayerbuildRun, HapkeGroundWritesItsLineAndABlockOfNcoefsTerms) {
    LayerbuildRun run(
        "&PFUNCS PLANET='none' F0=1 WAVL=0.5 WAVLMIN=0.4 WAVLMAX=0.6 NCOEFS=12 SPABND(1)=-1 GR=0.2\n"
        " HAPKE_B0=1.0 HAPKE_B=0.3 HAPKE_C=0.5 HAPKE_H=0.05 /\n");
    EXPECT_EQ(run.result.status, 0) << run.result.console;
    // H = 0.05 is below 0.1, where a G11.3 field changes to exponent form, 5.000E-02; 0.3 and 0.5
    // stay in fixed form.
    const std::string hapke_line =
        " GROUND IS A HAPKE SURFACE WITH W = 0.200 B0 =    1.00     B =   0.300     C =   0.500     AND H =   "
        "5.000E-02 AT WAVELENGTH 0.5000";
    EXPECT_EQ(run.dir.lines("TAU&W.wpd").back(), hapke_line);
    // The P(Hapke) label follows its number after one blank, not two as in the other records, so
    // the expected line is written out in full.
    std::vector<std::string> expected_log = {"   1  TITLE", "   2  Hapke B0, B, C, and H",
                                             "   3  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO", "   4 P(Hapke)"};
    for (int rec = 5; rec <= 16; ++rec)
        expected_log.push_back((rec < 10 ? "   " : "  ") + std::to_string(rec) + "  WOTRU, TAU, S, T, SS, TS for Hapke");
    expected_log.push_back("  17  end of run");
    EXPECT_EQ(run.log(), expected_log);
    auto db = run.database();
    const rt::db::HapkeRecord h = db.read_hapke(2);
    EXPECT_EQ(h.HAPKE_B0, 1.0);
    EXPECT_EQ(h.HAPKE_H, 0.05);
    const rt::db::IntervalRecord iv = db.read_interval(3);
    EXPECT_EQ(iv.NLAY, 1);
    EXPECT_EQ(iv.MAXCO(1), 12) << "a Hapke ground has NCOEFS terms";
    rt::db::TermRecord t;
    // Record 16 is the last term, 4 + 12, so this reads the block at its far end; a ground has no
    // depth of its own.
    db.read_term(16, t);
    EXPECT_EQ(t.TAU, 0.0);
}

// The tables a case reads are read with the case file, before any output.
TEST(LayerbuildRun, MissingPhaseFunctionFileStopsBeforeAnyOutput) {
    // The layer asks for a table that is not in the folder. In the message the name is padded with
    // blanks to 20 characters, 11 for missing.tab and 9 after it.
    LayerbuildRun run("&PFUNCS PLANET='none' F0=1 TAUTAB(1)=0.2 WTAB(1)=1 PHASETAB(1)='missing.tab' SPABND(2)=-1 /");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_TRUE(contains(run.result.console, "Could not open file missing.tab         .\nPhase function file missing\n"))
        << run.result.console;
    EXPECT_FALSE(run.dir.exists("SINGLE.OUT"));
    EXPECT_FALSE(run.dir.exists("TAPE10I.DAT"));
}

// A table on the 4 pi convention (mean 4 pi over the sphere) cannot be a
// phase function: the run stops with status 1, naming the layer, the file and
// the integral, before any output (the folder as it was): the outputs of a run are
// complete or absent. A table that leaves out a forward peak is reported.
TEST(LayerbuildRun, PhaseFunctionTableOfTheWrongScaleStopsBeforeItsCase) {
    rt::testing::ScratchDir dir;
    std::string four_pi, cut;
    for (int i = 1; i <= rt::NANG; ++i) {
        // Steps of 0.1 up to 10 degrees at i = 101, then whole degrees: i = 102 gives 11. Both
        // tables are constant, so half the integral over cos(theta) equals the tabulated value: 4
        // pi = 12.566 for one and 0.75 for the other.
        const double degrees = i <= 101 ? (i - 1) / 10.0 : static_cast<double>(i - 91);
        four_pi += std::to_string(degrees) + " 12.566370614359172\n";
        cut += std::to_string(degrees) + " 0.75\n";
    }
    dir.write("p4pi.dat", four_pi);
    dir.write("cut.dat", cut);
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    // The table of the wrong scale is in the second case, so the absence of output shows that both
    // cases are checked before the first is run. The second group sets SPABND(2) back to 0,
    // because the ground mark of the first case would otherwise carry over into a slot that is now
    // a layer.
    dir.write("namlist.int",
              "&PFUNCS PLANET='none' NCOEFS=4 WAVL=0.5 F0=1 TAUTAB(1)=0.3 WTAB(1)=0.9 PHASETAB(1)='cut.dat' SPABND(2)=-1 /\n"
              "&PFUNCS TAURAY(1)=0.2 PHASETAB(2)='p4pi.dat' TAUTAB(2)=0.3 WTAB(2)=0.9 SPABND(2)=0 SPABND(3)=-1 /\n");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_TRUE(contains(r.console, " Layer 2: its phase function with the table of file p4pi.dat has (1/2) integral of "
                                    "P dcos(theta) = 12.566, more scattering than there is."))
        << r.console;
    for (const char* f : {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd", "TAPE10I.DAT.partial"})
        EXPECT_FALSE(dir.exists(f)) << f;
    // Found in the check pass, before the run changed anything in the folder.
    EXPECT_FALSE(dir.exists("layerbuild_unfinished"));
    // The first case alone runs, and reports the peak its table leaves out.
    dir.write("namlist.int", "&PFUNCS PLANET='none' NCOEFS=4 WAVL=0.5 F0=1 TAUTAB(1)=0.3 WTAB(1)=0.9 "
                             "PHASETAB(1)='cut.dat' SPABND(2)=-1 /\n");
    const auto sound = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(sound.status, 0) << sound.console;
    // A table with mean 0.75 leaves out 1 - 0.75 = 0.25 of the scattering. The layer's albedo of
    // 0.9 does not enter, as the share is of the scattered light.
    EXPECT_TRUE(contains(sound.console, " Layer  1:  25.0 % of the scattering is taken as a forward peak"))
        << sound.console;
}

// ---- bad case files: one message naming file and line, status 1 ----

TEST(LayerbuildRun, BadCaseFilesGiveOneMessageAndStatusOne) {
    // 65*1 is a repeat count, 65 values of 1, and TAUHG has 32 slots, so 33 is the first subscript
    // above its range. The first two rows spread the group over several lines to show that the
    // message names the line of the fault and not that of the group's start.
    struct Case {
        std::string namlist;
        std::string message;
    } cases[] = {
        {"&PFUNCS\n WAVL 0.5 /\n", "namlist.int, line 2: '=' expected after WAVL"},
        {"&PFUNCS\n\n FOO = 1 /\n", "namlist.int, line 3: unknown variable FOO"},
        {"&PFUNCS TAUHG(33) = 1 /\n", "namlist.int, line 1: subscript out of bounds in TAUHG(33)"},
        {"&PFUNCS LAYERDEF = 65*1 /\n", "namlist.int, line 1: too many values for LAYERDEF"},
        {"&PFUNCS WAVL = 0.5.1 /\n", "namlist.int, line 1: malformed number '0.5.1' for WAVL"},
        {"&PFUNCS WAVL = 0.5\n", "namlist.int, line 1: the file ends inside group PFUNCS"},
    };
    for (const Case& c : cases) {
        LayerbuildRun run(c.namlist);
        EXPECT_EQ(run.result.status, 1) << c.namlist;
        // rfind from position 0 can match only at the very start, so this tests that the console
        // begins with the message.
        EXPECT_EQ(run.result.console.rfind(" layerbuild: " + c.message, 0), 0u) << run.result.console;
        EXPECT_EQ(std::count(run.result.console.begin(), run.result.console.end(), '\n'), 1) << run.result.console;
        EXPECT_FALSE(contains(run.dir.read("tape10_rec_nos"), "end of run"));
    }
}

// The whole case file is read before any output: a bad second group stops
// the run before the first case is processed.
TEST(LayerbuildRun, BadSecondGroupStopsBeforeAnyOutput) {
    LayerbuildRun run("&PFUNCS PLANET='none' F0=1 SPABND(1)=-1 /\n&PFUNCS WAVL=x /\n");
    EXPECT_EQ(run.result.status, 1);
    // Equality with the whole console text also shows that the first group, which is well formed,
    // printed nothing, not even its NAMLIST read OK.
    EXPECT_EQ(run.result.console, " layerbuild: namlist.int, line 2: malformed number 'x' for WAVL\n");
    for (const char* file : {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd"})
        EXPECT_FALSE(run.dir.exists(file)) << file;
}

}  // namespace
