// Forward peaks that the 11 cosines cannot hold are cut off for the
// doubling (delta-M), and the adding program scatters the sunlight once
// with the untruncated phase function and lets it through the untruncated
// layer directly: the fluxes and albedos then agree with a converged
// solution of the untruncated problem on many cosines.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/layer_database.hpp"
#include "doubling/many_cosines.hpp"
#include "doubling/one_layer_chain.hpp"
#include "phase/peak_truncation.hpp"
#include "doubling/layer_doubling.hpp"
#include "numerics/gauss_legendre.hpp"
#include "phase/phase_functions.hpp"
#include "support/test_support.hpp"
#include "skyadd/sky_test_db.hpp"
#include "skyadd/exact_adding.hpp"
#include "adding/sky_state.hpp"

namespace {

using rt::testing::ChainRun;
using rt::testing::Doubling;
using rt::testing::OneLayer;

std::function<double(int)> hg_moments(double g) {
    return [g](int l) { return std::pow(g, l); };
}

// The reference is converged: 47 and 63 cosines agree, and a conservative
// layer keeps its energy.
TEST(ManyCosineReference, IsConvergedAndKeepsTheEnergy) {
    for (const double g : {0.9, 0.99})
        for (const double tau : {1.0, 10.0}) {
            SCOPED_TRACE("HG " + std::to_string(g) + ", tau " + std::to_string(tau));
            const auto a = rt::testing::many_cosine_fluxes(hg_moments(g), 1.0, tau, 47);
            const auto b = rt::testing::many_cosine_fluxes(hg_moments(g), 1.0, tau, 63);
            EXPECT_NEAR(b.reflected + b.transmitted, 1.0, 1e-6);
            EXPECT_NEAR(a.reflected, b.reflected, 2e-4);
            EXPECT_NEAR(a.transmitted, b.transmitted, 2e-4);
        }
}

// What the database carries: a layer whose peak is cut (HG 0.9, whose
// moment chi_22 is 0.9^22 = 0.0985) has the truncated layer in its term
// records (w' and tau' of that fraction) and the untruncated one after its
// phase function; a layer whose peak the cosines hold (HG 0.75, chi_22 =
// 1.8e-3) keeps its records as they were, the bytes after its phase
// function zero.
TEST(ForwardPeakRecords, CarryTheTruncatedLayerAndTheUntruncatedOne) {
    for (const double g : {0.75, 0.9}) {
        SCOPED_TRACE("HG " + std::to_string(g));
        rt::testing::ScratchDir dir;
        rt::db::Writer writer;
        writer.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
        rt::CurrentLayer layer;
        layer.PFUNC = rt::testing::henyey_greenstein_table(g);
        layer.WLAYER = 0.98;
        layer.NCOEF = 2;
        rt::phase::AngularTables tables;
        rt::text::StringSink single_out, console;
        const double tau = 3.0;
        const double f = rt::doubling::DOUBLE(tau, layer, tables, writer, {single_out, console}, true);
        writer.close();
        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
        rt::PhaseTable P;
        std::optional<rt::db::PeakCut> cut;
        reader.read_phase(1, P, &cut);
        EXPECT_EQ(P, layer.PFUNC);
        rt::db::TermRecord term;
        reader.read_term(2, term);
        if (g < 0.8) {
            EXPECT_EQ(f, 0.0);
            EXPECT_FALSE(cut.has_value());
            EXPECT_EQ(term.W, 0.98);
            EXPECT_EQ(term.TAU, tau);
            continue;
        }
        EXPECT_NEAR(f, std::pow(g, 22), 2e-3);
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(cut->F, f);
        EXPECT_EQ(cut->W, 0.98);
        EXPECT_EQ(cut->TAU, tau);
        EXPECT_NEAR(term.W, (1 - f) * 0.98 / (1 - f * 0.98), 1e-15);
        EXPECT_NEAR(term.TAU, (1 - f * 0.98) * tau, 1e-14);
    }
}

// Both programs ended normally, and the layer program said that it cut
// off the forward peak of layer 1.
::testing::AssertionResult ran_with_a_cut_peak(const ChainRun& run) {
    if (run.layer.status != 0 || run.sky.status != 0)
        return ::testing::AssertionFailure() << run.layer.console << run.sky.console;
    if (run.layer.console.find(" Layer  1: a forward peak of") == std::string::npos)
        return ::testing::AssertionFailure() << "no line on the cut peak:\n" << run.layer.console;
    return ::testing::AssertionSuccess();
}

struct PeakCase {
    std::string name;
    double g, W, tau;
};
std::ostream& operator<<(std::ostream& o, const PeakCase& c) { return o << c.name; }

// The forward-peaked layers of the flux and the intensity tests.
const PeakCase PEAK_CASES[] = {{"HG 0.9, tau 1", 0.9, 1.0, 1.0},
                               {"HG 0.9, tau 10", 0.9, 1.0, 10.0},
                               {"HG 0.95, tau 1", 0.95, 1.0, 1.0},
                               {"HG 0.95, tau 10, w 0.99", 0.95, 0.99, 10.0},
                               {"HG 0.99, tau 10", 0.99, 1.0, 10.0}};

class ForwardPeak : public ::testing::TestWithParam<PeakCase> {};

// Through both programs, a sun at 60 degrees (the middle quadrature
// cosine), a black ground: the reflected and the transmitted flux within
// 1e-3 of the converged reference.
TEST_P(ForwardPeak, FluxesAgreeWithAConvergedSolution) {
    const PeakCase& c = GetParam();
    OneLayer one;
    one.layer = "TAUHG(1) = " + std::to_string(c.tau) + ", WP(1) = " + std::to_string(c.W) +
                ", F1(1) = 1, G1(1) = " + std::to_string(c.g);
    one.NCOEFS = 4;
    const ChainRun run(one, Doubling::accurate);
    ASSERT_TRUE(ran_with_a_cut_peak(run));
    const auto rows = run.fluxes();
    ASSERT_EQ(rows.size(), 2u);
    const auto ref = rt::testing::many_cosine_fluxes(hg_moments(c.g), c.W, c.tau, 63);
    EXPECT_NEAR(rows[0].FU / run.incident(), ref.reflected, 1e-3);
    EXPECT_NEAR((rows[1].DFD + rows[1].FD) / run.incident(), ref.transmitted, 1e-3);
    // The direct beam is that of the untruncated layer.
    EXPECT_NEAR(rows[1].DFD / run.incident(), std::exp(-c.tau / 0.5), 1e-5 + 1e-5 * std::exp(-c.tau / 0.5));
}

INSTANTIATE_TEST_SUITE_P(Layers, ForwardPeak, ::testing::ValuesIn(PEAK_CASES));

// A thick cloud of HG 0.95 over a bright Lambert ground (tau 100, ground
// 0.5), where the untruncated doubling was 7 % off in reflection and 28 %
// in transmission: both fluxes within 1e-3 of the converged solution.
TEST(ForwardPeakCloud, ThickOverABrightGround) {
    OneLayer one;
    one.layer = "TAUHG(1) = 100, WP(1) = 1, F1(1) = 1, G1(1) = 0.95";
    one.GR = 0.5;
    one.NCOEFS = 2;
    const ChainRun run(one, Doubling::accurate);
    ASSERT_TRUE(ran_with_a_cut_peak(run));
    const auto rows = run.fluxes();
    ASSERT_EQ(rows.size(), 2u);
    const auto ref = rt::testing::many_cosine_fluxes(hg_moments(0.95), 1.0, 100.0, 47, 0.5);
    EXPECT_NEAR(rows[0].FU / run.incident(), ref.reflected, 1e-3);
    EXPECT_NEAR((rows[1].DFD + rows[1].FD) / run.incident(), ref.transmitted, 1e-3);
}

// The Legendre moments 0 .. n of a phase function on the angle grid, read
// between its points by the four-point interpolation in the angle that the
// layer program's Fourier decomposition uses, integrated by the midpoint
// rule on 40 pieces of every grid interval; relative to moment 0.
std::vector<double> fine_moments(const rt::PhaseTable& P, int n) {
    std::vector<double> theta(rt::NANG), chi(static_cast<std::size_t>(n + 1), 0.0), p(static_cast<std::size_t>(n + 1));
    for (int i = 1; i <= rt::NANG; ++i) theta[static_cast<std::size_t>(i - 1)] = rt::testing::grid_angle(i);
    for (int i = 1; i < rt::NANG; ++i) {
        const double a = theta[static_cast<std::size_t>(i - 1)], b = theta[static_cast<std::size_t>(i)];
        for (int k = 0; k < 40; ++k) {
            const double t = a + (b - a) * (k + 0.5) / 40.0, x = std::cos(t);
            const double v = rt::LAGRN2(theta.data(), P.data(), rt::NANG, t) * std::sin(t) * (b - a) / 40.0;
            p[0] = 1.0;
            p[1] = x;
            for (int l = 2; l <= n; ++l)
                p[static_cast<std::size_t>(l)] =
                    ((2 * l - 1) * x * p[static_cast<std::size_t>(l - 1)] - (l - 1) * p[static_cast<std::size_t>(l - 2)]) / l;
            for (int l = 0; l <= n; ++l) chi[static_cast<std::size_t>(l)] += v * p[static_cast<std::size_t>(l)];
        }
    }
    for (int l = n; l >= 0; --l) chi[static_cast<std::size_t>(l)] /= chi[0];
    return chi;
}

// A table that lacks a forward peak (80 % of HG 0.95) and whose remainder
// still has one the cosines cannot hold: both are taken as unscattered
// light, the table's part as before (the layer of P / (1 - F), w', tau' is
// the one skyadd sees) and the rest cut off for the doubling. Its fluxes
// agree with the converged solution of that layer, albedo 0.99, tau 2.
TEST(ForwardPeakCloud, TableLackingAPeakIsCutFurther) {
    const double F_CUT = 0.2, W = 0.99, tau = 2.0;
    OneLayer one;
    one.layer = "TAUTAB(1) = 2, WTAB(1) = 0.99, PHASETAB(1) = 'cut.dat'";
    one.files = {{"cut.dat", rt::testing::phase_table_file([](double theta) {
                      return 0.8 * rt::testing::henyey_greenstein(0.95, theta);
                  })}};
    one.NCOEFS = 4;
    const ChainRun run(one, Doubling::accurate);
    ASSERT_TRUE(ran_with_a_cut_peak(run));
    const double w1 = (1 - F_CUT) * W / (1 - F_CUT * W), tau1 = (1 - F_CUT * W) * tau;
    const auto ref = rt::testing::many_cosine_fluxes(hg_moments(0.95), w1, tau1, 63);
    const auto rows = run.fluxes();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].FU / run.incident(), ref.reflected, 1e-3);
    EXPECT_NEAR((rows[1].DFD + rows[1].FD) / run.incident(), ref.transmitted, 1e-3);
    EXPECT_NEAR(rows[1].DFD / run.incident(), std::exp(-tau1 / 0.5), 1e-4);
}

