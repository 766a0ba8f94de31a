// Both programs in turn when a run fails: a layer run stopped part way, or
// stopped by bad input in the case file, leaves the files of the run before
// it as they were, and the adding program refuses to add that run's
// database under the case file that failed.
#include <gtest/gtest.h>

#include <cstdio>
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

const char* const OUTPUTS[] = {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd",
                               "INTENSI.OUT", "INTENSI.ALB", "INTENSI.nc"};

std::vector<std::string> outputs_of(const ScratchDir& dir) {
    std::vector<std::string> bytes;
    for (const char* f : OUTPUTS) bytes.push_back(dir.read(f));
    return bytes;
}

// A sound run of both programs, whose outputs a failed run must leave.
std::vector<std::string> sound_run(const ScratchDir& dir) {
    write_inputs(dir, BAND_1 + BAND_2_CASE_1 + BAND_2_CASE_2);
    EXPECT_EQ(dir.run(SKYRT_LAYERBUILD).status, 0);
    EXPECT_EQ(dir.run(SKYRT_SKYADD).status, 0);
    EXPECT_TRUE(dir.exists("model_done"));
    return outputs_of(dir);
}

// After a failed layerbuild: every file of the sound run byte for byte as it
// was, and skyadd refuses the database with the advice to run layerbuild
// again, writes nothing and leaves no model_done.
void expect_previous_run_kept_and_refused(const ScratchDir& dir, const std::vector<std::string>& before,
                                          const std::string& what) {
    const std::vector<std::string> after = outputs_of(dir);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_TRUE(after[k] == before[k]) << what << ": " << OUTPUTS[k] << " changed";
    const auto sky = dir.run(SKYRT_SKYADD);
    EXPECT_EQ(sky.status, 1) << what << ": " << sky.console;
    EXPECT_NE(sky.console.find("Run layerbuild again"), std::string::npos) << what << ": " << sky.console;
    EXPECT_FALSE(dir.exists("model_done")) << what;
    EXPECT_TRUE(outputs_of(dir) == before) << what << ": skyadd changed an output";
    for (const char* f : OUTPUTS) EXPECT_FALSE(dir.exists(std::string(f) + ".partial")) << what << ": " << f;
}

TEST(Pipeline, LayerRunStoppedInsideABandKeepsThePreviousRun) {
    const LateStop stops[] = {
        {"nothing to add up", "&PFUNCS WAVL=0.72 TAURAY(1)=0 TAUHG(1)=0 SPABND(2)=0 /\n", "nothing to add up"},
        {"particle optics without integration limits",
         "&PFUNCS WAVL=0.72 NMIEPTS=24 NMIE(1)=1e9 A(1)=0.3 B(1)=0.99 AMU1(1)=1.45 /\n",
         "INTEGRATION LIMITS NOT FOUND"},
    };
    for (const LateStop& s : stops) {
        ScratchDir dir;
        const std::vector<std::string> before = sound_run(dir);
        dir.write("namlist.int", BAND_1 + BAND_2_CASE_1 + s.group);
        const auto layer = dir.run(SKYRT_LAYERBUILD);
        EXPECT_EQ(layer.status, 1) << s.what << ": " << layer.console;
        EXPECT_NE(layer.console.find(s.message), std::string::npos) << layer.console;
        EXPECT_NE(layer.console.find("The run stopped in case 3 of namlist.int (the group on line 4)"),
                  std::string::npos)
            << layer.console;
        expect_previous_run_kept_and_refused(dir, before, s.what);
    }
}

// Bad input anywhere in the case file, in the values or in a file a case
// names: the run stops before it opens an output, and every file of the run
// before is byte for byte as it was; the adding program refuses to report
// that run's database under the edited case file.
TEST(Pipeline, TypoInTheCaseFileLeavesThePreviousRunAsItWas) {
    ScratchDir dir;
    const std::vector<std::string> before = sound_run(dir);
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
        expect_previous_run_kept_and_refused(dir, before, t.what);
    }
}

// A structure file of `layers` data lines after its two heading lines.
std::string structure(int layers) {
    std::string s = "structure\n  N                    PTOP      PBOT\n";
    for (int k = 1; k <= layers; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d%20s%10.1f%10.1f\n", k, "", 100.0 * (k - 1), 100.0 * k);
        s += line;
    }
    return s;
}

