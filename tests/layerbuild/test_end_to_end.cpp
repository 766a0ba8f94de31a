// Both programs in turn on small cases: layerbuild writes the layer
// database, skyadd reads it back case by case.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "particles/size_file_fixture.hpp"
#include "database/layer_database.hpp"
#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

void expect_physical_albedos(const std::vector<double>& row) {
    ASSERT_EQ(row.size(), 5u);
    EXPECT_GT(row[3], 0.0);
    EXPECT_LT(row[3], 1.0);
    EXPECT_GT(row[4], 0.0);
}

struct Chain {
    ScratchDir dir;
    ScratchDir::Result layer, sky;
    explicit Chain(const std::string& namlist, const std::vector<std::pair<std::string, std::string>>& files = {},
                   bool add_after_a_failed_layer_run = false) {
        dir.write("namlist.int", namlist);
        for (const auto& [name, content] : files) dir.write(name, content);
        std::string thetas;
        for (int level = 1; level <= 32; ++level) thetas += "30.0\n";
        dir.write("THETAS_LAYER.DAT", thetas);
        dir.write("atmos.new", "test atmosphere\n");
        layer = dir.run(SKYRT_LAYERBUILD);
        if (layer.status == 0 || add_after_a_failed_layer_run) sky = dir.run(SKYRT_SKYADD);
    }
    // The albedo lines of INTENSI.ALB: min, max, centre, spherical, geometric.
    std::vector<std::vector<double>> albedos() const {
        std::vector<std::vector<double>> rows;
        const auto lines = dir.lines("INTENSI.ALB");
        for (std::size_t k = 1; k < lines.size(); ++k) {
            std::istringstream in(lines[k]);
            std::vector<double> row;
            double v;
            while (in >> v) row.push_back(v);
            rows.push_back(row);
        }
        return rows;
    }
    // The component optical depths of layer L in TAU&W.wpd: Rayleigh,
    // particles, aggregates, haze, tabulated, absorption, and the total.
    std::vector<double> layer_depths(int L) const {
        const auto table = dir.lines("TAU&W.wpd");
        std::vector<double> depths;
        const std::size_t line = static_cast<std::size_t>(2 * L);  // after the interval line and the heading
        if (line >= table.size()) return depths;
        std::istringstream in(table[line].substr(table[line].find("TAU:") + 4));
        double v;
        while (in >> v) depths.push_back(v);
        return depths;
    }
    // A single-case run ends normally with one band of physical albedos.
    void expect_one_physical_band() const {
        expect_both_end_normally();
        const auto rows = albedos();
        ASSERT_EQ(rows.size(), 1u);
        expect_physical_albedos(rows[0]);
    }
    void expect_both_end_normally() const {
        ASSERT_EQ(layer.status, 0) << layer.console;
        EXPECT_NE(layer.console.find("NORMAL EXIT"), std::string::npos);
        ASSERT_EQ(sky.status, 0) << sky.console;
        EXPECT_TRUE(dir.exists("model_done"));
    }
};


// A Rayleigh-only bottom layer has three Fourier terms, more than a Hapke
// ground of NCOEFS = 2: the ground block must still hold exactly the terms
// its interval entry lists, or the next case is read from the wrong records.
TEST(EndToEnd, RayleighLayerOverAHapkeGroundFollowedByASecondCase) {
    const Chain chain(
        "&PFUNCS PLANET='none' NCOEFS=2 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 TAURAY(1)=0.3\n"
        " SPABND(2)=-1 GR=0.4 HAPKE_B0=0.5 HAPKE_B=0.2 HAPKE_C=0.6 HAPKE_H=0.1 /\n"
        "&PFUNCS WAVL=0.7 WAVLMIN=0.65 WAVLMAX=0.75 TAURAY(1)=0.1 /\n");
    chain.expect_both_end_normally();
    const auto rows = chain.albedos();
    ASSERT_EQ(rows.size(), 2u) << chain.dir.read("INTENSI.ALB");
    EXPECT_EQ(rows[0][0], 0.45);
    EXPECT_EQ(rows[1][0], 0.65);
    for (const auto& row : rows) expect_physical_albedos(row);
    // Less Rayleigh scattering above the same ground at the longer wavelength.
    EXPECT_LT(rows[1][3], rows[0][3]);
}