// A cloud of water droplets (effective radius 2 um, variance 0.1, at
// 0.5 um: a diffraction peak some 2 degrees wide) from the layer program's
// own Mie code, tau 5, conservative.
OneLayer mie_cloud(int NCOEFS) {
    OneLayer one;
    one.layer = "TAUMIE(1) = 5, WMIE(1) = 1, A(1) = 2, B(1) = 0.1, AMU1(1) = 1.33, AMU2(1) = 0, NMIEPTS = 40";
    one.NCOEFS = NCOEFS;
    return one;
}

// The phase function of the run's single layer, from its database.
rt::PhaseTable layer_phase(const ChainRun& run) {
    rt::db::Reader reader;
    if (!reader.open(run.dir.file("TAPE10I.DAT").string())) throw std::runtime_error("no layer database");
    rt::PhaseTable P;
    reader.read_phase(4, P);
    return P;
}

// The cloud's fluxes within 3e-3 of the converged solution of the same
// phase function.
TEST(ForwardPeakCloud, MieFluxesAgreeWithAConvergedSolution) {
    const ChainRun run(mie_cloud(4), Doubling::accurate);
    ASSERT_TRUE(ran_with_a_cut_peak(run));
    const rt::PhaseTable P = layer_phase(run);
    const std::vector<double> chi = fine_moments(P, 2 * 63);
    const auto ref = rt::testing::many_cosine_fluxes([&](int l) { return chi[static_cast<std::size_t>(l)]; }, 1.0, 5.0, 63);
    const auto rows = run.fluxes();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].FU / run.incident(), ref.reflected, 3e-3);
    EXPECT_NEAR((rows[1].DFD + rows[1].FD) / run.incident(), ref.transmitted, 3e-3);
}