// Values no atmosphere or ground can have, in the last case: each stops the
// run with status 1 before any output, naming the variable (with its layer
// where it has one) and the case, and leaves the sound run's files.
TEST(Pipeline, ImpossibleValuesStopBeforeAnyOutput) {
    ScratchDir dir;
    const std::vector<std::string> before = sound_run(dir);
    std::string negative;
    for (int k = 0; k <= 180; ++k) negative += std::to_string(k) + (k == 90 ? " -0.5\n" : " 1.0\n");
    dir.write("negative.tab", negative);
    std::string four_pi;
    for (int k = 0; k <= 180; ++k) four_pi += std::to_string(k) + " 12.566370614359172\n";
    dir.write("four_pi.tab", four_pi);
    dir.write("short.str", structure(3));
    dir.write("long.str", structure(60));
    const std::string irregular = "TAUMIE(1)=0.4 A(1)=0.5 B(1)=0.1 AMU1(1)=1.5 AMU2(1)=0.001 RSURFACE(1)=1.0 "
                                  "XLARGE(1)=3.0 G(1)=1.5 THETA_MIN(1)=120.0 ";
    const std::string mie = "NMIEPTS=24 NMIE(1)=1e9 A(1)=0.3 B(1)=0.1 AMU1(1)=1.45 ";
    const struct {
        std::string group;
        const char* message;
    } impossible[] = {
        {"F1(1)=1.26", "Layer 1: F1(1) = 1.26 lies outside [0, 1]"},
        {"G1(1)=1.5", "Layer 1: G1(1) = 1.5: a Henyey-Greenstein asymmetry parameter lies strictly between -1 and 1"},
        {"HAPKE_C=2", "HAPKE_C = 2 lies outside [0, 1]"},
        {"HAPKE_C=1e308", "HAPKE_C = 1e+308 lies outside [0, 1]"},
        {"HAPKE_B0=1e6", "HAPKE_B0 = 1e+06 lies outside [0, 1]"},
        {"HAPKE_B0=-0.5", "HAPKE_B0 = -0.5 lies outside [0, 1]"},
        {"F0=1e308", "F0 = 1e+308 is beyond 1e+30"},
        {"MRABSORB(1,1)=5", "Layer 1: MRABSORB(1, 1) = 5 lies outside [0, 1]"},
        {"WAVLMIN=-0.1", "WAVLMIN = -0.1, WAVLMAX = 0.75: the ends of the wavelength interval cannot be negative"},
        {"WAVLMIN=0.8 WAVLMAX=0.7", "WAVLMIN = 0.8 lies above WAVLMAX = 0.7: the ends of the wavelength interval are "
                                    "reversed"},
        {"WAVL=0.9", "WAVL = 0.9 lies outside its interval WAVLMIN = 0.65 to WAVLMAX = 0.75 um"},
        {"WAVL=620 WAVLMIN=600 WAVLMAX=640", "WAVL = 620 is beyond 50 um: wavelengths are in micrometres (um)"},
        {"LAT=1000", "LAT = 1000: a latitude lies between -90 and 90 degrees"},
        {"TAUTAB(1)=0.1 WTAB(1)=1 PHASETAB(1)='negative.tab'",
         "negative.tab, line 91: the phase function at 90.000000 degrees is -0.500000; a phase function cannot be "
         "negative"},
        // Found by the layer optics of the case, run ahead of the outputs.
        {"STRUCFN='gone.str'", "gone.str: cannot open the structure file named by STRUCFN: No such file"},
        {"STRUCFN='long.str'", "The structure file long.str holds more than 49 layers"},
        {"STRUCFN='short.str' LAYERDEF=1,5",
         "Layer 1: LAYERDEF(1), LAYERDEF(2) = 1, 5 lie outside the 3 layers of the structure file short.str"},
        {mie + "AMU2(1)=1e8", "Layer 1: a sphere of size parameter X = "},
        {"NMIEPTS=2147483647 " + irregular, "Layer 1: NMIEPTS = 2147483647, but the size integration takes at most"},
        {"NMIEPTS=24 " + irregular + "XLARGE(1)=-3", "Layer 1: XLARGE = -3"},
        {"NMIEPTS=24 " + irregular + "AMU1(1)=0", "Layer 1: the real part of the refractive index, AMU1 = 0"},
        {"NMIE(1)=1e9 A(1)=0 AMU1(1)=1.45 NMIEPTS=24",
         "Layer 1: particles with A = 0 take their size distribution from the file SIZFN, which is blank"},
        {"HAPKE_B=1 HAPKE_C=0.5", "HAPKE_B = 1: the asymmetry of the Hapke lobes lies between -1 and 1"},
        {"TAUTAB(1)=0.1 WTAB(1)=1 PHASETAB(1)='four_pi.tab'",
         "Layer 1: its phase function with the table of file four_pi.tab has (1/2) integral of P dcos(theta) = "},
        {"SPABND(2)=0 TAURAY=31*0.01 SPABND(32)=-1", "The case has 32 layer blocks"},
        {"TAURAY(1)=1.7e308", "Layer 1: its optical depth 1.7e+308 (Rayleigh 1.7e+308"},
    };
    for (const auto& i : impossible) {
        dir.write("namlist.int", BAND_1 + BAND_2_CASE_1 + "&PFUNCS WAVL=0.72 " + i.group + " /\n");
        const auto r = dir.run(SKYRT_LAYERBUILD);
        EXPECT_EQ(r.status, 1) << i.group;
        EXPECT_NE(r.console.find(i.message), std::string::npos) << i.group << ": " << r.console;
        EXPECT_NE(r.console.find("case 3 of namlist.int (the group on line 4)"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("NAMLIST read OK"), std::string::npos) << i.group << ": a case was processed";
        expect_previous_run_kept_and_refused(dir, before, i.group);
    }
}

// A case file edited after a sound layerbuild: skyadd names the first line
// that differs and adds nothing; the case file put back, it runs again.
TEST(Pipeline, CaseFileEditedAfterLayerbuildIsRefused) {
    ScratchDir dir;
    const std::vector<std::string> before = sound_run(dir);
    const std::string sound_case_file = dir.read("namlist.int");
    dir.write("namlist.int", BAND_1 + BAND_2_CASE_1 + "&PFUNCS WAVL=0.72 TAURAY(1)=0.09 /\n");
    const auto sky = dir.run(SKYRT_SKYADD);
    EXPECT_EQ(sky.status, 1) << sky.console;
    EXPECT_NE(sky.console.find("namlist.int is not the case file TAPE10I.DAT was made from: the two differ from "
                               "line 4 on"),
              std::string::npos)
        << sky.console;
    EXPECT_FALSE(dir.exists("model_done"));
    EXPECT_TRUE(outputs_of(dir) == before);
    dir.write("namlist.int", sound_case_file);
    EXPECT_EQ(dir.run(SKYRT_SKYADD).status, 0);
    EXPECT_TRUE(dir.exists("model_done"));
}

}  // namespace
