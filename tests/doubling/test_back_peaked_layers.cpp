// Layers whose phase function peaks backward. HG(-g) at the scattering angle
// theta is HG(g) at pi - theta: its reflection geometry is the transmission
// geometry of the forward-peaked HG(g), whose peak the fine part of the angle
// grid (0.1 degree up to 10 degrees) resolves, while the 1-degree part near
// 180 degrees cannot hold a backward peak a few degrees wide. So a
// back-peaked layer is checked against its mirror image: the phase matrices
// of HG(g) with the two geometries exchanged, renormalised and doubled by
// the same engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "doubling/doubling_fixture.hpp"
#include "doubling/layer_doubling.hpp"
#include "doubling/layer_records.hpp"
#include "doubling/one_layer_chain.hpp"
#include "phase/phase_functions.hpp"
#include "phase/renormg.hpp"

namespace {

using rt::Matrix11;
using rt::NMU;

struct Term {
    Matrix11 S, T;
};

// The layer of phase function HG(-g), albedo W and depth tau from the phase
// matrices of HG(g): term m of one geometry is (-1)^(m - 1) times term m of
// the other (cos(m (pi - phi)) = (-1)^m cos(m phi)). Renormalised in the
// geometry that holds the peak, with F taken as the quadrature's error, and
// doubled with the accurate schedule.
std::vector<Term> mirror_image(double g, double W, int NCOEF, double tau) {
    const auto st = std::make_unique<rt::doubling::DoublingState>();
    rt::testing::set_quadrature(*st);
    const auto P = rt::testing::phase_matrix_terms(st->XMU, rt::testing::henyey_greenstein_table(g), NCOEF);
    Matrix11 S1 = P[0].R, T1 = P[0].T, RF;
    int ITER = 0;
    rt::text::StringSink single_out, console;
    rt::phase::RENORMG(11, st->XMU, st->WT, S1, T1, 1.0, RF, ITER, single_out,
                       rt::phase::RENORM_TOLERANCE_TIGHT);
    st->WSC = W;
    const int NDOUB = rt::doubling::delta_scale(0.0, W, tau).NDOUB;
    std::vector<Term> terms;
    for (int m = 1; m <= NCOEF; ++m) {
        const double sign = m % 2 == 1 ? 1.0 : -1.0;
        st->MTERM = m;
        for (int j = 1; j <= NMU; ++j)
            for (int i = 1; i <= NMU; ++i) {
                st->S(i, j) = sign * P[static_cast<std::size_t>(m - 1)].T(i, j) * RF(i, j);
                st->T(i, j) = sign * P[static_cast<std::size_t>(m - 1)].R(i, j);
            }
        rt::doubling::start_and_double(*st, rt::doubling::starting_layer(m, tau, NDOUB, true), {single_out, console});
        terms.push_back({st->S, st->T});
    }
    return terms;
}

// Flux reflected for light incident along cosine a, from term 1.
double reflected_flux(const Matrix11& S, const rt::doubling::DoublingState& q, int a) {
    double flux = 0.0;
    for (int i = 1; i <= NMU; ++i) flux += q.WT(i) * S(i, a) / (2.0 * q.XMU(a));
    return flux;
}

struct MirrorCase {
    const char* name;
    double g, W, tau;
    int NCOEF;
    double flux_tolerance;       // relative, of the reflected flux for every incident cosine
    double intensity_tolerance;  // of the reflected intensities, relative to their largest over
                                 // azimuth; 0: not compared
};
std::ostream& operator<<(std::ostream& o, const MirrorCase& c) { return o << c.name; }

class BackPeakedLayer : public ::testing::TestWithParam<MirrorCase> {};

// Renormalised in its reflection geometry, with its F (0.18 for g = -0.99)
// taken as grid error, a back-peaked layer reflects what its mirror image
// reflects: to 1e-5 for g = -0.9, 2e-3 for g = -0.99 (whose peak the coarse
// grid holds only roughly). Renormalised in its transmission geometry, with
// factors down to -5.7 (g = -0.9) and -4929 (g = -0.99), and with F taken as
// a forward peak, it reflected up to 2.8 % (g = -0.9) and 75 % (g = -0.99)
// too much, and its intensities were off by up to 60 % (g = -0.9) of their
// largest value.
TEST_P(BackPeakedLayer, IsTheMirrorImageOfTheForwardPeakedLayer) {
    const MirrorCase& c = GetParam();
    const auto layer =
        rt::testing::doubled_layer(rt::testing::henyey_greenstein_table(-c.g), c.W, c.NCOEF, c.tau, true);
    const auto mirror = mirror_image(c.g, c.W, c.NCOEF, c.tau);
    rt::doubling::DoublingState q;
    rt::testing::set_quadrature(q);
    EXPECT_EQ(layer[0].TAU, c.tau) << "the layer is not scaled";
    EXPECT_EQ(layer[0].W, c.W);
    for (int a = 1; a <= NMU; ++a)
        EXPECT_NEAR(reflected_flux(layer[0].S, q, a) / reflected_flux(mirror[0].S, q, a), 1.0, c.flux_tolerance)
            << "cosine " << a;
    if (c.intensity_tolerance == 0.0) return;
    const double RAD = 0.017453292519943278;
    for (int i = 1; i <= NMU; ++i)
        for (int a = 1; a <= NMU; ++a) {
            double largest = 0.0, worst = 0.0;
            for (int phi = 0; phi <= 180; phi += 5) {
                double got = 0.0, want = 0.0;
                for (int m = 1; m <= c.NCOEF; ++m) {
                    const double cm = std::cos((m - 1) * phi * RAD);
                    got += layer[static_cast<std::size_t>(m - 1)].S(i, a) * cm;
                    want += mirror[static_cast<std::size_t>(m - 1)].S(i, a) * cm;
                }
                largest = std::max(largest, std::fabs(want));
                worst = std::max(worst, std::fabs(got - want));
            }
            EXPECT_LE(worst, c.intensity_tolerance * largest) << "cosines " << i << ", " << a;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, BackPeakedLayer,
    ::testing::Values(MirrorCase{"HG -0.9, conservative, tau 1", 0.9, 1.0, 1.0, 32, 1e-5, 1e-3},
                      MirrorCase{"HG -0.9, W 0.9, tau 8", 0.9, 0.9, 8.0, 32, 1e-5, 1e-3},
                      MirrorCase{"HG -0.99, conservative, tau 1", 0.99, 1.0, 1.0, 1, 2e-3, 0.0},
                      MirrorCase{"HG -0.99, conservative, tau 8", 0.99, 1.0, 8.0, 1, 2e-3, 0.0}));

// Through both programs: a conservative HG g = -0.99 layer over a black
// ground reflects or lets through all the light (to 1e-6 in the accurate
// mode), the layer program says that the grid does not resolve its backward
// peak, and its renormalisation factors are positive.
TEST(BackPeakedLayer, ConservesEnergyThroughBothPrograms) {
    rt::testing::OneLayer c;
    c.layer = "TAUHG(1) = 2, WP(1) = 1, F1(1) = 1, G1(1) = -0.99";
    const rt::testing::ChainRun run(c, rt::testing::Doubling::accurate);
    ASSERT_EQ(run.layer.status, 0) << run.layer.console;
    ASSERT_EQ(run.sky.status, 0) << run.sky.console;
    EXPECT_NE(run.layer.console.find("Layer  1: the angle grid does not resolve the backward peak"), std::string::npos)
        << run.layer.console;
    EXPECT_EQ(run.layer.console.find("forward peak that"), std::string::npos) << run.layer.console;
    const auto rows = run.fluxes();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR((rows[0].FU + rows[1].DFD + rows[1].FD) / run.incident(), 1.0, 1e-6);
    int reports = 0;
    for (const std::string& line : run.dir.lines("SINGLE.OUT")) {
        double RFMIN = 0, RFMAX = 0;
        if (std::sscanf(line.c_str(), " THE RENORMALIZATION FACTORS LIE BETWEEN %lf AND %lf", &RFMIN, &RFMAX) != 2)
            continue;
        ++reports;
        EXPECT_GT(RFMIN, 0.0) << line;
        EXPECT_LE(RFMAX, 1.0) << line;
    }
    EXPECT_EQ(reports, 1);
}

}  // namespace