// The same cloud, the sun anywhere: the spherical albedo within 1e-4 of
// the converged solution (1e-6 measured) and the geometric albedo no worse
// than 1.5 times what delta-M with the exact single scattering reaches on
// the same 11 cosines (1.6 % high), plus the printed digits; that single
// scattering keeps the spherical albedo (7e-5; through the untruncated
// depth it fell 1.0e-2 short).
TEST(ForwardPeakCloud, MieAlbedosAgreeWithAConvergedSolution) {
    const ChainRun run(mie_cloud(64), Doubling::accurate);
    ASSERT_TRUE(ran_with_a_cut_peak(run));
    const rt::PhaseTable table = layer_phase(run);
    std::vector<double> theta(rt::NANG);
    for (int i = 1; i <= rt::NANG; ++i) theta[static_cast<std::size_t>(i - 1)] = rt::testing::grid_angle(i);
    const std::vector<double> chi = fine_moments(table, 2 * 47);
    const auto moments = [&](int l) { return chi[static_cast<std::size_t>(l)]; };
    const auto P = [&](double c) { return rt::LAGRN2(theta.data(), table.data(), rt::NANG, std::acos(c)); };
    const auto ref = rt::testing::many_cosine_albedos(moments, P, 1.0, 5.0, 47);
    const auto floor = rt::testing::many_cosine_albedos(moments, P, 1.0, 5.0, 11);
    const auto [spherical, geometric] = run.albedos();
    EXPECT_NEAR(spherical, ref.spherical, 1e-4);
    EXPECT_NEAR(floor.spherical_exact_ss, floor.spherical, 1e-4);
    EXPECT_LE(std::fabs(geometric - ref.geometric), 1.5 * std::fabs(floor.geometric - ref.geometric) + 1e-4)
        << geometric << " against " << ref.geometric << ", delta-M on 11 cosines " << floor.geometric;
}

}  // namespace

