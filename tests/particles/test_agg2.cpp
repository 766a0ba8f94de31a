// The fractal-aggregate component of a layer: the structure file read once
// per run, the optical depths, the albedo and the scattering-weighted phase
// function of AGG2, and its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "particles/agg2.hpp"
#include "particles/test_agg_support.hpp"

namespace rt::particles {
namespace {

using testing::AggLine;
using testing::AggLines;
using testing::half_integral;

constexpr double WAVL = 0.5;
constexpr double AMU1 = 1.65, AMU2 = 0.05;  // tholin-like haze

struct LayerResult {
    double TAGG = -1, WAGGL = -1;
    PhaseTable PAGG{};
};

class Agg2Test : public ::testing::Test {
protected:
    LayerResult layer(int L, int LAYER1, int LAYER2, const std::string& STRUCFN, double wavl = WAVL,
                      double n = AMU1, double k = AMU2) {
        LayerResult r;
        r.PAGG.fill(-1.0);
        AGG2(L, wavl, n, k, STRUCFN, LAYER1, LAYER2, table, r.TAGG, r.WAGGL, r.PAGG, *work, console);
        return r;
    }
    // One structure line's aggregate, computed directly.
    struct LineOptics {
        double taus = 0, taua = 0;
        PhaseTable P{};
    };
    LineOptics line_optics(const AggLine& l, double n = AMU1, double k = AMU2) {
        LineOptics o;
        double QSAGG = 0, QAAGG = 0;
        PhaseTable PPOL{}, PS11{}, PS33{};
        const int NMON = static_cast<int>(l.NMON);
        AGG_MAKE_271(NMON, l.RMON * 2.0 * 3.14159265358979 / WAVL, n, k, QSAGG, QAAGG, o.P, PPOL, PS11, PS33,
                     *make_work, console);
        const double column = l.NAGG * (l.ZTOP - l.ZBOT) * 1e-8;  // per cm^2, with um^2 cross-sections
        const double area = 3.14159265358979 * l.RMON * l.RMON * std::pow(NMON, 2.0 / 3.0);
        o.taus = QSAGG * area * column;
        o.taua = QAAGG * area * column;
        return o;
    }
    std::string structure(const AggLines& lines, const std::string& name = "structure.dat") {
        return testing::write_structure(dir, name, lines);
    }
    // The stop's text, or "" when AGG2 returns.
    std::string stop_text(int L, int LAYER1, int LAYER2, const std::string& STRUCFN, double wavl = WAVL) {
        try {
            layer(L, LAYER1, LAYER2, STRUCFN, wavl);
        } catch (const Stop& s) {
            EXPECT_EQ(s.status(), 1);
            return s.what();
        }
        return "";
    }

