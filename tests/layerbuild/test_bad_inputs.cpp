// Inputs that no atmosphere can have, each a small case file and at most one
// file beside it. Every one stops with status 1 and a message that names what
// is wrong; none may hang, crash or pass. Faults found in the case file's
// values leave no output of the run at all.
#include <gtest/gtest.h>

#include <ostream>
#include <filesystem>
#include <string>

#include "particles/size_file_fixture.hpp"
#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

const std::string CASE = "&PFUNCS PLANET='none' F0=1 NCOEFS=8 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 ";
const std::string MIE = "NMIEPTS=24 NMIE(1)=1e9 A(1)=0.3 B(1)=0.1 AMU1(1)=1.45 ";
const std::string IRREGULAR =
    "TAUMIE(1)=0.4 A(1)=0.5 B(1)=0.1 AMU1(1)=1.5 AMU2(1)=0.001 RSURFACE(1)=1.0 XLARGE(1)=3.0 G(1)=1.5 "
    "THETA_MIN(1)=120.0 ";
const std::string GROUND = "SPABND(2)=-1 GR=0.2 /\n";

// Three bins of one file layer; `second` particles in bin 2.
std::string sizes(double second) {
    return rt::testing::size_file(1, 3, [second](int j, int) { return j == 2 ? second : 1.0e5; }, "end\n");
}

struct BadInput {
    const char* what;
    std::string namlist;
    std::string file;  // name of the file beside it ("" for none)
    std::string content;
    const char* message;
};

std::ostream& operator<<(std::ostream& o, const BadInput& b) { return o << b.what; }

