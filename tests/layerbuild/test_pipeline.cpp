// Both programs in turn when a run fails: a layer run stopped part way leaves
// a database that the adding program reads up to its complete bands and
// then fails on; bad input in the case file leaves the files of the run
// before it as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

const std::string BAND_1 =
    "&PFUNCS PLANET='none' F0=1 NCOEFS=8 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 TAURAY(1)=0.2 TAUHG(1)=0.1 WP(1)=0.9\n"
    " G1(1)=0.6 F1(1)=1 SPABND(2)=-1 GR=0.3 /\n";
// Two cases of the band 0.65 to 0.75.
const std::string BAND_2_CASE_1 = "&PFUNCS WAVL=0.7 WAVLMIN=0.65 WAVLMAX=0.75 TAURAY(1)=0.1 /\n";
const std::string BAND_2_CASE_2 = "&PFUNCS WAVL=0.72 TAURAY(1)=0.08 /\n";

void write_inputs(const ScratchDir& dir, const std::string& namlist) {
    dir.write("namlist.int", namlist);
    dir.write("THETAS_LAYER.DAT", "30.0\n30.0\n");
    dir.write("atmos.new", "test atmosphere\n");
}

// Stops that come only while the cases run, in the second case of band 2.
struct LateStop {
    const char* what;
    std::string group;
    const char* message;
};

TEST(Pipeline, LayerRunStoppedInsideABandLeavesOnlyTheBandsBeforeIt) {
    ScratchDir sound;
    write_inputs(sound, BAND_1 + BAND_2_CASE_1 + BAND_2_CASE_2);
    ASSERT_EQ(sound.run(SKYRT_LAYERBUILD).status, 0);
    ASSERT_EQ(sound.run(SKYRT_SKYADD).status, 0);
    const std::vector<std::string> all_bands = sound.lines("INTENSI.ALB");
    ASSERT_EQ(all_bands.size(), 3u);

    const LateStop stops[] = {
        {"nothing to add up", "&PFUNCS WAVL=0.72 TAURAY(1)=0 TAUHG(1)=0 SPABND(2)=0 /\n", "nothing to add up"},
        {"particle optics without integration limits",
         "&PFUNCS WAVL=0.72 NMIEPTS=24 NMIE(1)=1e9 A(1)=0.3 B(1)=0.99 AMU1(1)=1.45 /\n",
         "INTEGRATION LIMITS NOT FOUND"},
    };
    for (const LateStop& s : stops) {
        ScratchDir dir;
        write_inputs(dir, BAND_1 + BAND_2_CASE_1 + s.group);
        dir.write("model_done", "");  // left by an earlier run
        const auto layer = dir.run(SKYRT_LAYERBUILD);
        EXPECT_EQ(layer.status, 1) << s.what << ": " << layer.console;
        EXPECT_NE(layer.console.find(s.message), std::string::npos) << layer.console;
        EXPECT_NE(layer.console.find("The run stopped in case 3 of namlist.int (the group on line 4)"),
                  std::string::npos)
            << layer.console;
        const auto sky = dir.run(SKYRT_SKYADD);
        EXPECT_EQ(sky.status, 1) << s.what << ": " << sky.console;
        EXPECT_NE(sky.console.find("ends after case 2"), std::string::npos) << sky.console;
        EXPECT_NE(sky.console.find("layerbuild did not finish"), std::string::npos) << sky.console;
        EXPECT_FALSE(dir.exists("model_done")) << s.what;
        // Band 1 is complete and the same as in the sound run; band 2 lacks a case.
        EXPECT_EQ(dir.lines("INTENSI.ALB"), std::vector<std::string>(all_bands.begin(), all_bands.begin() + 2))
            << s.what;
    }
}

// Bad input anywhere in the case file, in the values or in a file a case
// names: the run stops before it opens an output, and the database, its log
// and both reports of the run before are byte for byte as they were, so the
// adding program still reproduces that run.
TEST(Pipeline, TypoInTheCaseFileLeavesThePreviousRunAsItWas) {
    ScratchDir dir;
    write_inputs(dir, BAND_1 + BAND_2_CASE_1 + BAND_2_CASE_2);
    ASSERT_EQ(dir.run(SKYRT_LAYERBUILD).status, 0);
    ASSERT_EQ(dir.run(SKYRT_SKYADD).status, 0);
    const char* outputs[] = {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd", "INTENSI.ALB"};
    std::vector<std::string> before;
    for (const char* f : outputs) before.push_back(dir.read(f));

    const struct {
        const char* what;
        std::string last_group;
        const char* message;
    } typos[] = {
        {"a malformed number", "&PFUNCS WAVL=0.7.2 /\n", "namlist.int, line 4: malformed number '0.7.2' for WAVL"},
        {"an unknown variable", "&PFUNCS WAVEL=0.72 /\n", "namlist.int, line 4: unknown variable WAVEL"},
        {"an albedo above 1", "&PFUNCS WAVL=0.72 WP(1)=9 /\n", "Layer 1: WP(1) = 9 lies outside [0, 1]"},
        {"a missing phase-function file", "&PFUNCS WAVL=0.72 TAUTAB(1)=0.1 WTAB(1)=1 PHASETAB(1)='gone.tab' /\n",
         "Phase function file missing"},
    };
    for (const auto& t : typos) {
        dir.write("namlist.int", BAND_1 + BAND_2_CASE_1 + t.last_group);
        const auto r = dir.run(SKYRT_LAYERBUILD);
        EXPECT_EQ(r.status, 1) << t.what;
        EXPECT_NE(r.console.find(t.message), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("NAMLIST read OK"), std::string::npos) << "no case was processed: " << r.console;
        for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(dir.read(outputs[k]) == before[k]) << t.what << ": " << outputs[k];
        ASSERT_EQ(dir.run(SKYRT_SKYADD).status, 0) << t.what;
        EXPECT_EQ(dir.read("INTENSI.ALB"), before[4]) << t.what;
    }
}

}  // namespace
