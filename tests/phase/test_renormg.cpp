#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "phase/fourier.hpp"
#include "phase/phase_functions.hpp"
#include "phase/phasd.hpp"
#include "phase/phasd_check.hpp"
#include "phase/renormg.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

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

// The tolerance of thick layers and of the accurate mode closes the budget to
// 1e-12 within the 100 updates, where the standard one leaves up to 1e-6
// (3.9e-7 for g = 0.6, with no update at all): enough, near the
// conservative limit, to make a layer of tau = 100 gain 3.5e-5 of the light.
TEST_F(MeanPhaseMatrices, TheTightToleranceClosesTheBudgetToRounding) {
    for (double g : {0.5, 0.6, 0.75, 0.9, 0.95, 0.995}) {
        SCOPED_TRACE("g = " + std::to_string(g));
        load(rt::testing::henyey_greenstein_table(g));
        Matrix11 S0 = S, T0 = T;
        RENORMG(11, XMU, WT, S, T, 1.0 - F, RF, ITER, single_out);
        double standard = 0.0;
        for (int i = 1; i <= 11; ++i) standard = std::max(standard, std::fabs(budget(i) - 1.0));
        EXPECT_LE(standard, 1e-6);

        S = S0;
        T = T0;
        RENORMG(11, XMU, WT, S, T, 1.0 - F, RF, ITER, single_out, rt::phase::RENORM_TOLERANCE_TIGHT);
        EXPECT_LE(ITER, 100);
        for (int i = 1; i <= 11; ++i) {
            EXPECT_NEAR(budget(i), 1.0, 1e-12) << "cosine " << i;
            for (int j = 1; j <= 11; ++j) EXPECT_NEAR(RF(i, j), RF(j, i), 1e-14 * std::fabs(RF(i, j)));
        }
        if (g == 0.6) {
            EXPECT_GT(standard, 1e-7) << "the standard tolerance leaves this much";
        }
    }
}

// A back-peaked phase function is the mirror image of a forward-peaked one:
// HG(-g) at the scattering angle theta is HG(g) at pi - theta, so that its
// reflection geometry is the other's transmission geometry. Renormalised in
// its reflection geometry (passed as the matrix to scale), it gets the
// factors of its mirror image, all positive; renormalised in its
// transmission geometry, which holds almost nothing, it needed factors down
// to -5.7 (g = -0.9) and -4929 (g = -0.99).
TEST_F(MeanPhaseMatrices, BackPeakedScatteringIsRenormalisedInItsReflectionGeometry) {
    const double g = 0.9;
    load(rt::testing::henyey_greenstein_table(g));
    Matrix11 RF_mirror;
    RENORMG(11, XMU, WT, S, T, 1.0 - F, RF_mirror, ITER, single_out);
    load(rt::testing::henyey_greenstein_table(-g));
    ASSERT_TRUE(rt::phase::back_peaked(rt::testing::henyey_greenstein_table(-g)));
    RENORMG(11, XMU, WT, T, S, 1.0, RF, ITER, single_out);
    EXPECT_GE(ITER, 1);
    for (int i = 1; i <= 11; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 11; ++j) sum += WT(j) * (RF(j, i) * S(j, i) + T(j, i));
        EXPECT_NEAR(0.5 * sum, 1.0, 1e-6) << "cosine " << i;
        for (int j = 1; j <= 11; ++j) {
            EXPECT_GT(RF(i, j), 0.0);
            EXPECT_NEAR(RF(i, j), RF_mirror(i, j), 1e-3) << i << ", " << j;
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
        EXPECT_TRUE(std::string(stop.what()).ends_with("energy.\n A forward peak narrower than the quadrature resolves is the usual cause: give the layer a broader phase function (a smaller G1 or G2, or a tabulated function without the peak).\n100")) << stop.what();
    }
    ASSERT_EQ(single_out.lines.size(), 3u);
    EXPECT_EQ(single_out.lines[0], "");
    EXPECT_EQ(single_out.lines[1], "          RENORMALIZATION FAILS TO CONVERGE AFTER 100");
    EXPECT_EQ(single_out.lines[2], "");
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) EXPECT_TRUE(std::isfinite(RF(i, j)));
}