namespace {

// The first line from `from` on that holds `text`.
int line_with(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    throw std::runtime_error("no line with " + text);
}

// The upward intensities at level 1 and the downward ones at level 2 of
// INTENSI.OUT, [k][J] for the cosine XMU(k) and the azimuth J.
std::vector<std::vector<double>> intensity_table(const std::vector<std::string>& lines, const std::string& title,
                                                 int level) {
    int row = line_with(lines, title, line_with(lines, "FOURIER TERMS AT LEVEL  " + std::to_string(level)));
    std::vector<std::vector<double>> t(rt::NMU, std::vector<double>(rt::sky::NAZ));
    for (int J = 0; J < rt::sky::NAZ; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row)];
        if (line.size() < 20 || line[8] != '.') continue;
        const std::vector<double> v = skytest::intensity_values(line);
        for (int k = 0; k < rt::NMU; ++k) t[static_cast<std::size_t>(k)][static_cast<std::size_t>(J)] = v[static_cast<std::size_t>(k)];
        ++J;
    }
    return t;
}

// The same HG layers, the sun at 60 degrees: the intensities leaving
// the layer, point by point at the 11 cosines and 38 azimuths, against the
// solution on 47 cosines (delta-M at 94 moments with the exact single
// scattering: converged for g <= 0.95, f = 0.39 of it cut for g = 0.99),
// are no worse than 1.5 times what delta-M with the exact single scattering
// reaches on 11 cosines (the same reference method on 11 cosines: 4 % off
// at worst upward for g = 0.9), the downward ones more than 10 degrees from
// the sun; 1e-3 of each value is left for the printed digits.
class ForwardPeakIntensities : public ::testing::TestWithParam<PeakCase> {};