// A case refused while the run goes on leaves no database: the outputs of a
// run are complete or absent. The adding program sees that layerbuild did
// not finish, says so, and fails without a report.
TEST(EndToEnd, RefusedSecondCaseLeavesNoDatabaseAndSkyaddSaysWhy) {
    const Chain chain(
        "&PFUNCS PLANET='none' F0=1 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 TAURAY(1)=0.2 SPABND(2)=-1 GR=0.3 /\n"
        "&PFUNCS WAVL=0.7 WAVLMIN=0.65 WAVLMAX=0.75 TAURAY(1)=0 SPABND(2)=0 /\n",
        {}, true);
    EXPECT_EQ(chain.layer.status, 1);
    EXPECT_NE(chain.layer.console.find("nothing to add up"), std::string::npos) << chain.layer.console;
    EXPECT_NE(chain.layer.console.find("No slot is marked as the ground"), std::string::npos) << chain.layer.console;
    EXPECT_NE(chain.layer.console.find("The run stopped in case 2 of namlist.int (the group on line 2)"),
              std::string::npos)
        << chain.layer.console;
    EXPECT_FALSE(chain.dir.exists("TAPE10I.DAT"));
    EXPECT_FALSE(chain.dir.exists("tape10_rec_nos"));
    EXPECT_EQ(chain.sky.status, 1) << chain.sky.console;
    // Refused before any output: the folder holds no database at all.
    EXPECT_FALSE(chain.dir.exists("layerbuild_unfinished"));
    EXPECT_NE(chain.sky.console.find("There is no layer database in this folder"), std::string::npos)
        << chain.sky.console;
    EXPECT_TRUE(chain.albedos().empty());
    EXPECT_FALSE(chain.dir.exists("model_done"));
}

// A layer of zero depth writes no block but counts in MMAX: the adding then
// runs a Fourier term that no block has, which must add nothing.
TEST(EndToEnd, TermThatNoBlockHasAddsNothing) {
    const std::string haze =
        "&PFUNCS PLANET='none' NCOEFS=2 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 TAUHG(1)=0.4 WP(1)=0.9 "
        "G1(1)=0.5 F1(1)=1 ";
    const Chain with_empty_layer(haze + "WP(2)=0.5 SPABND(3)=-1 GR=0.3 /\n");
    const Chain without(haze + "SPABND(2)=-1 GR=0.3 /\n");
    with_empty_layer.expect_both_end_normally();
    without.expect_both_end_normally();
    rt::db::Reader db;
    ASSERT_TRUE(db.open(with_empty_layer.dir.file("TAPE10I.DAT").string()));
    const rt::db::IntervalRecord iv = db.read_interval(3);
    EXPECT_EQ(iv.NLAY, 2);
    EXPECT_EQ(iv.MMAX, 3) << "the zero-depth Rayleigh slot's three terms";
    EXPECT_EQ(with_empty_layer.dir.read("INTENSI.ALB"), without.dir.read("INTENSI.ALB"));
    EXPECT_NE(with_empty_layer.dir.read("INTENSI.OUT").find("USING  3 FOURIER TERMS"), std::string::npos);
}

// Each case is added with its own ground: a run may change the kind of its
// ground from case to case, and each band then equals that case run alone.
TEST(EndToEnd, EveryCaseKeepsItsOwnKindOfGround) {
    const std::string atmosphere =
        "&PFUNCS PLANET='none' NCOEFS=8 WAVL=0.5 F0=1.0 TAUHG(1)=0.3 WP(1)=0.9 G1(1)=0.6 F1(1)=1 SPABND(2)=-1 ";
    const std::string hapke = "WAVLMIN=0.45 WAVLMAX=0.55 GR=0.6 HAPKE_B0=0.4 HAPKE_B=0.2 HAPKE_C=0.7 HAPKE_H=0.1 /\n";
    const std::string lambert = "WAVL=0.7 WAVLMIN=0.65 WAVLMAX=0.75 GR=0.3 HAPKE_B0=0 HAPKE_B=0 HAPKE_C=0 HAPKE_H=0 /\n";
    const Chain run(atmosphere + hapke + atmosphere + lambert + atmosphere + hapke);
    const Chain hapke_alone(atmosphere + hapke);
    const Chain lambert_alone(atmosphere + lambert);
    run.expect_both_end_normally();
    const auto rows = run.albedos();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], hapke_alone.albedos()[0]);
    EXPECT_EQ(rows[1], lambert_alone.albedos()[0]);
    EXPECT_EQ(rows[2], rows[0]);
}

