// Layers whose phase function lacks a forward peak (Hansen's scatter
// fraction F > 0) through both programs. They are doubled delta-scaled, and
// their records describe the scaled layer, so that the adding program's
// direct beam carries the peak: such a layer conserves energy, a thin one
// reflects its single scattering, and any one gives the intensities of the
// untruncated layer of depth tau' = (1 - F W) tau and albedo
// w' = (1 - F) W / (1 - F W), which is what a forward peak of zero width is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "doubling/one_layer_chain.hpp"
#include "phase/phase_functions.hpp"

namespace {

using rt::testing::ChainRun;
using rt::testing::Doubling;
using rt::testing::OneLayer;

constexpr double F_CUT = 0.2;

std::string real(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A Henyey-Greenstein g = 0.5 table from which a forward peak carrying a
// fifth of the scattering has been cut: 0.8 HG(0.5).
OneLayer cut_table_layer(double tau, double W, double GR) {
    OneLayer c;
    c.layer = "TAUTAB(1) = " + real(tau) + ", WTAB(1) = " + real(W) + ", PHASETAB(1) = 'cut_hg.dat'";
    c.GR = GR;
    c.files = {{"cut_hg.dat", rt::testing::phase_table_file([](double theta) {
                    return (1.0 - F_CUT) * rt::testing::henyey_greenstein(0.5, theta);
                })}};
    return c;
}

OneLayer henyey_greenstein_layer(double tau, double W, double g, double GR) {
    OneLayer c;
    c.layer = "TAUHG(1) = " + real(tau) + ", WP(1) = " + real(W) + ", F1(1) = 1, G1(1) = " + real(g);
    c.GR = GR;
    return c;
}

void expect_normal_ends(const ChainRun& run) {
    ASSERT_EQ(run.layer.status, 0) << run.layer.console;
    ASSERT_EQ(run.sky.status, 0) << run.sky.console;
}

// ---------------------------------------------------------------------------
// Energy: over a white ground everything that falls on a conservative layer
// comes back out at the top; over a black ground what is not reflected
// reaches the ground, directly or diffusely.

struct EnergyCase {
    const char* name;
    OneLayer layer;
    Doubling mode;
    double tolerance;
};
std::ostream& operator<<(std::ostream& o, const EnergyCase& c) { return o << c.name; }

class ConservativeLayer : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(ConservativeLayer, ConservesEnergyOverWhiteAndBlackGrounds) {
    const EnergyCase& c = GetParam();
    for (const double GR : {1.0, 0.0}) {
        SCOPED_TRACE("ground " + std::to_string(GR));
        OneLayer layer = c.layer;
        layer.GR = GR;
        const ChainRun run(layer, c.mode);
        expect_normal_ends(run);
        const auto rows = run.fluxes();
        ASSERT_EQ(rows.size(), 2u);
        const double out = GR == 1.0 ? rows[0].FU : rows[0].FU + rows[1].DFD + rows[1].FD;
        EXPECT_NEAR(out / run.incident(), 1.0, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, ConservativeLayer,
    ::testing::Values(EnergyCase{"table lacking a forward peak, tau 1", cut_table_layer(1.0, 1.0, 0.0),
                                 Doubling::classic, 3e-4},
                      EnergyCase{"table lacking a forward peak, tau 1, accurate", cut_table_layer(1.0, 1.0, 0.0),
                                 Doubling::accurate, 2e-5},
                      EnergyCase{"isotropic, tau 1000", henyey_greenstein_layer(1000.0, 1.0, 0.0, 0.0),
                                 Doubling::classic, 3e-4},
                      EnergyCase{"isotropic, tau 1000, accurate", henyey_greenstein_layer(1000.0, 1.0, 0.0, 0.0),
                                 Doubling::accurate, 2e-5}));

// ---------------------------------------------------------------------------
// Intensity tables of INTENSI.OUT.

// The zenith angles of the table columns and, per azimuth row, the angle and
// the 11 intensities; `table` counts the tables of the report from 0 (the
// upward and the downward table of level 1, then of level 2, ...).
struct IntensityTable {
    std::vector<double> zenith;
    std::vector<double> azimuth;
    std::vector<std::vector<double>> rows;
};

std::vector<IntensityTable> intensity_tables(const std::vector<std::string>& lines) {
    std::vector<IntensityTable> tables;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].find("UPWARD INTENSITIES") != std::string::npos) {
            IntensityTable t;
            std::istringstream header(lines[n + 3]);
            double z;
            while (header >> z) t.zenith.push_back(z);
            tables.push_back(t);
            n += 4;
        } else if (lines[n].find("DOWNWARD INTENSITIES") != std::string::npos) {
            tables.push_back(IntensityTable{tables.back().zenith, {}, {}});
            n += 3;
        } else {
            continue;
        }
        for (int J = 0; J < 38; ++J, ++n) {
            tables.back().azimuth.push_back(std::stod(lines[n].substr(5, 5)));
            tables.back().rows.push_back(skytest::intensity_values(lines[n]));
        }
    }
    return tables;
}

// A thin layer reflects its single scattering: F0 mu0 W P(theta) /
// (4 pi (mu + mu0)) (1 - exp(-tau (1/mu + 1/mu0))) with the table's own P and
// the true W and tau. At tau = 0.001 the 11-point model's multiple
// scattering adds at most 1.4 % (at the grazing cosine); at 0.01 it adds 4
// to 6 % already for an untruncated layer. The records of the unscaled
// depth made every direction 22 % too dark.
TEST(ThinCutTableLayer, ReflectsItsSingleScatteringInEveryDirection) {
    const double tau = 0.001, W = 0.9;
    const ChainRun run(cut_table_layer(tau, W, 0.0), Doubling::classic);
    expect_normal_ends(run);
    const auto tables = intensity_tables(run.dir.lines("INTENSI.OUT"));
    ASSERT_EQ(tables.size(), 4u);
    const IntensityTable& up = tables[0];
    ASSERT_EQ(up.zenith.size(), 11u);
    const double mu0 = run.incident();
    const double PI = 3.14159265358979, RAD = PI / 180.0;
    for (std::size_t J = 0; J < up.rows.size(); ++J)
        for (std::size_t k = 0; k < 11; ++k) {
            const double mu = std::cos(up.zenith[k] * RAD);
            const double cos_theta =
                std::cos(up.azimuth[J] * RAD) * std::sqrt(1 - mu0 * mu0) * std::sqrt(1 - mu * mu) - mu * mu0;
            const double P = (1.0 - F_CUT) * rt::testing::henyey_greenstein(0.5, std::acos(cos_theta));
            const double single = mu0 * W * P / (4 * PI * (mu + mu0)) * -std::expm1(-tau * (1 / mu + 1 / mu0));
            EXPECT_NEAR(up.rows[J][k] / single, 1.0, 0.02) << "azimuth " << up.azimuth[J] << ", zenith "
                                                           << up.zenith[k];
        }
}

// Over a grey ground, at every level, direction and azimuth, and in the flux
// table: the cut table layer and the scaled untruncated layer agree to the
// printed digits (E11.3 and E12.5). The records of the unscaled depth and
// albedo were 14 to 21 % off.
TEST(CutTableLayer, GivesTheIntensitiesOfTheScaledUntruncatedLayer) {
    const double W = 0.9, GR = 0.3;
    const double wp = (1 - F_CUT) * W / (1 - F_CUT * W);
    for (const double tau : {0.01, 1.0, 4.0}) {
        SCOPED_TRACE("tau " + std::to_string(tau));
        const ChainRun cut(cut_table_layer(tau, W, GR), Doubling::classic);
        const ChainRun scaled(henyey_greenstein_layer((1 - F_CUT * W) * tau, wp, 0.5, GR), Doubling::classic);
        expect_normal_ends(cut);
        expect_normal_ends(scaled);
        const auto a = intensity_tables(cut.dir.lines("INTENSI.OUT"));
        const auto b = intensity_tables(scaled.dir.lines("INTENSI.OUT"));
        ASSERT_EQ(a.size(), 4u);
        ASSERT_EQ(b.size(), a.size());
        for (std::size_t t = 0; t < a.size(); ++t)
            for (std::size_t J = 0; J < a[t].rows.size(); ++J)
                for (std::size_t k = 0; k < 11; ++k)
                    EXPECT_NEAR(a[t].rows[J][k], b[t].rows[J][k], 1e-3 * std::fabs(b[t].rows[J][k]) + 1e-9)
                        << "table " << t << ", azimuth row " << J << ", direction " << k;
        const auto fa = cut.fluxes(), fb = scaled.fluxes();
        ASSERT_EQ(fa.size(), fb.size());
        for (std::size_t I = 0; I < fa.size(); ++I)
            for (auto value : {&skytest::FluxRow::DFD, &skytest::FluxRow::FD, &skytest::FluxRow::FU})
                EXPECT_NEAR(fa[I].*value, fb[I].*value, 2e-5 * std::fabs(fb[I].*value) + 1e-12) << "level " << I + 1;
        // The layer program's own reports keep the true depth and albedo.
        const auto depths = cut.dir.lines("TAU&W.wpd");
        ASSERT_GE(depths.size(), 4u);
        std::istringstream tau_line(depths[2].substr(depths[2].find("TAU:") + 4));
        std::vector<double> v;
        for (double x; tau_line >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 7u);
        EXPECT_NEAR(v[6], tau, 0.005);
    }
}

}  // namespace
