#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/check.hpp"
#include "doubling/doubling_fixture.hpp"
#include "doubling/layer_doubling.hpp"
#include "phase/phase_functions.hpp"
#include "phase/phasd.hpp"
#include "phase/renormg.hpp"
#include "support/test_support.hpp"

namespace {

using rt::Matrix11;
using rt::NMU;

// One DOUBLE call into a fresh database, read back record by record.
struct LayerDoubling : ::testing::Test {
    rt::testing::ScratchDir dir;
    rt::db::Writer writer;
    rt::phase::AngularTables tables;
    rt::text::StringSink single_out, console;
    rt::doubling::Reports reports{single_out, console};
    rt::CurrentLayer layer;
    std::unique_ptr<rt::doubling::LayerDoubling> work = std::make_unique<rt::doubling::LayerDoubling>();
    int first = 0;

    LayerDoubling() {
        writer.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
    }
    void run(const rt::PhaseTable& P, double W, int NCOEF, double tau, int NREC = 4) {
        layer.PFUNC = P;
        layer.WLAYER = W;
        layer.NCOEF = NCOEF;
        writer.NREC = NREC;
        first = NREC;
        rt::doubling::DOUBLE(tau, layer, tables, writer, reports, *work);
        writer.close();
    }
    std::vector<rt::db::TermRecord> terms() {
        rt::db::Reader reader;
        EXPECT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
        std::vector<rt::db::TermRecord> out(static_cast<std::size_t>(layer.NCOEF));
        for (int m = 1; m <= layer.NCOEF; ++m) reader.read_term(first + m, out[static_cast<std::size_t>(m - 1)]);
        return out;
    }
};

TEST_F(LayerDoubling, OnePhaseRecordAndOneTermRecordPerTerm) {
    struct Case {
        const char* name;
        rt::PhaseTable P;
        int NCOEF;
    };
    const Case cases[] = {
        {"one term", rt::testing::henyey_greenstein_table(0.5), 1},
        {"Rayleigh, three terms", rt::testing::tabulate(rt::testing::rayleigh), 3},
        {"haze, eight terms", rt::testing::henyey_greenstein_table(0.7), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::testing::ScratchDir here;
        rt::db::Writer w;
        w.open(here.file("TAPE10I.DAT").string(), here.file("tape10_rec_nos").string());
        w.NREC = 9;
        rt::text::StringSink out, screen;
        layer.PFUNC = c.P;
        layer.WLAYER = 0.9;
        layer.NCOEF = c.NCOEF;
        rt::doubling::DOUBLE(0.5, layer, tables, w, rt::doubling::Reports{out, screen});
        w.close();
        EXPECT_EQ(w.NREC, 9 + c.NCOEF + 1);

        std::vector<std::string> log = {"   9  P"};
        for (int m = 1; m <= c.NCOEF; ++m)
            log.push_back((9 + m < 10 ? "   " : "  ") + std::to_string(9 + m) + "  WOTRU, TAUREQ, S, T, SS, TS");
        EXPECT_EQ(here.lines("tape10_rec_nos"), log);

        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(here.file("TAPE10I.DAT").string()));
        rt::PhaseTable P;
        reader.read_phase(9, P);
        EXPECT_EQ(P, c.P);
        for (int m = 1; m <= c.NCOEF; ++m) {
            rt::db::TermRecord r;
            reader.read_term(9 + m, r);
            EXPECT_EQ(r.W, 0.9);
            EXPECT_EQ(r.TAU, 0.5);
        }
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(out.lines[0], "0");
        EXPECT_EQ(out.lines[1].rfind(" THE RENORMALIZATION FACTORS LIE BETWEEN ", 0), 0u) << out.lines[1];
        EXPECT_TRUE(screen.lines.empty());
    }
}

TEST_F(LayerDoubling, ConservativeIsotropicLayerConservesEnergy) {
    run(rt::testing::isotropic(), 1.0, 1, 1.0);
    const auto r = terms()[0];
    for (int a = 1; a <= NMU; ++a) {
        double flux = std::exp(-1.0 / work->layer.XMU(a));
        for (int i = 1; i <= NMU; ++i) flux += work->layer.WT(i) * (r.S(i, a) + r.T(i, a)) / (2.0 * work->layer.XMU(a));
        EXPECT_NEAR(flux, 1.0, 3e-5) << "cosine " << a;
    }
    EXPECT_EQ(single_out.lines.back(),
              " THE RENORMALIZATION FACTORS LIE BETWEEN  1.000000 AND  1.000000.     0ITERATIONS WERE REQUIRED.");
}

// Without the renormalisation factors the 11-point phase matrix of this haze
// loses about 3e-3 of the flux in the layer; with them what remains is the
// starting layer's neglect of third-order scattering, largest at grazing
// cosines under a forward peak (about 5e-4 here).
TEST_F(LayerDoubling, ConservativeHazeLayerConservesEnergyAfterRenormalisation) {
    run(rt::testing::henyey_greenstein_table(0.8), 1.0, 1, 2.0);
    const auto r = terms()[0];
    for (int a = 1; a <= NMU; ++a) {
        double flux = std::exp(-2.0 / work->layer.XMU(a));
        for (int i = 1; i <= NMU; ++i) flux += work->layer.WT(i) * (r.S(i, a) + r.T(i, a)) / (2.0 * work->layer.XMU(a));
        EXPECT_NEAR(flux, 1.0, 1e-3) << "cosine " << a;
    }
}

TEST_F(LayerDoubling, EveryWrittenMatrixIsSymmetric) {
    // A haze whose table lacks a tenth of its scattering: scaled, renormalised.
    run(rt::testing::henyey_greenstein_table(0.75, 0.9), 0.97, 12, 3.0);
    int m = 0;
    for (const auto& r : terms()) {
        SCOPED_TRACE("term " + std::to_string(++m));
        EXPECT_TRUE(rt::testing::symmetric(r.S));
        EXPECT_TRUE(rt::testing::symmetric(r.T));
        EXPECT_TRUE(rt::testing::symmetric(r.SS));
        EXPECT_TRUE(rt::testing::symmetric(r.TS));
        EXPECT_GT(rt::testing::largest(r.S), 0.0);
    }
}

TEST_F(LayerDoubling, ZeroAlbedoWritesZeroMatrices) {
    run(rt::testing::henyey_greenstein_table(0.6), 0.0, 4, 1.5);
    for (const auto& r : terms()) {
        EXPECT_EQ(r.W, 0.0);
        EXPECT_EQ(r.TAU, 1.5);
        for (const Matrix11* m : {&r.S, &r.T, &r.SS, &r.TS}) EXPECT_EQ(rt::testing::largest(*m), 0.0);
    }
}

// With nothing cut away (F = 0) the single-scattering matrices are those of
// the true layer: w mu_i mu_j / (mu_i + mu_j) (1 - exp(-tau (1/mu_i + 1/mu_j)))
// for an isotropic reflection, w tau exp(-tau/mu) on the diagonal of the
// transmission.
TEST_F(LayerDoubling, SingleScatteringOfAnUntruncatedIsotropicLayer) {
    const double W = 0.8, tau = 0.7;
    run(rt::testing::isotropic(), W, 1, tau);
    const auto r = terms()[0];
    for (int i = 1; i <= NMU; ++i)
        for (int j = 1; j <= NMU; ++j) {
            const double mi = work->layer.XMU(i), mj = work->layer.XMU(j);
            const double ss = W * mi * mj / (mi + mj) * (1.0 - std::exp(-tau * (1.0 / mi + 1.0 / mj)));
            EXPECT_NEAR(r.SS(i, j), ss, 1e-9 * ss);
            const double ts = i == j ? W * tau * std::exp(-tau / mi)
                                     : W * mi * mj / (mi - mj) * (std::exp(-tau / mi) - std::exp(-tau / mj));
            EXPECT_NEAR(r.TS(i, j), ts, 1e-9 * std::fabs(ts) + 1e-300);
        }
}

// A table that carries only part of the scattering (F > 0) is delta-scaled
// (Hansen & Travis): the layer is doubled with w' = (1 - F) W / (1 - F W),
// tau' = (1 - F W) tau and the truncated phase matrices S = PFR / (1 - F),
// T = PFT / (1 - F) RF, and its records describe that layer: the phase
// record holds P / (1 - F), every term record w' and tau', and SS and TS are
// the single scattering of w', tau' and those matrices, exactly the single
// scattering inside the doubled S and T. Any of W for w', tau for tau', the
// unscaled PFR, PFT or missing factors RF changes them by a percent or more.
// A phase function short by no more than the quadrature's own error (|F| up
// to 2e-3) is complete: its records keep P, W and tau (the single scattering
// still uses w'). The phase matrices, F and RF are formed here from FOURIER,
// PHASD and RENORMG directly.
TEST_F(LayerDoubling, RecordsOfATruncatedLayerDescribeTheScaledLayer) {
    struct Case {
        const char* name;
        rt::PhaseTable P;
        double F;  // what the table lacks
        double W, tau;
        int NCOEF;
        bool scaled;  // whether the records carry the scaled layer
    };
    const Case cases[] = {
        {"isotropic table of 0.8", rt::testing::isotropic(0.8), 0.2, 0.9, 0.7, 1, true},
        {"haze lacking a tenth", rt::testing::henyey_greenstein_table(0.75, 0.9), 0.1, 0.8, 3.0, 4, true},
        {"isotropic table of 0.999", rt::testing::isotropic(0.999), 0.001, 0.8, 3.0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::testing::ScratchDir here;
        rt::db::Writer w;
        w.open(here.file("TAPE10I.DAT").string(), here.file("tape10_rec_nos").string());
        w.NREC = 4;
        rt::text::StringSink out, screen;
        layer.PFUNC = c.P;
        layer.WLAYER = c.W;
        layer.NCOEF = c.NCOEF;
        rt::doubling::DOUBLE(c.tau, layer, tables, w, rt::doubling::Reports{out, screen}, *work);
        w.close();
        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(here.file("TAPE10I.DAT").string()));

        const auto ref = std::make_unique<rt::doubling::DoublingState>();
        rt::testing::set_quadrature(*ref);
        const auto phase_terms = rt::testing::phase_matrix_terms(ref->XMU, c.P, c.NCOEF);
        rt::phase::AngularTables own_tables;
        const double F = rt::phase::PHASD(c.P, own_tables);
        ASSERT_NEAR(F, c.F, 2e-3);
        Matrix11 S1 = phase_terms[0].R, T1 = phase_terms[0].T, RF;
        int ITER = -1;
        rt::text::StringSink renorm_out;
        rt::phase::RENORMG(11, ref->XMU, ref->WT, S1, T1, 1.0 - F, RF, ITER, renorm_out);

        const double wp = (1.0 - F) * c.W / (1.0 - F * c.W);
        const double taup = (1.0 - F * c.W) * c.tau;
        const double tau = c.scaled ? taup : c.tau;
        ASSERT_GT(std::fabs(wp - c.W), 1e-4 * c.W) << "the scaled albedo must differ from the true one";
        rt::PhaseTable P;
        reader.read_phase(4, P);
        for (int k = 1; k <= rt::NANG; ++k) EXPECT_NEAR(P(k), c.P(k) / (c.scaled ? 1.0 - F : 1.0), 1e-15) << k;
        for (int m = 1; m <= c.NCOEF; ++m) {
            SCOPED_TRACE("term " + std::to_string(m));
            rt::db::TermRecord r;
            reader.read_term(4 + m, r);
            EXPECT_DOUBLE_EQ(r.W, c.scaled ? wp : c.W);
            EXPECT_DOUBLE_EQ(r.TAU, tau);
            Matrix11 SS, TS;
            for (int i = 1; i <= NMU; ++i)
                for (int j = 1; j <= NMU; ++j) {
                    const double mi = ref->XMU(i), mj = ref->XMU(j);
                    const auto& term = phase_terms[static_cast<std::size_t>(m - 1)];
                    const double S = term.R(i, j) / (1.0 - F);
                    const double T = term.T(i, j) / (1.0 - F) * RF(i, j);
                    const double sum = 1.0 / mi + 1.0 / mj;
                    SS(i, j) = wp * S / sum * (1.0 - std::exp(-sum * tau));
                    TS(i, j) = i == j ? wp * T * tau * std::exp(-tau / mi)
                                      : wp * T * mi * mj / (mi - mj) * (std::exp(-tau / mi) - std::exp(-tau / mj));
                }
            EXPECT_TRUE(rt::testing::matrices_agree(r.SS, SS, 1e-12));
            EXPECT_TRUE(rt::testing::matrices_agree(r.TS, TS, 1e-12));
        }
    }
}

// The single scattering that a record's SS and TS hold is the single
// scattering inside its S and T: doubling a thin layer, whose multiple
// scattering is of second order in its depth, leaves S - SS and T - TS of
// that order (here below 1 % of SS and TS), also for a truncated table.
TEST_F(LayerDoubling, SingleScatteringOfTheRecordIsThatInsideTheDoubledLayer) {
    for (const double scale : {1.0, 0.8}) {
        SCOPED_TRACE("isotropic table of " + std::to_string(scale));
        rt::testing::ScratchDir here;
        rt::db::Writer w;
        w.open(here.file("TAPE10I.DAT").string(), here.file("tape10_rec_nos").string());
        w.NREC = 1;
        rt::text::StringSink out, screen;
        layer.PFUNC = rt::testing::isotropic(scale);
        layer.WLAYER = 0.9;
        layer.NCOEF = 1;
        rt::doubling::DOUBLE(0.002, layer, tables, w, rt::doubling::Reports{out, screen}, *work);
        w.close();
        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(here.file("TAPE10I.DAT").string()));
        rt::db::TermRecord r;
        reader.read_term(2, r);
        EXPECT_TRUE(rt::testing::matrices_agree(r.S, r.SS, 0.01));
        EXPECT_TRUE(rt::testing::matrices_agree(r.T, r.TS, 0.01, 1e-3));
    }
}

