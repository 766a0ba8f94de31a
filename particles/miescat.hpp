#pragma once
// MIESCAT: Lorenz-Mie optics of spheres over an analytic size distribution,
// with the radius and angle tables of the run written to SINGLE.OUT.
#include "particles/analytic_distribution.hpp"
#include "particles/miehiss.hpp"
#include "particles/population_optics.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Largest number of radius points of the size integration.
inline constexpr int MAX_MIEPTS = 512;

// Work storage of MIESCAT, owned by its caller (about 160 kB).
struct MiescatWork {
    MiehissWork mie;
    PhaseTable S11{};
    Vec<double, MAX_MIEPTS> XA{}, WA{}, XB{}, WB{};  // Gauss sets A and B
    Vec<double, MAX_MIEPTS> R{}, W{};                // radius points of the integration and their weights
};

// Population optics for the distribution SIZDIS(., A, B), the refractive
// index AMU1 - i AMU2 and the wavelength WAVL (um), integrated over NMIEPTS
// radius points (1 .. 512; otherwise the run stops). A = 0 takes the
// tabulated distribution `file`, which must then hold particles. The caller
// guarantees A >= 0, 0 < B < 1 when A > 0, AMU1 > 0 and WAVL > 0.
void MIESCAT(double A, double B, double AMU1, double AMU2, double WAVL, int NMIEPTS, PopulationOptics& out,
             MiescatWork& work, text::Sink& single_out, text::Sink& console, const TabulatedDistribution& file = {});

// The N radius points of the integration over [r1, r2] split at r3, into
// work.R and work.W: Gauss set A on [2 r1 - r3, r3] gives its points above
// its midpoint r1, then Gauss set B on [r3, 2 r2 - r3] its points up to its
// midpoint r2, each with its full Gauss weight. For odd N set B contributes
// one point more, its midpoint r2.
void mie_radius_points(double r1, double r2, double r3, int N, MiescatWork& work);

// Simpson sums over the two angle blocks, 0 .. 10 deg and 10 .. 180 deg:
// GASYM of cos(theta) sin(theta) P, GTEST of sin(theta) P, both halved, so
// that the whole angle range counts (GTEST is 1 to quadrature accuracy for
// a normalised P). Leaving out the strip from 10 to 11 deg, where a
// forward-scattering population still scatters strongly, made GASYM 3 to
// 4 % low.
void simpson_checks(const PhaseTable& P, double& GASYM, double& GTEST);

}  // namespace rt::particles
