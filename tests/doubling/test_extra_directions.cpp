// Directions outside the quadrature carried through the doubling: an extra
// direction on a quadrature cosine reproduces that cosine's row, an extra
// direction anywhere conserves energy in a conservative layer, a thin layer
// is its single scattering, and the quadrature matrices are those of a run
// without extra directions, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "doubling/layer_doubling.hpp"
#include "phase/phase_functions.hpp"
#include "numerics/gauss_legendre.hpp"
#include "support/test_support.hpp"

namespace {

using rt::NMU;
using rt::doubling::ExtraRows;

struct Doubled {
    std::vector<rt::db::TermRecord> records;
    std::vector<ExtraRows> rows;
};

Doubled double_layer(const rt::PhaseTable& P, double W, int NCOEF, double tau, const std::vector<double>& extra,
                     bool accurate) {
    rt::testing::ScratchDir dir;
    rt::db::Writer writer;
    writer.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
    writer.NREC = 4;
    rt::phase::AngularTables tables;
    rt::text::StringSink single_out, console;
    rt::CurrentLayer layer;
    layer.PFUNC = P;
    layer.WLAYER = W;
    layer.NCOEF = NCOEF;
    auto work = std::make_unique<rt::doubling::LayerDoubling>();
    work->start(2);
    work->set_extra_directions(extra);
    rt::doubling::DOUBLE(tau, layer, tables, writer, {single_out, console}, *work, accurate);
    writer.close();
    Doubled d;
    for (int m = 1; m <= NCOEF; ++m) {
        d.records.push_back(work->terms[static_cast<std::size_t>(m - 1)].record);
        if (!extra.empty()) d.rows.push_back(*work->terms[static_cast<std::size_t>(m - 1)].extra);
    }
    return d;
}

rt::Cosines quadrature() {
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    return XMU;
}

TEST(ExtraDirections, OnAQuadratureCosineReproduceItsRowsAndLeaveTheQuadratureAlone) {
    const rt::Cosines XMU = quadrature();
    // Three cosines of the quadrature (the first, a middle one and the last)
    // as extra directions, HG 0.75 over several terms, both doubling modes.
    const std::vector<int> k = {1, 6, 11};
    std::vector<double> extra;
    for (int i : k) extra.push_back(XMU(i));
    const rt::PhaseTable P = rt::testing::henyey_greenstein_table(0.75);
    for (bool accurate : {false, true}) {
        SCOPED_TRACE(accurate ? "accurate" : "classic");
        const Doubled plain = double_layer(P, 0.95, 6, 1.0, {}, accurate);
        const Doubled d = double_layer(P, 0.95, 6, 1.0, extra, accurate);
        // An extra row is normalised to rounding, the quadrature's within
        // the tolerance of its renormalisation.
        const double tol = accurate ? 2e-11 : 2e-6;
        for (int m = 1; m <= 6; ++m) {
            SCOPED_TRACE("term " + std::to_string(m));
            const rt::db::TermRecord& r = d.records[static_cast<std::size_t>(m - 1)];
            const ExtraRows& x = d.rows[static_cast<std::size_t>(m - 1)];
            EXPECT_EQ(r.S, plain.records[static_cast<std::size_t>(m - 1)].S);
            EXPECT_EQ(r.T, plain.records[static_cast<std::size_t>(m - 1)].T);
            double big = 0.0;
            for (int j = 1; j <= NMU; ++j)
                for (int i = 1; i <= NMU; ++i) big = std::max({big, std::fabs(r.S(i, j)), std::fabs(r.T(i, j))});
            for (std::size_t e = 0; e < k.size(); ++e) {
                const int row = static_cast<int>(e) + 1;
                for (int j = 1; j <= NMU; ++j) {
                    EXPECT_NEAR(x.S(row, j), r.S(k[e], j), tol * big) << "S row " << k[e] << " col " << j;
                    EXPECT_NEAR(x.T(row, j), r.T(k[e], j), tol * big) << "T row " << k[e] << " col " << j;
                    EXPECT_NEAR(x.SS(row, j), r.SS(k[e], j), tol * big);
                    EXPECT_NEAR(x.TS(row, j), r.TS(k[e], j), tol * big);
                }
                // The block of two extra directions is the quadrature's too.
                for (std::size_t f = 0; f < k.size(); ++f) {
                    EXPECT_NEAR(x.S(row, NMU + 1 + static_cast<int>(f)), r.S(k[e], k[f]), tol * big);
                    EXPECT_NEAR(x.T(row, NMU + 1 + static_cast<int>(f)), r.T(k[e], k[f]), tol * big);
                }
            }
        }
    }
}

// Reflected + diffusely transmitted + direct flux of the azimuth mean for
// light incident along the extra direction mu: sum_j WT(j) (S + T)(e, j) /
// (2 mu) + exp(-tau / mu).
double budget(const ExtraRows& x, int row, double mu, double tau) {
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    double out = std::exp(-tau / mu);
    for (int j = 1; j <= NMU; ++j) out += WT(j) * (x.S(row, j) + x.T(row, j)) / (2.0 * mu);
    return out;
}

TEST(ExtraDirections, ConserveEnergyInAConservativeLayer) {
    // Suns at 0, 3, 26, 60 and 85 degrees and a view at 89 degrees.
    std::vector<double> extra;
    for (double deg : {0.0, 3.0, 26.0, 60.0, 85.0, 89.0}) extra.push_back(std::cos(deg * 0.017453292519943278));
    struct Case {
        const char* name;
        rt::PhaseTable P;
        double tau, tolerance;
    };
    const Case cases[] = {
        {"isotropic, tau 1", rt::testing::henyey_greenstein_table(0.0), 1.0, 2e-5},
        {"HG 0.75, tau 1", rt::testing::henyey_greenstein_table(0.75), 1.0, 1e-4},
        {"HG 0.75, tau 0.01", rt::testing::henyey_greenstein_table(0.75), 0.01, 1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Doubled d = double_layer(c.P, 1.0, 1, c.tau, extra, true);
        for (std::size_t e = 0; e < extra.size(); ++e) {
            const rt::db::TermRecord& r = d.records[0];
            EXPECT_NEAR(budget(d.rows[0], static_cast<int>(e) + 1, extra[e], r.TAU), 1.0, c.tolerance)
                << "mu = " << extra[e];
        }
    }
}

TEST(ExtraDirections, ThinLayerIsItsSingleScattering) {
    const std::vector<double> extra = {std::cos(85.0 * 0.017453292519943278), 1.0, 0.5};
    const Doubled d = double_layer(rt::testing::henyey_greenstein_table(0.0), 1.0, 1, 1e-4, extra, false);
    const ExtraRows& x = d.rows[0];
    for (int row = 1; row <= 3; ++row)
        for (int b = 1; b <= NMU + 3; ++b) {
            EXPECT_NEAR(x.S(row, b), x.SS(row, b), 1e-3 * x.SS(row, b)) << row << ", " << b;
            EXPECT_NEAR(x.T(row, b), x.TS(row, b), 1e-3 * x.TS(row, b)) << row << ", " << b;
        }
}

}  // namespace