TEST_P(ForwardPeakIntensities, AreNoWorseThanDeltaMOnElevenCosines) {
    const double g = GetParam().g, W = GetParam().W, tau = GetParam().tau;
    OneLayer one;
    one.layer = "TAUHG(1) = " + std::to_string(tau) + ", WP(1) = " + std::to_string(W) +
                ", F1(1) = 1, G1(1) = " + std::to_string(g);
    one.NCOEFS = 64;
    const ChainRun run(one, Doubling::accurate);
    ASSERT_EQ(run.sky.status, 0) << run.sky.console;
    const auto lines = run.dir.lines("INTENSI.OUT");
    const auto up = intensity_table(lines, "UPWARD INTENSITIES", 1);
    const auto down = intensity_table(lines, "DOWNWARD INTENSITIES", 2);
    const rt::sky::Quadrature q = skytest::standard_quadrature();
    std::vector<double> mu(q.XMU.begin(), q.XMU.end()), phi;
    for (int row = line_with(lines, "UPWARD INTENSITIES"); phi.size() < rt::sky::NAZ; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row)];
        if (line.size() >= 20 && line[8] == '.') phi.push_back(std::stod(line.substr(5, 5)));
    }
    const auto P = [g](double c) { return (1 - g * g) / std::pow(1 + g * g - 2 * g * c, 1.5); };
    const auto truth = rt::testing::many_cosine_intensities(hg_moments(g), P, W, tau, 47, mu, phi);
    const auto floor = rt::testing::many_cosine_intensities(hg_moments(g), P, W, tau, 11, mu, phi);
    const double mu0 = 0.5;
    for (int k = 0; k < rt::NMU; ++k)
        for (int J = 0; J < rt::sky::NAZ; ++J) {
            const std::size_t kk = static_cast<std::size_t>(k), jj = static_cast<std::size_t>(J);
            const auto check = [&](const char* what, double ours, double t, double f) {
                EXPECT_LE(std::fabs(ours - t), 1.5 * std::fabs(f - t) + 1e-3 * std::fabs(t))
                    << what << " at cosine " << k + 1 << ", azimuth " << phi[jj] << ": " << ours << " against " << t
                    << ", delta-M on 11 cosines " << f;
            };
            check("upward", up[kk][jj], truth.up[kk][jj], floor.up[kk][jj]);
            const double cos_scattering = mu[kk] * mu0 + std::sqrt((1 - mu[kk] * mu[kk]) * (1 - mu0 * mu0)) *
                                                             std::cos(phi[jj] * 0.017453292519943278);
            if (std::acos(std::min(1.0, cos_scattering)) > 10.0 * 0.017453292519943278)
                check("downward", down[kk][jj], truth.down[kk][jj], floor.down[kk][jj]);
        }
}

INSTANTIATE_TEST_SUITE_P(Layers, ForwardPeakIntensities, ::testing::ValuesIn(PEAK_CASES));

}  // namespace
