/*
 * Doubles one layer into a database in a scratch folder, reads its term records back through a
 * separate reader, and checks the flux budget of such a record.
 */
#include "doubling/layer_records.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "doubling/layer_doubling.hpp"
#include "skyadd/exact_adding.hpp"
#include "support/test_support.hpp"

namespace rt::testing {

std::vector<db::TermRecord> doubled_layer(const PhaseTable& P, double W, int NCOEF, double tau, bool accurate) {
    ScratchDir dir;
    db::Writer writer;
    writer.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
    writer.NREC = 1;
    CurrentLayer layer;
    layer.PFUNC = P;
    layer.WLAYER = W;
    layer.NCOEF = NCOEF;
    phase::AngularTables tables;
    text::StringSink single_out, console;
    doubling::DOUBLE(tau, layer, tables, writer, {single_out, console}, accurate);
    writer.close();
    db::Reader reader;
    EXPECT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
    std::vector<db::TermRecord> terms(static_cast<std::size_t>(NCOEF));
    // The writer starts at NREC = 1, and term m is read from record 1 + m: term 1 from record 2.
    for (int m = 1; m <= NCOEF; ++m) reader.read_term(1 + m, terms[static_cast<std::size_t>(m - 1)]);
    return terms;
}

void expect_conserves_energy(const db::TermRecord& r, double tolerance) {
    const sky::Quadrature q = skytest::standard_quadrature();
    for (int a = 1; a <= NMU; ++a) {
        double flux = std::exp(-r.TAU / q.XMU(a));
        // With S and T holding 4 mu_i mu_a times the layer's reflection and transmission, the flux
        // weight 2 mu_i WT becomes WT / (2 mu_a).
        for (int i = 1; i <= NMU; ++i) flux += q.WT(i) * (r.S(i, a) + r.T(i, a)) / (2.0 * q.XMU(a));
        EXPECT_NEAR(flux, 1.0, tolerance) << "cosine " << a;
    }
}

}  // namespace rt::testing