const BadInput bad_inputs[] = {
    {"haze albedo above 1", CASE + "TAUHG(1)=0.5 WP(1)=1.05 G1(1)=0.5 F1(1)=1 " + GROUND, "", "",
     "Layer 1: WP(1) = 1.05 lies outside [0, 1]"},
    {"particle albedo above 1", CASE + MIE + "WMIE(1)=1.2 " + GROUND, "", "", "Layer 1: WMIE(1) = 1.2 lies outside"},
    {"negative tabulated albedo", CASE + "TAURAY(1)=0.1 WTAB(1)=-0.1 " + GROUND, "", "",
     "Layer 1: WTAB(1) = -0.1 lies outside"},
    {"aggregate albedo of 2", CASE + "TAURAY(1)=0.1 WAGG(1)=2 " + GROUND, "", "", "Layer 1: WAGG(1) = 2 lies outside"},
    {"Lambert ground reflecting 1.5 times", CASE + "TAURAY(1)=0.1 SPABND(2)=-1 GR=1.5 /", "", "",
     "GR = 1.5 lies outside [0, 1]"},
    {"negative imaginary refractive index", CASE + MIE + "AMU2(1)=-0.01 " + GROUND, "", "",
     "Layer 1: AMU2(1) = -0.01: the imaginary part of the refractive index"},
    {"negative particle optical depth", CASE + "TAUMIE(1)=-0.3 " + GROUND, "", "", "TAUMIE(1) = -0.3"},
    {"negative particle column", CASE + MIE + "NMIE(1)=-5 " + GROUND, "", "", "NMIE(1) = -5"},
    {"negative absorption depth", CASE + "TAURAY(1)=0.1 TAUABS(2,1)=-0.2 " + GROUND, "", "", "TAUABS(2, 1) = -0.2"},
    {"absorption that comes out negative",
     "&PFUNCS PLANET='SATURN' F0=1 NCOEFS=8 WAVL=0.5 DELTAP(1)=1 MRABSORB(1,1)=-0.1 ABSCOEF(1)=1 " + GROUND, "", "",
     "Layer 1: MRABSORB(1, 1) = -0.1 lies outside [0, 1]: a mixing ratio is a fraction of the gas"},
    {"a view along the horizon", CASE + "TAURAY(1)=0.1 EMISANG(2)=90 " + GROUND, "", "", "EMISANG(2) = 90"},
    {"a view from below the horizon", CASE + "TAURAY(1)=0.1 EMISANG=30, 120 " + GROUND, "", "", "EMISANG(2) = 120"},
    {"a negative emission angle other than no view", CASE + "TAURAY(1)=0.1 EMISANG(1)=-0.5 " + GROUND, "", "",
     "EMISANG(1) = -0.5"},
    {"no solar flux", "&PFUNCS PLANET='none' NCOEFS=8 WAVL=0.5 TAURAY(1)=0.1 " + GROUND, "", "",
     "F0 = 0: the solar flux of the case must be positive"},
    {"size distribution near B = 1", CASE + "NMIEPTS=24 NMIE(1)=1e9 A(1)=0.3 B(1)=0.99 AMU1(1)=1.45 " + GROUND, "",
     "", "INTEGRATION LIMITS NOT FOUND"},
    {"phase table of 0 to 11 degrees", CASE + "TAUTAB(1)=0.3 WTAB(1)=1 PHASETAB(1)='narrow.tab' " + GROUND,
     "narrow.tab", "0 100\n3 50\n6 20\n9 10\n11 5\n",
     "narrow.tab: its angles run from 0.000000 to 11.000000 degrees; a phase-function table must reach within 1 "
     "degree of 0 and of 180"},
    {"negative particle count in a size file",
     CASE + "SIZFN='sizes.dat' LAYERDEF=1,1 AMU1(1)=1.5 NMIEPTS=10 " + GROUND, "sizes.dat", sizes(-2.0e4),
     "sizes.dat, line 7: bin 2 of file layer 1 holds -20000 particles"},
    {"wavelength whose wave number overflows",
     "&PFUNCS PLANET='none' F0=1 NCOEFS=8 WAVL=1e-320 SIZFN='sizes.dat' LAYERDEF=1,1 AMU1(1)=1.5 NMIEPTS=10 " +
         GROUND,
     "sizes.dat", sizes(2.0e4), "the wave number 2 pi / WAVL is not a finite number"},
    {"an absorbing index of 1e8: a Mie series without end", CASE + MIE + "AMU2(1)=1e8 " + GROUND, "", "",
     "Layer 1: a sphere of size parameter X = "},
    {"an absorbing index of 1e10: a term count beyond any integer", CASE + MIE + "AMU2(1)=1e10 " + GROUND, "", "",
     "more than the Mie work arrays serve"},
    {"irregular particles with 2^31 - 1 radius points", CASE + "NMIEPTS=2147483647 " + IRREGULAR + GROUND, "", "",
     "Layer 1: NMIEPTS = 2147483647, but the size integration takes at most 512"},
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, StopWithTheirMessageAndStatusOne) {
    const BadInput& b = GetParam();
    ScratchDir dir;
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    dir.write("namlist.int", b.namlist);
    if (!b.file.empty()) dir.write(b.file, b.content);
    const auto r = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find(b.message), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("case 1 of namlist.int (the group on line 1)"), std::string::npos) << r.console;
    // Found while the case file is checked, before any output.
    for (const char* f : {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "layerbuild_unfinished"})
        EXPECT_FALSE(dir.exists(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Findings, BadInputs, ::testing::ValuesIn(bad_inputs));

// Solar zenith angles that the adding program cannot serve: a good database
// without extra directions (as versions before them wrote it), a bad
// THETAS_LAYER.DAT.
TEST(BadInputs, SolarZenithAnglesBeyondTheQuadrature) {
    const struct {
        const char* angle;
        const char* message;
    } angles[] = {
        {"-30", "THETAS_LAYER.DAT, line 1: the solar zenith angle of level 1 (-30.000 degrees) is negative"},
        {"90", "(90.000 degrees) lies beyond the limit of 89.376 degrees, the most oblique of the quadrature "
               "directions"},
        {"89.5", "(89.500 degrees) lies beyond the limit of 89.376 degrees"},
    };
    ScratchDir dir;
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    dir.write("namlist.int", CASE + "TAURAY(1)=0.2 " + GROUND);
    dir.write("atmos.new", "structure\n");
    ASSERT_EQ(dir.run(SKYRT_LAYERBUILD).status, 0);
    std::filesystem::remove(dir.file("TAPE10X.DAT"));
    for (const auto& a : angles) {
        dir.write("THETAS_LAYER.DAT", std::string(a.angle) + "\n" + a.angle + "\n");
        const auto r = dir.run(SKYRT_SKYADD);
        EXPECT_EQ(r.status, 1) << a.angle << ": " << r.console;
        EXPECT_NE(r.console.find(a.message), std::string::npos) << r.console;
        EXPECT_FALSE(dir.exists("model_done")) << a.angle;
    }
    // Just inside the limit the run ends normally, with positive fluxes.
    dir.write("THETAS_LAYER.DAT", "89.3\n89.3\n");
    const auto r = dir.run(SKYRT_SKYADD);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(dir.exists("model_done"));
}

// A database whose extra directions belong to other suns than the
// THETAS_LAYER.DAT of the adding run is refused before any output, with
// both sets of angles; the same suns in another order of levels are other
// suns too, since each level takes its own.
TEST(BadInputs, DatabaseOfOtherSolarAnglesIsRefused) {
    ScratchDir dir;
    dir.write("THETAS_LAYER.DAT", "60.0\n45.0\n");
    dir.write("namlist.int", CASE + "TAURAY(1)=0.2 " + GROUND);
    dir.write("atmos.new", "structure\n");
    ASSERT_EQ(dir.run(SKYRT_LAYERBUILD).status, 0);
    dir.write("THETAS_LAYER.DAT", "30.0\n30.0\n");
    const auto r = dir.run(SKYRT_SKYADD);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("built for the solar zenith angles 60.000, 45.000 degrees, but THETAS_LAYER.DAT "
                             "gives 30.000 degrees"),
              std::string::npos)
        << r.console;
    EXPECT_FALSE(dir.exists("INTENSI.OUT"));
    EXPECT_FALSE(dir.exists("model_done"));
    dir.write("THETAS_LAYER.DAT", "60.0\n45.0\n");
    EXPECT_EQ(dir.run(SKYRT_SKYADD).status, 0);
}

// The documented flags keep their meaning: a negative TAURAY counts as 0, a
// TAUHG of -1 keeps an empty slot as the ground, and the slots below the
// ground are never read, whatever they hold.
TEST(BadInputs, DocumentedFlagsAndUnusedSlotsAreNotRefused) {
    ScratchDir dir;
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    dir.write("namlist.int", CASE + "TAURAY=0.2,-1 TAUHG(2)=0.1 WP(2)=0.9 F1(2)=1 TAUHG(3)=-1 GR=0.3 WP(4)=7 "
                                    "AMU2(4)=-1 TAUMIE(5)=-2 /\n");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(r.status, 0) << r.console;
}

}  // namespace