// ---- The limit of 100 updates ----

// Cosines a and b (with equal weights) scatter half of their light into the reflection geometry
// (A = 1/2) and the other half into the transmission geometry, 90 % of it into
// each other's direction (T(a, b)) and 10 % into their own (T(a, a), T(b, b));
// every other cosine is already balanced. The transmitted parts start at
// B(a) = (1 + delta)/2, B(b) = (1 - delta)/2. Scaling column i by c(i) shares
// each correction between a and b, so the imbalance shrinks by only about
// 1 - 0.1 = 0.9 per update: from delta = 0.02 or so, the budget closes to 1e-6
// after about a hundred updates.
struct SlowPair {
    static constexpr int a = 4, b = 8;  // mirror points: WT(4) = WT(8)
    static void set(const rt::Cosines& WT, double delta, Matrix11& S, Matrix11& T) {
        S.fill(0.0);
        T.fill(0.0);
        for (int i = 1; i <= 11; ++i) {
            S(i, i) = 2.0 * 0.5 / WT(i);
            T(i, i) = 2.0 * 0.5 / WT(i);
        }
        T(a, b) = T(b, a) = 2.0 * 0.9 * 0.5 / WT(b);
        T(a, a) = 2.0 * (0.5 * (1.0 + delta) - 0.5 * WT(b) * T(b, a)) / WT(a);
        T(b, b) = 2.0 * (0.5 * (1.0 - delta) - 0.5 * WT(a) * T(a, b)) / WT(b);
    }
};

// max_i |1 - A(i) - B(i)| before the first update and after each of the next
// `updates`, from the fixed-point map written out here: for a symmetric RF
// the update RF(j, i) = c(j) RF(i, j) + c(i) RF(j, i) scales each factor by
// c(i) + c(j), c(i) = (1 - A(i)) / (2 B(i)).
std::vector<double> budget_residuals(const rt::Cosines& WT, const Matrix11& S, const Matrix11& T, int updates) {
    double A[12] = {}, B[12] = {}, c[12] = {};
    Matrix11 RF;
    RF.fill(1.0);
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) A[i] += 0.5 * WT(j) * S(j, i);
    auto transmitted = [&] {
        for (int i = 1; i <= 11; ++i) {
            B[i] = 0.0;
            for (int j = 1; j <= 11; ++j) B[i] += 0.5 * RF(j, i) * WT(j) * T(j, i);
        }
    };
    auto residual = [&] {
        double worst = 0.0;
        for (int i = 1; i <= 11; ++i) worst = std::max(worst, std::fabs(1.0 - A[i] - B[i]));
        return worst;
    };
    transmitted();
    std::vector<double> res = {residual()};
    for (int n = 1; n <= updates; ++n) {
        for (int i = 1; i <= 11; ++i) c[i] = 0.5 * (1.0 - A[i]) / B[i];
        for (int i = 1; i <= 11; ++i)
            for (int j = 1; j <= 11; ++j) RF(i, j) *= c[i] + c[j];
        transmitted();
        res.push_back(residual());
    }
    return res;
}

