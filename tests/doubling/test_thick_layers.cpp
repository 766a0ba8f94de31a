// Thick layers: every Fourier term is doubled to the layer's own depth, and
// the multiple reflections between the halves are summed exactly, so that a
// layer equals two halves of it added with a matrix inverse, conservative
// layers keep their energy, and no thick conservative layer stops for a
// divergent series.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "doubling/doubling_fixture.hpp"
#include "doubling/layer_records.hpp"
#include "doubling/one_layer_chain.hpp"
#include "phase/phase_functions.hpp"
#include "skyadd/exact_adding.hpp"
#include "adding/sky_state.hpp"
#include "support/test_support.hpp"

namespace {

using rt::Matrix11;
using rt::NMU;
using rt::testing::doubled_layer;
using rt::testing::expect_conserves_energy;

struct HalvesCase {
    const char* name;
    rt::PhaseTable P;
    double W, tau;
    int NCOEF;
};
std::ostream& operator<<(std::ostream& o, const HalvesCase& c) { return o << c.name; }

class ThickLayer : public ::testing::TestWithParam<HalvesCase> {};

// Each half is doubled on its own to tau / 2, from the accurate mode's thin
// start (a half of 32 is no thick layer: its terms after the first would
// start 16 times thicker, 0.5 % off at grazing cosines); the two are added
// by solving the multiple-reflection problem with a matrix inverse. Compared: every
// term's reflection and transmission, and the transmitted intensity
// sum_m T_m(i, j) cos((m - 1) phi) for every pair of cosines at the 38
// azimuths of the adding program's reports. Before every term was doubled to
// its own depth the terms after the first, doubled only to 16, made the
// intensities below tau = 32 up to 82 % wrong, and the azimuth mean of
// tau = 1000, doubled to 32768, left its transmission 98 % too weak.
TEST_P(ThickLayer, EqualsTwoHalvesAddedWithAMatrixInverse) {
    const HalvesCase& c = GetParam();
    const auto whole = doubled_layer(c.P, c.W, c.NCOEF, c.tau);
    const auto half = doubled_layer(c.P, c.W, c.NCOEF, c.tau / 2, true);
    const rt::sky::Quadrature q = skytest::standard_quadrature();
    std::vector<Matrix11> T_ref;
    for (int m = 1; m <= c.NCOEF; ++m) {
        SCOPED_TRACE("term " + std::to_string(m));
        const auto& h = half[static_cast<std::size_t>(m - 1)];
        const auto& w = whole[static_cast<std::size_t>(m - 1)];
        EXPECT_EQ(w.TAU, c.tau);
        const skytest::Slab s = skytest::homogeneous(h.S, h.T, h.TAU, q.XMU);
        const skytest::Slab sum = skytest::combine(s, s, rt::sky::product_weights(q, m));
        const double scale = rt::testing::largest(whole[0].T);
        EXPECT_TRUE(rt::testing::matrices_agree(w.S, sum.R, 2e-3, 1e-4));
        EXPECT_TRUE(rt::testing::matrices_agree(w.T, sum.T, 5e-3, 1e-4 * scale / rt::testing::largest(sum.T)));
        T_ref.push_back(sum.T);
    }
    const double RAD = 0.017453292519943278;
    for (const double phi : {0., 1., 2., 3., 4., 5., 6., 8., 10., 12., 13., 14., 15., 17., 18., 20., 25., 30., 35.,
                             40., 50., 60., 70., 80., 90., 100., 110., 120., 130., 140., 150., 155., 160., 165.,
                             170., 175., 178., 180.})
        for (int i = 1; i <= NMU; ++i)
            for (int j = 1; j <= NMU; ++j) {
                double got = 0.0, want = 0.0;
                for (int m = 1; m <= c.NCOEF; ++m) {
                    got += whole[static_cast<std::size_t>(m - 1)].T(i, j) * std::cos((m - 1) * phi * RAD);
                    want += T_ref[static_cast<std::size_t>(m - 1)](i, j) * std::cos((m - 1) * phi * RAD);
                }
                EXPECT_NEAR(got / want, 1.0, 0.01) << "phi " << phi << ", cosines " << i << ", " << j;
            }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, ThickLayer,
    ::testing::Values(HalvesCase{"HG 0.75, W 0.9, tau 32", rt::testing::henyey_greenstein_table(0.75), 0.9, 32.0, 16},
                      HalvesCase{"conservative isotropic, tau 1000", rt::testing::isotropic(), 1.0, 1000.0, 1}));

// Near the conservative limit the seven-term series and its geometric tail
// could not sum the reflections of these layers (stop 16) or summed them
// with a wrong tail; now they run, and keep their energy to rounding: summed
// exactly, from a starting layer free of cancellation (formed from
// differences of attenuation factors near 1, a start of 2^-25 had an albedo
// error of 1e-9 that made HG g = 0.6 gain 5e-3 of the light at tau = 1e5),
// with phase matrices renormalised to 1e-12 (to the standard 1e-6 they made
// the same layer gain 2 %). A back-peaked layer is renormalised in its
// reflection geometry; below tau' = 999 the standard start of the azimuth
// mean (2^-10 to 2^-9) loses up to 2 % of its light, as it does for a
// forward peak as sharp.
TEST(ThickConservativeLayer, RunsWithoutADivergentSeriesAndKeepsItsEnergy) {
    struct Case {
        const char* name;
        double g, tau;
        double tolerance;  // of the flux budget of term 1
    };
    for (const Case& c : {Case{"HG 0.5, tau 999", 0.5, 999.0, 1e-8}, Case{"HG 0.4, tau 5000", 0.4, 5000.0, 1e-8},
                          Case{"HG 0, tau 1e5", 0.0, 1e5, 1e-7}, Case{"HG 0.5, tau 1e5", 0.5, 1e5, 1e-7},
                          Case{"HG 0.6, tau 1e5", 0.6, 1e5, 1e-7}, Case{"HG 0.9, tau 1e5", 0.9, 1e5, 1e-7},
                          Case{"HG 0.6, tau 1e6", 0.6, 1e6, 1e-6}, Case{"HG -0.99, tau 1", -0.99, 1.0, 1e-2},
                          Case{"HG -0.99, tau 50", -0.99, 50.0, 2e-2}, Case{"HG -0.99, tau 1e5", -0.99, 1e5, 1e-7}}) {
        SCOPED_TRACE(c.name);
        const auto terms = doubled_layer(rt::testing::henyey_greenstein_table(c.g), 1.0, 8, c.tau);
        expect_conserves_energy(terms[0], c.tolerance);
    }
}

TEST(ThickConservativeLayer, OfDepth1e5ReflectsTheSunlightThroughBothPrograms) {
    for (const char* g : {"0.5", "0.6"}) {
        SCOPED_TRACE(std::string("HG ") + g);
        rt::testing::OneLayer c;
        c.layer = std::string("TAUHG(1) = 1e5, WP(1) = 1, F1(1) = 1, G1(1) = ") + g;
        const rt::testing::ChainRun run(c, rt::testing::Doubling::classic);
        ASSERT_EQ(run.layer.status, 0) << run.layer.console;
        ASSERT_EQ(run.sky.status, 0) << run.sky.console;
        const auto rows = run.fluxes();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows[0].FU / run.incident(), 1.0, 1e-4);
    }
}

}  // namespace
