/*
 * Writes a Lambert ground with LAMBERT, reads both records back and checks them against the closed
 * form for a surface equally bright in all directions. The albedos include the limits 0 and 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/gauss_legendre.hpp"
#include "support/test_support.hpp"
#include "surface/lambert.hpp"

namespace {

TEST(Lambert, WritesAnIsotropicPhaseRecordAndOneReflectingTerm) {
    for (double GR : {0.0, 0.35, 1.0}) {
        SCOPED_TRACE("GR = " + std::to_string(GR));
        rt::testing::ScratchDir dir;
        rt::db::Writer w;
        w.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
        // Starting at 11 shows that the records follow the writer's counter: phase function in 11,
        // term in 12, and 13 left as the next number.
        w.NREC = 11;
        rt::surface::LAMBERT(GR, 3.7, w);
        w.close();
        EXPECT_EQ(w.NREC, 13);
        EXPECT_EQ(dir.lines("tape10_rec_nos"),
                  (std::vector<std::string>{"  11  P(Lambert)", "  12  GR, TAU, SO, T, SSO, T for Lambert"}));

        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
        rt::PhaseTable P;
        reader.read_phase(11, P);
        for (int k = 1; k <= rt::NANG; ++k) EXPECT_EQ(P(k), 1.0);
        rt::db::TermRecord r;
        reader.read_term(12, r);
        EXPECT_EQ(r.W, GR);
        EXPECT_EQ(r.TAU, 0.0);

        rt::Cosines mu, wt;
        rt::GAULEG(0.0, 1.0, mu, wt, 11);
        for (int a = 1; a <= rt::NMU; ++a) {
            double reflected = 0.0;
            for (int i = 1; i <= rt::NMU; ++i) {
                // Reflection function GR in every direction, 4 mu_i mu_j GR as an S-function.
                EXPECT_DOUBLE_EQ(r.S(i, a), 4.0 * GR * mu(i) * mu(a));
                EXPECT_EQ(r.S(i, a), r.S(a, i));
                EXPECT_EQ(r.SS(i, a), r.S(i, a));
                EXPECT_EQ(r.T(i, a), 0.0);
                EXPECT_EQ(r.TS(i, a), 0.0);
                // Each summand is 2 GR wt(i) mu(i), and the weighted cosines add up to 1/2 on 0 to
                // 1, so GR = 0.35 gives 0.35 for every incident cosine mu(a).
                reflected += wt(i) * r.S(i, a) / (2.0 * mu(a));
            }
            // A Lambert surface reflects the fraction GR of any incident flux.
            EXPECT_NEAR(reflected, GR, 1e-13);
        }
    }
}

}  // namespace
