#include <gtest/gtest.h>

#include <cmath>

#include "phase/fourier.hpp"
#include "phase/phase_functions.hpp"
#include "phase/phasd.hpp"
#include "phase/renormg.hpp"
#include "shared/gauss_legendre.hpp"
#include "shared/stop.hpp"

namespace {

using rt::Matrix11;
using rt::phase::RENORMG;

// Azimuth-mean phase matrices of a tabulated phase function on the 11
// quadrature cosines, and its scatter fraction.
struct MeanPhaseMatrices : ::testing::Test {
    rt::phase::AngularTables tables;
    rt::Cosines XMU, WT;
    Matrix11 S, T, RF;
    double F = 0;
    int ITER = -1;
    rt::text::StringSink single_out;

    MeanPhaseMatrices() { rt::GAULEG(0.0, 1.0, XMU, WT, 11); }

    void load(const rt::PhaseTable& P) {
        F = rt::phase::PHASD(P, tables);
        rt::phase::FourierTerms PR, PT;
        for (int i = 1; i <= 11; ++i)
            for (int j = i; j <= 11; ++j) {
                rt::phase::FOURIER(1, XMU(i), XMU(j), P, tables, PR, PT);
                S(i, j) = S(j, i) = PR(1);
                T(i, j) = T(j, i) = PT(1);
            }
    }
    // (1/2) sum_j WT(j) [S(j, i) + RF(j, i) T(j, i)]: the scattered fraction
    // leaving for incoming cosine i, which must be 1.
    double budget(int i) const {
        double sum = 0.0;
        for (int j = 1; j <= 11; ++j) sum += WT(j) * S(j, i) + WT(j) * RF(j, i) * T(j, i);
        return 0.5 * sum;
    }
};

TEST_F(MeanPhaseMatrices, IsotropicScatteringNeedsNoFactors) {
    load(rt::testing::isotropic());
    RENORMG(11, XMU, WT, S, T, 1.0 - F, RF, ITER, single_out);
    EXPECT_EQ(ITER, 0);
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) EXPECT_EQ(RF(i, j), 1.0);

    rt::phase::report_renormalization(RF, ITER, single_out);
    ASSERT_EQ(single_out.lines.size(), 1u);
    EXPECT_EQ(single_out.lines[0],
              " THE RENORMALIZATION FACTORS LIE BETWEEN  1.000000 AND  1.000000.     0ITERATIONS WERE REQUIRED.");
}

TEST_F(MeanPhaseMatrices, MatricesAreDividedByTheRetainedFractionEvenWithoutUpdates) {
    load(rt::testing::isotropic(0.5));  // F = 1/2
    const Matrix11 S0 = S, T0 = T;
    RENORMG(11, XMU, WT, S, T, 1.0 - F, RF, ITER, single_out);
    EXPECT_EQ(ITER, 0);
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) {
            EXPECT_DOUBLE_EQ(S(i, j), S0(i, j) / (1.0 - F));
            EXPECT_DOUBLE_EQ(T(i, j), T0(i, j) / (1.0 - F));
            EXPECT_NEAR(S(i, j), 1.0, 1e-9);
        }
}

TEST_F(MeanPhaseMatrices, ForwardPeakedScatteringIsMadeConservative) {
    for (double g : {0.75, 0.9, 0.95}) {
        load(rt::testing::henyey_greenstein_table(g));
        const Matrix11 T0 = T;
        double worst_before = 0.0;
        RF.fill(1.0);
        for (int i = 1; i <= 11; ++i) worst_before = std::max(worst_before, std::fabs(budget(i) / (1.0 - F) - 1.0));
        ASSERT_GT(worst_before, 1e-4) << "the 11-point quadrature misses the normalisation of g = " << g;

        RENORMG(11, XMU, WT, S, T, 1.0 - F, RF, ITER, single_out);
        EXPECT_GE(ITER, 1);
        EXPECT_LE(ITER, 100);
        for (int i = 1; i <= 11; ++i) {
            EXPECT_NEAR(budget(i), 1.0, 1e-6) << "g " << g << " cosine " << i;
            for (int j = 1; j <= 11; ++j) {
                EXPECT_NEAR(RF(i, j), RF(j, i), 1e-14 * std::fabs(RF(i, j)));
                EXPECT_DOUBLE_EQ(T(i, j), T0(i, j) / (1.0 - F)) << "T itself is only divided by 1 - F";
            }
        }
    }
}

TEST_F(MeanPhaseMatrices, NoTransmissionForOneCosineFailsWithStopCode100) {
    // Cosine 1 scatters only into the reflection geometry, and only half of
    // it: the transmission has nothing to scale and the budget cannot close.
    S.fill(1.0);
    T.fill(1.0);
    for (int j = 1; j <= 11; ++j) T(1, j) = T(j, 1) = 0.0;
    try {
        RENORMG(11, XMU, WT, S, T, 1.0, RF, ITER, single_out);
        FAIL() << "the renormalisation converged";
    } catch (const rt::Stop& stop) {
        EXPECT_EQ(stop.status(), 100);
        EXPECT_STREQ(stop.what(), "100");
    }
    ASSERT_EQ(single_out.lines.size(), 3u);
    EXPECT_EQ(single_out.lines[0], "");
    EXPECT_EQ(single_out.lines[1], "          RENORMALIZATION FAILS TO CONVERGE AFTER 100");
    EXPECT_EQ(single_out.lines[2], "");
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) EXPECT_TRUE(std::isfinite(RF(i, j)));
}

}  // namespace