// A purely absorbing layer may carry a phase function of zeros (no
// component scatters); its records are written as usual, with zero matrices.
TEST_F(LayerDoubling, AbsorbingLayerWritesZeroMatricesForAnyPhaseFunction) {
    rt::PhaseTable zeros;
    zeros.fill(0.0);
    run(zeros, 0.0, 4, 0.8);
    EXPECT_EQ(writer.NREC, 4 + 4 + 1);
    // Nothing is renormalised: the report shows factors of 1 after no iteration.
    EXPECT_EQ(single_out.lines,
              (std::vector<std::string>{"0", " THE RENORMALIZATION FACTORS LIE BETWEEN  1.000000 AND  1.000000.     "
                                             "0ITERATIONS WERE REQUIRED."}));
    for (const auto& t : terms()) {
        EXPECT_EQ(t.W, 0.0);
        EXPECT_EQ(t.TAU, 0.8);
        for (const Matrix11* m : {&t.S, &t.T, &t.SS, &t.TS})
            for (int i = 1; i <= NMU; ++i)
                for (int j = 1; j <= NMU; ++j) ASSERT_EQ((*m)(i, j), 0.0);
    }
}

}  // namespace

// A doubling and angular tables started for a run's few terms give the
// records of the full ones, byte for byte, and refuse a layer of more terms.
TEST_F(LayerDoubling, StartedForFewerTermsTheRecordsAreTheSame) {
    const auto P = rt::testing::henyey_greenstein_table(0.6);
    run(P, 0.95, 5, 0.7);
    const std::vector<rt::db::TermRecord> full = terms();

    rt::testing::ScratchDir fewer_dir;
    rt::db::Writer fewer_writer;
    fewer_writer.open(fewer_dir.file("TAPE10I.DAT").string(), fewer_dir.file("tape10_rec_nos").string());
    rt::phase::AngularTables fewer_tables;
    fewer_tables.terms = 5;
    auto fewer = std::make_unique<rt::doubling::LayerDoubling>();
    fewer->start(2, 5);
    fewer_writer.NREC = first;
    rt::doubling::DOUBLE(0.7, layer, fewer_tables, fewer_writer, reports, *fewer);
    fewer_writer.close();
    rt::db::Reader reader;
    ASSERT_TRUE(reader.open(fewer_dir.file("TAPE10I.DAT").string()));
    for (int m = 1; m <= 5; ++m) {
        rt::db::TermRecord t;
        reader.read_term(first + m, t);
        const auto& f = full[static_cast<std::size_t>(m - 1)];
        EXPECT_TRUE(t.W == f.W && t.TAU == f.TAU && t.S == f.S && t.T == f.T && t.SS == f.SS && t.TS == f.TS)
            << "term " << m;
    }
    layer.NCOEF = 6;
    EXPECT_THROW(rt::doubling::DOUBLE(0.7, layer, fewer_tables, fewer_writer, reports, *fewer), rt::CheckFailure);
}
