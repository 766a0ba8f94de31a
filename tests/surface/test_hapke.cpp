/*
 * Checks the Hapke ground on three levels: the tabulated phase function, the Fourier terms from
 * HAPFOUR, and the records that HAPKE writes. The fixture prepares the angular tables and an
 * 11-point cosine grid on 0 to 1 for the tests. Expected values come from closed forms, from an
 * independent integration over azimuth or, for the records, from the same phase function and
 * Fourier routines called directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"
#include "surface/hapke.hpp"

namespace {

using rt::surface::HapkeParameters;

const double PI = 3.14159265358979;

double H(double mu, double w) { return (1.0 + 2.0 * mu) / (1.0 + 2.0 * std::sqrt(1.0 - w) * mu); }

// Hapke's bidirectional reflectance in S-function form, evaluated directly
// from the phase angle (no table), for an independent azimuthal quadrature.
double hapke_s_function(double mua, double mub, double phi, double w, const HapkeParameters& p) {
    // Azimuth pi with equal cosines gives cos_theta = -1 and phase angle g = 0, straight
    // backscattering, where the surge B reaches its full height B0.
    const double cos_theta = -mua * mub + std::sqrt(1 - mua * mua) * std::sqrt(1 - mub * mub) * std::cos(phi);
    const double g = PI - std::acos(cos_theta);
    const double x = std::cos(g), b = p.B, c = p.C;
    // c weighs the lobe that peaks forward: at g = pi, x = -1 and its denominator shrinks to (1 -
    // b)^3. The other lobe peaks at g = 0.
    const double P = c * (1 - b * b) / std::pow(1 + 2 * b * x + b * b, 1.5) +
                     (1 - c) * (1 - b * b) / std::pow(1 - 2 * b * x + b * b, 1.5);
    const double B = p.B0 / (1 + std::tan(g / 2) / p.H);
    return w * mua * mub / (mua + mub) * ((1 + B) * P + H(mua, w) * H(mub, w) - 1);
}

// The constructor passes the tables through PHASD before coefficients hands them to HAPFOUR; the
// isotropic table serves only as input for that call.
struct HapkeGround : ::testing::Test {
    rt::phase::AngularTables tables;
    rt::Cosines XMU, WT;
    HapkeGround() {
        rt::PhaseTable one;
        one.fill(1.0);
        rt::phase::PHASD(one, tables);
        rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    }
    rt::phase::FourierTerms coefficients(int NCOEF, double mua, double mub, double w, const HapkeParameters& p) {
        rt::PhaseTable P;
        rt::surface::hapke_phase_function(p, P);
        rt::phase::FourierTerms PR, PT;
        rt::surface::HAPFOUR(NCOEF, mua, mub, w, P, tables, PR, PT);
        // A ground transmits nothing, and the check runs to MAXTERMS, so the terms beyond NCOEF
        // must be zero as well.
        for (int m = 1; m <= rt::phase::MAXTERMS; ++m) EXPECT_EQ(PT(m), 0.0);
        return PR;
    }
};

TEST_F(HapkeGround, WithoutSurgeAndWithOneLobeThePhaseFunctionIsHenyeyGreenstein) {
    HapkeParameters p;
    p.B = 0.4;
    p.C = 1.0;
    rt::PhaseTable P;
    rt::surface::hapke_phase_function(p, P);
    // A Henyey-Greenstein function has unit mean over the sphere.
    EXPECT_NEAR(rt::phase::PHASD(P, tables), 0.0, 2e-3);
    // Forward lobe: largest at scattering angle 0.
    EXPECT_NEAR(P(1), (1 + 0.4) / std::pow(1 - 0.4, 2), 1e-9);
    // With B = 0 both lobes are 1 at every angle, whatever their weights.
    p.B = 0.0;
    rt::surface::hapke_phase_function(p, P);
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_NEAR(P(i), 1.0, 1e-15);
    // A surge of width 0 is no surge at any angle of the grid.
    p.B0 = 0.8;
    rt::surface::hapke_phase_function(p, P);
    // At phase angle 0 the surge formula with width 0 would be 0/0; a NaN in the table would fail
    // this comparison.
    for (int i = 1; i <= rt::NANG; ++i) EXPECT_EQ(P(i), 1.0) << i;
}

TEST_F(HapkeGround, IsotropicScatterersWithoutSurgeReflectTheSameInEveryAzimuth) {
    for (double w : {0.3, 1.0}) {
        for (auto [a, b] : {std::pair{1, 1}, {2, 9}, {11, 5}}) {
            const auto PR = coefficients(6, XMU(a), XMU(b), w, HapkeParameters{});
            // With P = 1 and no surge, (1 + B) P - 1 cancels and only the product of the two H
            // values remains.
            const double expected = w * XMU(a) * XMU(b) / (XMU(a) + XMU(b)) * H(XMU(a), w) * H(XMU(b), w);
            EXPECT_NEAR(PR(1), expected, 1e-12 * expected) << w;
            for (int m = 2; m <= 6; ++m) EXPECT_NEAR(PR(m), 0.0, 1e-13) << m;
        }
    }
    // w = 1: gamma = 0 and H(mu) = 1 + 2 mu.
    const auto PR = coefficients(1, XMU(3), XMU(7), 1.0, HapkeParameters{});
    EXPECT_NEAR(PR(1), XMU(3) * XMU(7) / (XMU(3) + XMU(7)) * (1 + 2 * XMU(3)) * (1 + 2 * XMU(7)), 1e-12);
}

TEST_F(HapkeGround, FourierTermsAgreeWithADirectAzimuthalQuadrature) {
    HapkeParameters p;
    p.B0 = 0.6;
    p.B = 0.3;
    p.C = 0.7;
    p.H = 0.15;
    const double w = 0.8;
    // Gauss-Legendre over 0 .. pi with many points, of the analytic reflectance.
    std::vector<double> phi(400), wphi(400);
    rt::GAULEG(0.0, PI, phi, wphi, 400);
    for (auto [a, b] : {std::pair{1, 4}, {6, 6}, {3, 10}}) {
        const auto PR = coefficients(4, XMU(a), XMU(b), w, p);
        for (int m = 1; m <= 4; ++m) {
            double sum = 0;
            for (std::size_t k = 0; k < phi.size(); ++k)
                sum += wphi[k] * hapke_s_function(XMU(a), XMU(b), phi[k], w, p) * std::cos((m - 1) * phi[k]);
            // The reflectance is even in phi, so half a turn is enough: the first term is the
            // mean, the others twice the cosine-weighted mean. A reflectance of 1 everywhere gives
            // sum = pi and so 1 for m = 1.
            const double expected = (m == 1 ? 1.0 : 2.0) * sum / PI;
            EXPECT_NEAR(PR(m), expected, 2e-4 * std::fabs(PR(1))) << a << " " << b << " term " << m;
        }
    }
}

TEST_F(HapkeGround, WritesOnePhaseRecordAndOneReflectingTermPerFourierTerm) {
    rt::testing::ScratchDir dir;
    rt::db::Writer db;
    db.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
    db.NREC = 5;
    rt::CurrentLayer layer;
    layer.NCOEF = 3;
    layer.WLAYER = 0.42;
    rt::text::StringSink single_out;
    HapkeParameters p{0.3, 0.2, 0.6, 0.1};
    auto st = std::make_unique<rt::doubling::LayerDoubling>();
    rt::surface::HAPKE(0.7, 2, 1.5, p, layer, tables, *st, db, single_out);
    db.close();
    // The phase record takes number 5 and the three terms 6 to 8, which leaves 9 as the next
    // number.
    EXPECT_EQ(db.NREC, 9);
    EXPECT_EQ(single_out.lines, std::vector<std::string>{"0"});
    EXPECT_EQ(dir.lines("tape10_rec_nos"),
              (std::vector<std::string>{"   5 P(Hapke)", "   6  WOTRU, TAU, S, T, SS, TS for Hapke",
                                        "   7  WOTRU, TAU, S, T, SS, TS for Hapke",
                                        "   8  WOTRU, TAU, S, T, SS, TS for Hapke"}));
    rt::db::Reader reader;
    ASSERT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
    rt::PhaseTable P, expected;
    reader.read_phase(5, P);
    rt::surface::hapke_phase_function(p, expected);
    EXPECT_EQ(P, expected);
    for (int m = 1; m <= 3; ++m) {
        rt::db::TermRecord t;
        reader.read_term(5 + m, t);
        // W comes from the layer's WLAYER, not from the 0.7 given to HAPKE; that value enters
        // through S, as the comparison with coefficients shows.
        EXPECT_EQ(t.W, 0.42);
        EXPECT_EQ(t.TAU, 0.0);
        EXPECT_EQ(t.S, t.SS);
        const auto PR = coefficients(3, XMU(2), XMU(8), 0.7, p);
        EXPECT_EQ(t.S(2, 8), PR(m));
        EXPECT_EQ(t.S(8, 2), PR(m));
        for (int i = 1; i <= 11; ++i)
            for (int j = 1; j <= 11; ++j) {
                EXPECT_EQ(t.T(i, j), 0.0);
                EXPECT_EQ(t.TS(i, j), 0.0);
            }
    }
}

TEST_F(HapkeGround, UnphysicalParametersStop) {
    rt::testing::ScratchDir dir;
    rt::db::Writer db;
    db.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
    rt::CurrentLayer layer;
    layer.NCOEF = 2;
    rt::text::StringSink single_out;
    struct Case { double GR; HapkeParameters p; const char* word; };
    // The first two cases go just beyond either end of 0 to 1 with the other parameters valid, so
    // only GR can be the cause. The third has a valid GR and a negative surge width.
    const Case cases[] = {{1.2, {0, 0.1, 0.5, 0.1}, "GR"}, {-0.1, {0, 0.1, 0.5, 0.1}, "GR"}, {0.5, {0.4, 0.1, 0.5, -0.1}, "HAPKE_H"}};
    for (const auto& c : cases) {
        try {
            auto st = std::make_unique<rt::doubling::LayerDoubling>();
            rt::surface::HAPKE(c.GR, 1, 0.0, c.p, layer, tables, *st, db, single_out);
            ADD_FAILURE() << c.word;
        } catch (const rt::Stop& s) {
            EXPECT_NE(std::string(s.what()).find(c.word), std::string::npos) << s.what();
            EXPECT_EQ(s.status(), 1);
        }
    }
    // This test never sets NREC, so a record written before one of the stops would have moved it
    // past 1.
    EXPECT_EQ(db.NREC, 1) << "nothing is written for a rejected ground";
}

}  // namespace