    testing::ScratchDir dir;
    AggregateTable table;
    std::unique_ptr<Agg2Work> work = std::make_unique<Agg2Work>();
    std::unique_ptr<AggMake271Work> make_work = std::make_unique<AggMake271Work>();
    text::StringSink console;
};

const AggLine small_haze{410.0, 400.0, 2.0e6, 0.05, 256};
const AggLine large_haze{400.0, 390.0, 5.0e5, 0.08, 64};
const AggLine empty_line{390.0, 380.0, 0.0, 0.0, 0};  // no aggregates; radius and count unset

void expect_relative(const PhaseTable& a, const PhaseTable& b, double tolerance) {
    for (int i = 1; i <= NANG; ++i) EXPECT_NEAR(a(i), b(i), tolerance * std::fabs(b(i))) << "angle index " << i;
}

TEST_F(Agg2Test, ReadsTheStructureFileInFreeForm) {
    read_aggregate_table(testing::fixture_path("particles/agg_structure_freeform.dat").string(), 1, table);
    ASSERT_TRUE(table.loaded);
    // Commas, a read continued over lines (with a blank one), values beyond
    // the 10th, exponent forms: every line j holds the same pattern.
    for (int j = 1; j <= AGG_LINES; ++j) {
        EXPECT_DOUBLE_EQ(table.ZTOP(j), 1000.0 + j) << "line " << j;
        EXPECT_DOUBLE_EQ(table.ZBOT(j), j) << "line " << j;
        EXPECT_DOUBLE_EQ(table.NAGG(j), 100.0 * j) << "line " << j;
        EXPECT_DOUBLE_EQ(table.RMON(j), j / 1000.0) << "line " << j;
        EXPECT_EQ(table.NMON(j), j) << "line " << j;  // 4.9 on line 4 is truncated to 4
    }
}

TEST_F(Agg2Test, BadStructureFilesAreReportedWithFileAndLine) {
    AggLines lines{};
    const std::string full = structure(lines, "full.dat");
    std::string text = dir.read("full.dat");
    // 46 lines only.
    dir.write("short.dat", text.substr(0, text.rfind("47 ")));
    // A value that is not a number on line 5 of the file (structure line 3).
    std::string bad = text;
    bad.replace(bad.find("\n3 ") + 1, 1, "x");
    dir.write("bad.dat", bad);
    // A monomer count beyond any integer.
    std::string huge = text;
    const auto at = huge.find("\n3 ");
    huge.replace(at, huge.find('\n', at + 1) - at, "\n3 0 0 1 2 3 4 1 1 1e12");
    dir.write("huge.dat", huge);

    struct Case {
        const char* file;
        long line;
        const char* what;
    } cases[] = {{"short.dat", 48, "ends"}, {"bad.dat", 5, "not a number"}, {"huge.dat", 5, "monomer count"}};
    for (const Case& c : cases) {
        AggregateTable t;
        try {
            read_aggregate_table(dir.file(c.file).string(), 1, t);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const InputError& e) {
            EXPECT_EQ(std::filesystem::path(e.file()).filename(), c.file);
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t.loaded);
    }
}

TEST_F(Agg2Test, MissingOrBlankStructureFileStops) {
    EXPECT_EQ(stop_text(1, 1, 2, "nofile.dat"), "Error opening file nofile.dat");
    EXPECT_EQ(stop_text(1, 1, 2, "nofile.dat          "), "Error opening file nofile.dat          ");
    const std::string blank = stop_text(4, 1, 2, std::string(20, ' '));
    EXPECT_NE(blank.find("STRUCFN is blank"), std::string::npos) << blank;
    EXPECT_NE(blank.find("layer 4"), std::string::npos) << blank;
    EXPECT_FALSE(table.loaded);
}

// The values are loaded on the first call of the run and never again, also
// when a later case names another file.
TEST_F(Agg2Test, StructureFileIsReadOncePerRun) {
    AggLines lines{};
    lines[5] = small_haze;
    const std::string file = structure(lines);
    const LayerResult first = layer(1, 5, 5, file);
    std::filesystem::remove(file);
    const LayerResult again = layer(2, 5, 5, file);
    const LayerResult other_case = layer(1, 5, 5, "another_file.dat");
    EXPECT_GT(first.TAGG, 0.0);
    for (const LayerResult* r : {&again, &other_case}) {
        EXPECT_EQ(r->TAGG, first.TAGG);
        EXPECT_EQ(r->WAGGL, first.WAGGL);
        EXPECT_EQ(r->PAGG, first.PAGG);
    }
}

// Optical depths add over the lines; the albedo is scattering over
// extinction; the phase function is the mean of the lines' phase functions
// weighted by their scattering optical depths, and has unit mean.
TEST_F(Agg2Test, LinesCombineByScatteringOpticalDepth) {
    const LineOptics s = line_optics(small_haze), b = line_optics(large_haze);
    AggLine equal = large_haze;  // large monomers, as many as give the small ones' scattering depth
    equal.NAGG = large_haze.NAGG * s.taus / b.taus;
    const LineOptics e = line_optics(equal);
    ASSERT_NEAR(e.taus, s.taus, 1e-13 * s.taus);

    AggLines lines{};
    lines[1] = small_haze;
    lines[2] = small_haze;
    lines[3] = small_haze;
    lines[4] = equal;
    lines[5] = large_haze;
    lines[6] = empty_line;
    const std::string file = structure(lines);

    struct Case {
        int LAYER1, LAYER2;
        double taus, taua;
        PhaseTable mean;
        const char* what;
    };
    PhaseTable equal_mean{}, weighted{};
    for (int i = 1; i <= NANG; ++i) {
        equal_mean(i) = (s.P(i) + e.P(i)) / 2.0;
        weighted(i) = (s.taus * s.P(i) + b.taus * b.P(i)) / (s.taus + b.taus);
    }
    const Case cases[] = {
        {1, 1, s.taus, s.taua, s.P, "one line gives that line's phase function"},
        {2, 3, 2 * s.taus, 2 * s.taua, s.P, "two equal lines"},
        {3, 4, s.taus + e.taus, s.taua + e.taua, equal_mean, "two lines of equal scattering depth give the mean"},
        {5, 6, b.taus, b.taua, b.P, "a line without aggregates adds nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayerResult r = layer(3, c.LAYER1, c.LAYER2, file);
        EXPECT_NEAR(r.TAGG, c.taus + c.taua, 1e-13 * r.TAGG);
        EXPECT_NEAR(r.WAGGL, c.taus / (c.taus + c.taua), 1e-13);
        EXPECT_LT(r.WAGGL, 1.0);
        EXPECT_NEAR(half_integral(r.PAGG), 1.0, 1e-9);
        expect_relative(r.PAGG, c.mean, 1e-12);
    }
    // Unequal lines: the scattering-weighted mean.
    lines[2] = large_haze;
    const std::string mixed = structure(lines, "mixed.dat");
    AggregateTable fresh;
    LayerResult r;
    AGG2(3, WAVL, AMU1, AMU2, mixed, 1, 2, fresh, r.TAGG, r.WAGGL, r.PAGG, *work, console);
    EXPECT_NEAR(r.TAGG, s.taus + s.taua + b.taus + b.taua, 1e-13 * r.TAGG);
    expect_relative(r.PAGG, weighted, 1e-12);
}

// Over the bundled structure file: the optical depth of a range is the sum of
// its parts, and so is its scattering depth.
TEST_F(Agg2Test, OpticalDepthsAddOverTheStructureLines) {
    const std::string file = testing::fixture_path("particles/agg_structure.dat").string();
    const LayerResult whole = layer(1, 15, 25, file);
    const LayerResult upper = layer(2, 15, 20, file);
    const LayerResult lower = layer(3, 21, 25, file);
    EXPECT_NEAR(whole.TAGG, upper.TAGG + lower.TAGG, 1e-13 * whole.TAGG);
    EXPECT_NEAR(whole.TAGG * whole.WAGGL, upper.TAGG * upper.WAGGL + lower.TAGG * lower.WAGGL, 1e-13 * whole.TAGG);
    for (int i = 1; i <= NANG; ++i) {
        const double mixed = (upper.TAGG * upper.WAGGL * upper.PAGG(i) + lower.TAGG * lower.WAGGL * lower.PAGG(i)) /
                             (whole.TAGG * whole.WAGGL);
        EXPECT_NEAR(whole.PAGG(i), mixed, 1e-12 * mixed) << "angle index " << i;
    }
    for (const LayerResult* r : {&whole, &upper, &lower}) {
        EXPECT_GT(r->TAGG, 0.0);
        EXPECT_GT(r->WAGGL, 0.0);
        EXPECT_LT(r->WAGGL, 1.0);
        EXPECT_NEAR(half_integral(r->PAGG), 1.0, 1e-9);
    }
    // Lines 31 to 47 carry no aggregates (and no radius or count).
    const LayerResult clear = layer(4, 31, 47, file);
    EXPECT_EQ(clear.TAGG, 0.0);
    EXPECT_EQ(clear.WAGGL, 0.0);
    for (int i = 1; i <= NANG; ++i) EXPECT_EQ(clear.PAGG(i), 0.0);
}

// No aggregate component: lines without aggregates, the unset range and an
// empty range.
TEST_F(Agg2Test, LayersWithoutAggregateLinesHaveNoComponent) {
    AggLines lines{};
    lines[7] = small_haze;
    for (int j : {1, 2, 3}) lines[static_cast<std::size_t>(j)] = empty_line;
    lines[2].NMON = 16;  // a count and a radius without aggregates do not matter
    lines[2].RMON = 0.05;
    const std::string file = structure(lines);
    const int ranges[][2] = {{1, 3}, {0, 0}, {7, 6}, {47, 1}, {9, 0}};
    for (const auto& range : ranges) {
        const LayerResult r = layer(2, range[0], range[1], file);
        EXPECT_EQ(r.TAGG, 0.0) << range[0] << " to " << range[1];
        EXPECT_EQ(r.WAGGL, 0.0);
        for (int i = 1; i <= NANG; ++i) EXPECT_EQ(r.PAGG(i), 0.0);
    }
}

TEST_F(Agg2Test, NonAbsorbingAggregatesHaveAlbedoOne) {
    AggLines lines{};
    lines[1] = small_haze;
    lines[2] = large_haze;
    const LayerResult r = layer(1, 1, 2, structure(lines), WAVL, 1.5, 0.0);
    EXPECT_GT(r.TAGG, 0.0);
    EXPECT_NEAR(r.WAGGL, 1.0, 1e-12);
}

// Every stop names the layer; those about a structure line name the line,
// and those of the model also x, NMON and the refractive index.
TEST_F(Agg2Test, StopsNameTheLayerAndTheLine) {
    AggLines lines{};
    lines[1] = small_haze;
    lines[2] = {410, 400, 1e6, 0.05, 0};       // aggregates without monomers
    lines[3] = {410, 400, 1e6, 0.0, 64};       // aggregates without a monomer radius
    lines[4] = {410, 400, -1e6, 0.05, 64};     // a negative density
    lines[5] = {400, 410, 1e6, 0.05, 64};      // a negative thickness
    lines[6] = {410, 400, 1e6, 0.0796, 2048};  // x = 1, leaves the model's range with m = 2 - 0.001i
    const std::string file = structure(lines);
    struct Case {
        int L, LAYER1, LAYER2;
        double wavl;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {3, 1, 2, WAVL, {" Layer 3, structure line 2:", "NMON = 0"}},
        {4, 3, 3, WAVL, {" Layer 4, structure line 3:", "RMON = 0"}},
        {5, 4, 4, WAVL, {" Layer 5, structure line 4:", "NAGG = -1e+06"}},
        {6, 5, 5, WAVL, {" Layer 6, structure line 5:", "thickness"}},
        {7, 1, 1, 0.0, {" Layer 7:", "WAVL = 0"}},
        {8, 1, 1, -0.5, {" Layer 8:", "WAVL = -0.5"}},
        {9, 0, 5, WAVL, {" Layer 9 spans structure lines 0 to 5", "lines 1 to 47"}},
        {10, 46, 48, WAVL, {" Layer 10 spans structure lines 46 to 48"}},
        {11, 48, 48, WAVL, {" Layer 11 spans structure lines 48 to 48"}},
        {12, -1, 2, WAVL, {" Layer 12 spans structure lines -1 to 2"}},
        {13, 3, -2, WAVL, {" Layer 13 spans structure lines 3 to -2"}},
    };
    for (const Case& c : cases) {
        const std::string text = stop_text(c.L, c.LAYER1, c.LAYER2, file, c.wavl);
        for (const std::string& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
    LayerResult r;
    try {
        AGG2(14, 0.5, 2.0, 0.001, file, 6, 6, table, r.TAGG, r.WAGGL, r.PAGG, *work, console);
        ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
        const std::string text = s.what();
        EXPECT_EQ(text.rfind(" Layer 14, structure line 6: the fractal-aggregate model leaves its range (D = ", 0), 0u)
            << text;
        EXPECT_NE(text.find("for x = 1.00028, NMON = 2048, m = 2 - 0.001i"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace rt::particles