// A phase-function file in the ground slot selects the Hapke ground even
// with all four Hapke parameters 0: an isotropic Hapke surface, the same as
// one whose parameters leave the phase function 1 (B = B0 = 0).
TEST(EndToEnd, GroundChosenByAPhaseFunctionFileIsAddedAsHapke) {
    const std::string atmosphere =
        "&PFUNCS PLANET='none' NCOEFS=4 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 TAURAY(1)=0.2 SPABND(2)=-1 GR=0.6 ";
    const Chain by_file(atmosphere + "PHASETAB(2)='ground.tab' /\n");
    const Chain by_parameter(atmosphere + "HAPKE_C=0.5 /\n");
    by_file.expect_both_end_normally();
    by_parameter.expect_both_end_normally();
    EXPECT_EQ(by_file.albedos(), by_parameter.albedos());
}

TEST(EndToEnd, MieLayerOverALambertGround) {
    const Chain chain(
        "&PFUNCS PLANET='none' NCOEFS=24 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 NMIEPTS=24\n"
        " TAUMIE(1)=0.5 A(1)=0.3 B(1)=0.1 AMU1(1)=1.45 AMU2(1)=0.0 SPABND(2)=-1 GR=0.0 /\n");
    chain.expect_one_physical_band();
    EXPECT_NE(chain.dir.read("SINGLE.OUT").find("Mie scattering run for:"), std::string::npos);
}

TEST(EndToEnd, IrregularParticlesOverALambertGround) {
    const Chain chain(
        "&PFUNCS PLANET='none' NCOEFS=32 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 NMIEPTS=21\n"
        " TAUMIE(1)=0.4 A(1)=0.5 B(1)=0.1 AMU1(1)=1.5 AMU2(1)=0.001 RSURFACE(1)=1.0 XLARGE(1)=3.0\n"
        " G(1)=1.5 THETA_MIN(1)=120.0 SPABND(2)=-1 GR=0.2 /\n");
    chain.expect_one_physical_band();
    EXPECT_NE(chain.dir.read("SINGLE.OUT").find("scatttering"), std::string::npos)
        << "the irregular-particle report heads the layer's optics";
}

std::string structure_file() {
    std::string s = "Titan structure for the test\n  n                     Ptop      Pbot\n";
    for (int i = 1; i <= 4; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d%21s%9.1f %9.1f\n", i, "", 1000.0 * (i - 1), 1000.0 * i);
        s += line;
    }
    return s;
}

// Layer 1 spans structure layers 1 and 2; its particles come from the
// size-distribution file, whose file layers are the same structure layers.
TEST(EndToEnd, StructureAndSizeDistributionFilesForSphericalParticles) {
    auto den = [](int j, int) { return j >= 3 && j <= 10 ? 1.0e8 : 0.0; };
    const Chain chain(
        "&PFUNCS PLANET='none' NCOEFS=16 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 NMIEPTS=20\n"
        " STRUCFN='struct.dat' SIZFN='sizes.dat' LAYERDEF=1,2 TAURAY(1)=0.05\n"
        " AMU1(1)=1.5 AMU2(1)=0.001 SPABND(2)=-1 GR=0.1 /\n",
        {{"struct.dat", structure_file()}, {"sizes.dat", rt::testing::size_file(4, 12, den, "end\n")}});
    chain.expect_one_physical_band();
    // The particle optical depth is the file's number of particles times the
    // mean cross-section: the layer table shows a Mie depth above zero.
    const auto depths = chain.layer_depths(1);
    ASSERT_EQ(depths.size(), 7u);
    EXPECT_EQ(depths[0], 0.05);
    EXPECT_GT(depths[1], 0.0);
}

std::string fixture_text(const std::string& name) {
    std::ifstream in(rt::testing::fixture_path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fractal aggregates in the two layers above RAINLAYER, from the structure
// file's lines 1 to 10 and 11 to 20.
TEST(EndToEnd, AggregatesAboveTheRainLayer) {
    const Chain chain(
        "&PFUNCS PLANET='none' NCOEFS=16 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1.0 RAINLAYER=3\n"
        " STRUCFN='agg_structure.dat' LAYERDEF=1,10, 11,20 TAURAY=0.02,0.05 AMU1=2*1.65 AMU2=2*0.05\n"
        " SPABND(3)=-1 GR=0.1 /\n",
        {{"agg_structure.dat", fixture_text("particles/agg_structure.dat")}});
    chain.expect_one_physical_band();
    for (int L = 1; L <= 2; ++L) {
        const auto depths = chain.layer_depths(L);
        ASSERT_EQ(depths.size(), 7u);
        EXPECT_EQ(depths[1], 0.0);
        EXPECT_GT(depths[2], 0.0) << "layer " << L;
    }
}

}  // namespace
