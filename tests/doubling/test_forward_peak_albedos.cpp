// The albedos of layers whose forward peak is cut off for the doubling,
// against the converged solution of the untruncated problem on many
// cosines: the spherical albedo (the reflected flux averaged over the suns
// of the hemisphere) and the geometric albedo (exact backscattering).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doubling/many_cosines.hpp"
#include "doubling/one_layer_chain.hpp"

namespace {

using rt::testing::ChainRun;
using rt::testing::Doubling;
using rt::testing::OneLayer;

struct AlbedoCase {
    std::string name;
    double g, tau;
};
std::ostream& operator<<(std::ostream& o, const AlbedoCase& c) { return o << c.name; }

const AlbedoCase ALBEDO_CASES[] = {{"HG 0.9, tau 1", 0.9, 1.0},   {"HG 0.9, tau 10", 0.9, 10.0},
                                   {"HG 0.95, tau 1", 0.95, 1.0}, {"HG 0.95, tau 10", 0.95, 10.0},
                                   {"HG 0.99, tau 1", 0.99, 1.0}, {"HG 0.99, tau 10", 0.99, 10.0}};

// Conservative layers over a black ground. The spherical albedo sums the
// truncated layer's reflection of term 1: within 2e-5 of the converged
// solution (1e-4 leaves the printed digits), and the exact single
// scattering through the truncated layer, which the intensities carry,
// keeps that flux (6e-5 for HG 0.99, 4e-6 below). The geometric albedo is
// no worse than 1.5 times what delta-M with the exact single scattering
// reaches on the same 11 cosines (0.3 to 14 % low), plus the printed
// digits. The converged geometric albedo needs the peak held by the
// reference's own cosines, so HG 0.99 (0.39 of it cut on 47 cosines)
// checks the spherical albedo only.
class ForwardPeakAlbedos : public ::testing::TestWithParam<AlbedoCase> {};

TEST_P(ForwardPeakAlbedos, AgreeWithAConvergedSolution) {
    const double g = GetParam().g, tau = GetParam().tau;
    OneLayer one;
    one.layer = "TAUHG(1) = " + std::to_string(tau) + ", WP(1) = 1, F1(1) = 1, G1(1) = " + std::to_string(g);
    one.NCOEFS = 64;
    const ChainRun run(one, Doubling::accurate);
    ASSERT_EQ(run.sky.status, 0) << run.sky.console;
    const auto chi = [g](int l) { return std::pow(g, l); };
    const auto P = [g](double c) { return (1 - g * g) / std::pow(1 + g * g - 2 * g * c, 1.5); };
    const auto ref = rt::testing::many_cosine_albedos(chi, P, 1.0, tau, 47);
    const auto [ours_spherical, ours_geometric] = run.albedos();
    EXPECT_NEAR(ours_spherical, ref.spherical, 1e-4);
    const auto floor = rt::testing::many_cosine_albedos(chi, P, 1.0, tau, 11);
    EXPECT_NEAR(floor.spherical_exact_ss, floor.spherical, 1e-4);
    if (g > 0.95) return;
    EXPECT_LE(std::fabs(ours_geometric - ref.geometric), 1.5 * std::fabs(floor.geometric - ref.geometric) + 1e-4)
        << ours_geometric << " against " << ref.geometric << ", delta-M on 11 cosines " << floor.geometric;
}

INSTANTIATE_TEST_SUITE_P(Layers, ForwardPeakAlbedos, ::testing::ValuesIn(ALBEDO_CASES));

}  // namespace
