// The true sun through both programs: the reflection at the top of the
// atmosphere and the transmission to the ground for a sun between the
// quadrature cosines are computed, not interpolated. Reference: the
// azimuth-mean problem on 31 Gauss cosines with the sun as a node of zero
// weight, its phase matrices from the Legendre moments of the
// Henyey-Greenstein function (not from the azimuth integration of the
// programs), the multiple reflections of each step summed by a matrix
// inverse, no renormalisation (doubling/many_cosines).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "doubling/many_cosines.hpp"
#include "doubling/one_layer_chain.hpp"

namespace {

// FU at the top and FD (diffuse) at the ground, per unit solar flux.
struct Fluxes {
    double up = 0, down = 0;
};

Fluxes reference_fluxes(double g, double omega, double tau, double mu0) {
    const rt::testing::LayerFluxes f =
        rt::testing::many_cosine_fluxes([g](int l) { return std::pow(g, l); }, omega, tau, 31, mu0);
    return {f.reflected * mu0, (f.transmitted - std::exp(-tau / mu0)) * mu0};
}

using rt::testing::ChainRun;
using rt::testing::Doubling;
using rt::testing::OneLayer;

using rt::testing::full_precision;

// FU at the top and FD at the ground from both programs.
Fluxes program_fluxes(double g, double omega, double tau, double theta) {
    OneLayer c;
    c.layer = "TAUHG(1) = " + full_precision(tau) + ", WP(1) = " + full_precision(omega) +
              ", F1(1) = 1, G1(1) = " + full_precision(g);
    c.theta = theta;
    c.NCOEFS = 4;  // the flux needs the azimuth mean alone
    const ChainRun run(c, Doubling::accurate);
    EXPECT_EQ(run.sky.status, 0) << run.sky.console;
    const auto rows = run.fluxes();
    if (rows.size() != 2) return {-1.0, -1.0};
    // A conservative layer over a black ground passes the same net flux
    // through both levels.
    if (omega == 1.0) {
        EXPECT_NEAR(rows[0].FNET, rows[1].FNET, 2e-5 * rows[0].DFD);
    }
    return {rows[0].FU, rows[1].FD};
}

// HG 0.75, tau 1, conservative, over a black ground: the reflected flux at
// the top and the diffusely transmitted flux at the ground for suns from the
// zenith to 89 degrees, none of them on a quadrature cosine, within 1e-4 of
// the reference (a solar flux of 1).
TEST(TrueSun, FluxesMatchAConvergedDoubling) {
    for (double theta : {0.0, 3.0, 6.0, 12.0, 26.0, 45.0, 60.0, 80.0, 85.0, 89.0}) {
        SCOPED_TRACE("sun at " + full_precision(theta) + " degrees");
        const Fluxes reference = reference_fluxes(0.75, 1.0, 1.0, std::cos(theta * 0.017453292519943278));
        const Fluxes got = program_fluxes(0.75, 1.0, 1.0, theta);
        EXPECT_NEAR(got.up, reference.up, 1e-4);
        EXPECT_NEAR(got.down, reference.down, 1e-4);
    }
}

// A thin isotropic layer (tau 0.01) and a low sun (85 degrees): reflection
// and transmission are almost all single scattering along the slant path,
// which an interpolation between the cosines misses by 3 %.
TEST(TrueSun, ThinLayerLowSunReflectsWhatItScattersOnce) {
    const double mu0 = std::cos(85.0 * 0.017453292519943278);
    const Fluxes reference = reference_fluxes(0.0, 1.0, 0.01, mu0);
    const Fluxes got = program_fluxes(0.0, 1.0, 0.01, 85.0);
    EXPECT_NEAR(got.up, reference.up, 1e-3 * reference.up);
    EXPECT_NEAR(got.down, reference.down, 1e-3 * reference.down);
}

}  // namespace
