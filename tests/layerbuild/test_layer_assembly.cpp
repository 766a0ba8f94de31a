/*
 * Checks how one layer's optical properties are put together from a case's variables. A test
 * starts from a run with no molecular model, sets a few variables for a layer, lets assemble_layer
 * fill the components and, where totals matter, form_totals combine them. Results are read in two
 * places: the LayerOptics passed in, and the run itself, whose tables, layer and DP members are
 * written as a side effect. Expected values are small hand-computed sums, and the stop cases look
 * for a word of the message instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "layerbuild/case_variable_table.hpp"
#include "layerbuild/layer_assembly.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using namespace rt::layerbuild;

// A run whose case has no molecular model, so that every depth is given.
std::unique_ptr<LayerRun> run_without_planet() {
    // The start values go in first, so that the assignments below and those of each test stand on
    // top of them. WAVL must be positive for the cases with particles, which otherwise stop over
    // the wavelength before reaching the check under test.
    auto run = std::make_unique<LayerRun>();
    set_start_values(run->vars);
    run->vars.PLANET = "none    ";
    run->vars.WAVL = 0.5;
    return run;
}

// The components must be assembled before the totals are formed from them. The LayerOptics is new
// on each call but the run is not, so a test that changes one variable and calls again also shows
// that nothing of the previous result lingers.
LayerOptics assembled(LayerRun& run, int L) {
    LayerOptics o;
    assemble_layer(run, L, o);
    form_totals(run, L, o);
    return o;
}

TEST(LayerAssembly, PureRayleighLayerScattersConservatively) {
    auto run = run_without_planet();
    run->vars.TAURAY(1) = 0.25;
    const LayerOptics o = assembled(*run, 1);
    EXPECT_EQ(o.c.TRAY, 0.25);
    EXPECT_EQ(o.TTOT, 0.25);
    EXPECT_EQ(run->tables.TAUL(1), 0.25);
    EXPECT_EQ(run->tables.WL(1), 1.0);
    EXPECT_EQ(run->tables.FG(1), 1.0);
}

// The depths add up to 0.1 + 0.4 + 0.2 + 0.3 = 1.0, of which 0.1 + 0.2 + 0.05 = 0.35 is scattered.
// The albedo is thus 0.35, and the Rayleigh share FG is taken of the scattering, not of the total:
// 0.1 / 0.35, about 0.286.
TEST(LayerAssembly, AlbedoIsTheScatteringShareOfAllSixComponents) {
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    v.TAURAY(2) = 0.1;
    v.TAUHG(2) = 0.4;
    v.WP(2) = 0.5;
    v.TAUTAB(2) = 0.2;
    v.WTAB(2) = 0.25;
    v.TAUABS(3, 2) = 0.3;
    v.F1(2) = 0.7;
    v.G1(2) = 0.6;
    v.G2(2) = -0.2;
    v.PHASETAB(2) = "table.dat           ";
    const LayerOptics o = assembled(*run, 2);
    EXPECT_EQ(o.c.THG, 0.4);
    EXPECT_EQ(o.c.WHG, 0.5);
    EXPECT_EQ(o.c.TTAB, 0.2);
    EXPECT_EQ(o.c.WTB, 0.25);
    EXPECT_EQ(o.c.PHTAB, "table.dat           ");
    EXPECT_DOUBLE_EQ(o.TABS, 0.3);
    EXPECT_DOUBLE_EQ(o.TTOT, 1.0);
    const double scattering = 0.1 + 0.4 * 0.5 + 0.2 * 0.25;
    EXPECT_DOUBLE_EQ(run->tables.WL(2), scattering / 1.0);
    EXPECT_DOUBLE_EQ(run->tables.FG(2), 0.1 / scattering);
    EXPECT_EQ(run->layer.F1L, 0.7);
    EXPECT_EQ(run->layer.G1L, 0.6);
    EXPECT_EQ(run->layer.G2L, -0.2);
}

TEST(LayerAssembly, AbsorptionOfTheFourAbsorbers) {
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    run->GASCOL = 2.0;  // the column the molecular model left
    for (int k = 1; k <= 4; ++k) {
        v.MRABSORB(k, 1) = 0.1 * k;
        v.ABSCOEF(k) = 1.0 + k;
    }
    // Given depth times CH4FAC for absorber 1, the column for the others.
    v.TAUABS(1, 1) = 0.2;
    v.CH4FAC = 0.5;
    // Absorber 1 gives 0.2 * 0.5 = 0.1 in place of its column term; absorbers 2 to 4 give 2 * (0.6
    // + 1.2 + 2.0) = 7.6, together 7.7.
    EXPECT_DOUBLE_EQ(assembled(*run, 1).TABS, 0.1 + 2.0 * (0.2 * 3 + 0.3 * 4 + 0.4 * 5));
    // KABS: absorber 1's mixing ratio alone, ABSCOEF ignored, except where
    // TAUABS gives an absorber directly.
    v.TAUABS(1, 1) = 0;
    v.KABS(1) = 3.0;
    v.TAUABS(4, 1) = 0.05;
    // 0.6 from KABS plus 0.025 given directly, 0.625 in all. Absorbers 2 and 3 add nothing
    // although their mixing ratios and ABSCOEF are still set, and CH4FAC scales the given depth of
    // absorber 4 as well.
    EXPECT_DOUBLE_EQ(assembled(*run, 1).TABS, 2.0 * 0.1 * 3.0 + 0.5 * 0.05);
    // TAUABS alone, CH4FAC applied: the documented 0.2 * 0.5.
    v.KABS(1) = 0;
    v.TAUABS(4, 1) = 0;
    // With KABS back at zero ABSCOEF would count again, so it is cleared to leave the given depth
    // alone.
    v.ABSCOEF.fill(0);
    v.TAUABS(1, 1) = 0.2;
    EXPECT_DOUBLE_EQ(assembled(*run, 1).TABS, 0.1);
}

TEST(LayerAssembly, HazeFromTheGasColumnThroughSPABND) {
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    run->GASCOL = 3.0;
    v.WP(1) = 0.9;
    v.SPABND(1) = 6.0;
    LayerOptics o = assembled(*run, 1);
    // The gas column divided by SPABND: 3 / 6.
    EXPECT_EQ(o.c.THG, 0.5);
    EXPECT_EQ(o.c.WHG, 0.9);
    v.TAUHG(1) = 0.2;  // a positive TAUHG takes precedence
    EXPECT_EQ(assembled(*run, 1).c.THG, 0.2);
    v.TAUHG(1) = 0;
    // The upper bound is itself excluded: 3 / 10000 would otherwise leave a haze of 0.0003.
    // Without haze the albedo is zero too, although WP is still 0.9.
    v.SPABND(1) = 10000;  // outside (0, 10000): no haze
    o = assembled(*run, 1);
    EXPECT_EQ(o.c.THG, 0.0);
    EXPECT_EQ(o.c.WHG, 0.0);
}

TEST(LayerAssembly, NegativeTAURAYCountsAsZeroSoTheModelComputesIt) {
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    v.PLANET = "SATURN  ";
    v.DELTAP(1) = 1.0;
    v.TAURAY(1) = -0.5;
    const double computed = assembled(*run, 1).c.TRAY;
    EXPECT_GT(computed, 0);
    v.TAURAY(1) = 0;
    EXPECT_EQ(assembled(*run, 1).c.TRAY, computed);
    EXPECT_EQ(run->DP(1), 1.0);
    v.SPABND(1) = -1;  // the ground marker -1 also switches the molecular model off
    EXPECT_EQ(assembled(*run, 1).c.TRAY, 0.0);
}

// With nothing scattered the Rayleigh share would be 0 / 0. It has to come out as 0, and the exact
// comparison catches a NaN, which equals nothing.
TEST(LayerAssembly, PurelyAbsorbingLayerHasNoRayleighShareAndNoNaN) {
    auto run = run_without_planet();
    run->vars.TAUABS(1, 1) = 0.4;
    const LayerOptics o = assembled(*run, 1);
    EXPECT_EQ(o.TSCA, 0.0);
    EXPECT_EQ(run->tables.TAUL(1), 0.4);
    EXPECT_EQ(run->tables.WL(1), 0.0);
    EXPECT_EQ(run->tables.FG(1), 0.0);
}

TEST(LayerAssembly, AggregatesSwitchedOffLeaveNoContribution) {
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    v.TAUAGG(1) = 0.3;
    v.WAGG(1) = 0.8;
    v.RAINLAYER = 1;  // aggregates only above layer 1
    LayerOptics o;
    // Stale values that assemble_layer must clear even when the layer has no aggregates, since a
    // caller may pass the same LayerOptics again.
    o.c.PAGG.fill(7);
    assemble_layer(*run, 1, o);
    EXPECT_EQ(o.c.TAGG, 0.0);
    EXPECT_EQ(o.c.WAGGL, 0.0);
    EXPECT_EQ(o.c.PAGG(100), 0.0);
    // RAINLAYER now reaches past layer 1, so only the file name starting with an exclamation mark
    // keeps the aggregates off.
    v.RAINLAYER = 5;
    v.AGG_FN = "!" + std::string(254, ' ');
    assemble_layer(*run, 1, o);
    EXPECT_EQ(o.c.TAGG, 0.0);
}

TEST(LayerAssembly, CasesTheOpticsCannotServeStopWithAMessage) {
    struct Case {
        const char* what;
        void (*set)(CaseVariables&);
        const char* message;
    } cases[] = {
        // Particles switched on without a size distribution (A = 0 and no file).
        {"particles by TAUMIE", [](CaseVariables& v) { v.TAUMIE(1) = 0.3; }, "SIZFN"},
        {"particles by NMIE", [](CaseVariables& v) { v.NMIE(1) = 1e8; }, "SIZFN"},
        {"particles without refractive index", [](CaseVariables& v) { v.NMIE(1) = 1e8; v.A(1) = 0.3; v.B(1) = 0.1; v.NMIEPTS = 20; },
         "AMU1"},
        {"aggregates without a structure file", [](CaseVariables& v) { v.RAINLAYER = 3; }, "STRUCFN"},
        {"particles without wavelength", [](CaseVariables& v) { v.TAUMIE(1) = 0.3; v.WAVL = 0; },
         "WAVL is not positive"},
    };
    for (const Case& c : cases) {
        // A new run for each case, so that the settings of one cannot cause the stop of the next.
        auto run = run_without_planet();
        c.set(run->vars);
        LayerOptics o;
        try {
            assemble_layer(*run, 1, o);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(s.status(), 1) << c.what;
            EXPECT_NE(std::string(s.what()).find(c.message), std::string::npos) << c.what << ": " << s.what();
        }
    }
}

TEST(LayerAssembly, PressureThicknessFromTheStructureFileUnlessDELTAPGivesIt) {
    rt::testing::ScratchDir dir;
    // Layer number in columns 1 to 3, the pressures in columns 25 to 33 and
    // 35 to 43: a line that both structure-file layouts read alike.
    std::string text = "Titan structure\n  N     Z       PTOP      PBOT\n";
    const double top[4] = {0, 100, 250, 400};
    for (int i = 1; i <= 4; ++i) {
        char line[64];
        // The widths 3, 21 and 9 put PTOP in columns 25 to 33, and the blank before the last field
        // puts PBOT in 35 to 43. PBOT lies 150 below PTOP for odd layers and 100 for even ones, so
        // layer 4 ends at 500.
        std::snprintf(line, sizeof line, "%3d%21s%9.1f %9.1f\n", i, "", top[i - 1], top[i - 1] + 100 + 50 * (i % 2));
        text += line;
    }
    dir.write("struct.dat", text);
    auto run = run_without_planet();
    CaseVariables& v = run->vars;
    v.STRUCFN = dir.file("struct.dat").string();
    run->tables.LAYER1(1) = 2;  // structure layers 2 to 4: PBOT(4) - PTOP(2) = 500 - 100
    run->tables.LAYER2(1) = 4;
    LayerOptics o;
    assemble_layer(*run, 1, o);
    // The difference of 400 in the file's pressures becomes 0.4: DP is in units a thousand times
    // larger.
    EXPECT_DOUBLE_EQ(run->DP(1), 0.4);
    run->tables.LAYER1(2) = 0;  // no range assigned
    run->tables.LAYER2(2) = 0;
    assemble_layer(*run, 2, o);
    EXPECT_EQ(run->DP(2), 0.0);
    v.DELTAP(2) = 7.0;
    assemble_layer(*run, 2, o);
    EXPECT_EQ(run->DP(2), 7.0);
}

}  // namespace