// The imbalance delta for which the budget closes at exactly the n-th update:
// by bisection, the residuals after updates n - 1 and n straddle 1e-6
// symmetrically (their geometric mean is 1e-6).
double delta_closing_at(const rt::Cosines& WT, int n) {
    double lo = 1e-4, hi = 0.05;
    Matrix11 S, T;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        SlowPair::set(WT, mid, S, T);
        const auto res = budget_residuals(WT, S, T, n);
        (res[n - 1] * res[n] > 1e-12 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

// A budget that closes at the 100th update is accepted with ITER = 100; one
// that needs a 101st update fails, although that update would close it.
TEST_F(MeanPhaseMatrices, ConvergenceAtTheHundredthUpdateIsAcceptedAndAtTheNextIsNot) {
    for (int n : {100, 101}) {
        SCOPED_TRACE("closes at update " + std::to_string(n));
        const double delta = delta_closing_at(WT, n);
        SlowPair::set(WT, delta, S, T);
        const auto res = budget_residuals(WT, S, T, n);
        ASSERT_GT(res[n - 1], 1.02e-6) << "delta " << delta;
        ASSERT_LT(res[n], 0.98e-6) << "delta " << delta;

        single_out.lines.clear();
        ITER = -1;
        const Matrix11 T0 = T;
        if (n == 100) {
            RENORMG(11, XMU, WT, S, T, 1.0, RF, ITER, single_out);
            EXPECT_EQ(ITER, 100);
            EXPECT_TRUE(single_out.lines.empty());
            for (int i = 1; i <= 11; ++i) EXPECT_NEAR(budget(i), 1.0, 1e-6) << "cosine " << i;
            EXPECT_GT(std::fabs(RF(SlowPair::a, SlowPair::a) - 1.0), 1e-3) << "the factors did change";
            rt::phase::report_renormalization(RF, ITER, single_out);
            ASSERT_EQ(single_out.lines.size(), 1u);
            const std::string& line = single_out.lines[0];
            EXPECT_EQ(line.rfind(" THE RENORMALIZATION FACTORS LIE BETWEEN ", 0), 0u) << line;
            EXPECT_TRUE(line.ends_with(".   100ITERATIONS WERE REQUIRED.")) << line;
        } else {
            try {
                RENORMG(11, XMU, WT, S, T, 1.0, RF, ITER, single_out);
                FAIL() << "the renormalisation converged with ITER = " << ITER;
            } catch (const rt::Stop& stop) {
                EXPECT_EQ(stop.status(), 100);
            }
            const std::vector<std::string> lines = {"", "          RENORMALIZATION FAILS TO CONVERGE AFTER 100", ""};
            EXPECT_EQ(single_out.lines, lines);
        }
        for (int i = 1; i <= 11; ++i)
            for (int j = 1; j <= 11; ++j) ASSERT_EQ(T(i, j), T0(i, j)) << "1 - F = 1 leaves T as it is";
    }
}

// A tolerance tighter than the standard one is a refinement: a budget that
// closes to 1e-6 at the 60th update but not to 1e-12 by the 100th is
// accepted after the 101st, which only improves it; one that the standard
// tolerance would refuse (closing only at the 101st update) still stops.
TEST_F(MeanPhaseMatrices, ATightToleranceOutOfReachFallsBackToTheStandardOne) {
    for (int n : {60, 101}) {
        SCOPED_TRACE("closes to 1e-6 at update " + std::to_string(n));
        SlowPair::set(WT, delta_closing_at(WT, n), S, T);
        single_out.lines.clear();
        ITER = -1;
        if (n == 60) {
            RENORMG(11, XMU, WT, S, T, 1.0, RF, ITER, single_out, rt::phase::RENORM_TOLERANCE_TIGHT);
            EXPECT_EQ(ITER, 101);
            EXPECT_TRUE(single_out.lines.empty());
            double worst = 0.0;
            for (int i = 1; i <= 11; ++i) worst = std::max(worst, std::fabs(budget(i) - 1.0));
            EXPECT_LT(worst, 1e-6);
            EXPECT_GT(worst, 1e-12) << "the tight tolerance is out of reach";
        } else {
            EXPECT_THROW(RENORMG(11, XMU, WT, S, T, 1.0, RF, ITER, single_out, rt::phase::RENORM_TOLERANCE_TIGHT),
                         rt::Stop);
            EXPECT_EQ(single_out.lines.size(), 3u);
        }
    }
}

}  // namespace
