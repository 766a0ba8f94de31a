#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "doubling/doubl.hpp"
#include "doubling/doubling_fixture.hpp"
#include "doubling/thickness_schedule.hpp"

namespace {

using rt::doubling::delta_scale;
using rt::doubling::starting_layer;

TEST(DeltaScaling, KeepsAbsorptionAndDropsOnlyTheCutScattering) {
    for (double F : {0.0, 0.1, 0.4})
        for (double W : {0.3, 0.9, 1.0}) {
            const double tau = 2.5;
            const auto s = delta_scale(F, W, tau);
            EXPECT_NEAR((1.0 - s.WSC) * s.TAUP, (1.0 - W) * tau, 1e-14) << "F " << F << " W " << W;
            EXPECT_NEAR(s.WSC * s.TAUP, (1.0 - F) * W * tau, 1e-14) << "F " << F << " W " << W;
            if (F == 0.0) {
                EXPECT_EQ(s.WSC, W);
                EXPECT_EQ(s.TAUP, tau);
            }
        }
}

struct ScheduleCase {
    const char* name;
    double F, W, tau;
    bool accurate;
    int MTERM;
    int NDOUB;
    double TAU0;
    int doublings;
    bool EXACT;
};

// Each row: the starting layer, whether it is doubled to rounding (summed
// exactly, with a start free of cancellation), and the number of doublings
// DOUBL then makes; every term ends at tau'. Rows
// for tau' < 999 (azimuth mean) and tau' < 16 (other terms) are the standard
// ones; thick layers start at 2^-25 to 2^-24 (mean) and 2^-15 to 2^-14
// (other terms) of optical thickness, the accurate mode at 2^-20 to 2^-19.
TEST(ThicknessSchedule, StartingLayersAndDoublingCounts) {
    const ScheduleCase cases[] = {
        {"tau' = 1, mean", 0.0, 0.9, 1.0, false, 1, 10, std::ldexp(1.0, -10), 10, false},
        {"tau' = 1, other terms", 0.0, 0.9, 1.0, false, 2, 10, std::ldexp(1.0, -6), 6, false},
        {"tau' = 3, mean", 0.0, 0.9, 3.0, false, 1, 11, std::ldexp(3.0, -11), 11, false},
        {"tau' = 3, other terms", 0.0, 0.9, 3.0, false, 5, 11, std::ldexp(3.0, -7), 7, false},
        {"tau' = 0.001, mean", 0.0, 0.9, 0.001, false, 1, 0, 0.0005, 1, false},
        {"tau' = 0.001, other terms", 0.0, 0.9, 0.001, false, 2, 0, 0.0005, 1, false},
        {"tau' = 16, mean, summed exactly", 0.0, 0.5, 16.0, false, 1, 14, std::ldexp(1.0, -10), 14, true},
        {"tau' = 16 is thick for the other terms", 0.0, 0.5, 16.0, false, 2, 14, std::ldexp(1.0, -15), 19, true},
        {"tau' = 999 is thick for the mean", 0.0, 0.5, 999.0, false, 1, 19, std::ldexp(999.0, -34), 34, true},
        {"tau' = 999, other terms", 0.0, 0.5, 999.0, false, 2, 19, std::ldexp(999.0, -24), 24, true},
        {"scaled thick layer, mean", 0.5, 1.0, 2000.0, false, 1, 19, std::ldexp(1000.0, -34), 34, true},
        {"scaled thick layer, other terms", 0.5, 1.0, 2000.0, false, 3, 19, std::ldexp(1000.0, -24), 24, true},
        {"accurate, tau' = 1, mean", 0.0, 0.9, 1.0, true, 1, 10, std::ldexp(1.0, -20), 20, true},
        {"accurate, tau' = 1, other terms", 0.0, 0.9, 1.0, true, 2, 10, std::ldexp(1.0, -20), 20, true},
        {"accurate, tau' = 0.001", 0.0, 0.9, 0.001, true, 4, 0, std::ldexp(0.001, -10), 10, true},
        {"accurate, tau' = 1e-7 starts at half", 0.0, 0.9, 1e-7, true, 1, -13, 0.5e-7, 1, true},
        {"accurate, tau' = 999, mean keeps its thinner start", 0.0, 0.5, 999.0, true, 1, 19, std::ldexp(999.0, -34),
         34, true},
        {"accurate, tau' = 999, other terms", 0.0, 0.5, 999.0, true, 2, 19, std::ldexp(999.0, -29), 29, true},
    };
    rt::doubling::DoublingState st;
    rt::testing::set_quadrature(st);
    rt::text::StringSink out, console;
    const rt::doubling::Reports reports{out, console};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scaled = delta_scale(c.F, c.W, c.tau);
        EXPECT_EQ(scaled.NDOUB, c.NDOUB);
        const auto start = starting_layer(c.MTERM, scaled.TAUP, scaled.NDOUB, c.accurate);
        EXPECT_EQ(start.FAC, c.MTERM == 1 ? 1.0 : 0.5);
        EXPECT_DOUBLE_EQ(start.TAU0, c.TAU0);
        EXPECT_EQ(start.EXACT, c.EXACT);
        EXPECT_EQ(rt::doubling::to_rounding(scaled.TAUP, c.accurate), c.EXACT);
        // A back-peaked layer keeps the start and sums every step exactly.
        const auto back = starting_layer(c.MTERM, scaled.TAUP, scaled.NDOUB, c.accurate, true);
        EXPECT_EQ(back.TAU0, start.TAU0);
        EXPECT_EQ(back.TAUEND, start.TAUEND);
        EXPECT_TRUE(back.EXACT);

        // Doubling a dark layer costs the same steps and shows the count.
        st.S.fill(0.0);
        st.T.fill(0.0);
        st.MTERM = c.MTERM;
        st.TAU0 = start.TAU0;
        st.TAUEND = start.TAUEND;
        st.EXACT = start.EXACT;
        int IFIRST = 0;
        rt::doubling::DOUBL(st, IFIRST, reports);
        EXPECT_EQ(st.TAU0, scaled.TAUP) << "every term ends at the layer's own depth";
        EXPECT_EQ(std::log2(st.TAU0 / start.TAU0), c.doublings);
    }
}

// From tau' = 2^-9 to 1e6 every start lies in its band of optical thickness
// and is tau' divided by a power of two, so that every term is doubled to
// tau' itself.
TEST(ThicknessSchedule, StartsLieInTheirBandsAtAnyDepth) {
    struct Band {
        const char* name;
        int MTERM;
        bool accurate;
        double from;  // the thinnest layer the band applies to
        int low;      // the start lies in [2^low, 2^(low + 1))
    };
    const Band bands[] = {
        {"mean", 1, false, std::ldexp(1.0, -9), -10},   {"other terms", 2, false, std::ldexp(1.0, -5), -6},
        {"accurate, mean", 1, true, std::ldexp(1.0, -9), -20},
        {"accurate, other terms", 2, true, std::ldexp(1.0, -9), -20},
    };
    for (const Band& b : bands)
        for (double TAUP = b.from; TAUP < 1e6; TAUP *= 1.37) {
            SCOPED_TRACE(std::string(b.name) + ", tau' = " + std::to_string(TAUP));
            const auto scaled = delta_scale(0.0, 1.0, TAUP);
            const auto start = starting_layer(b.MTERM, TAUP, scaled.NDOUB, b.accurate);
            const bool thick_mean = b.MTERM == 1 && TAUP >= 999.0;
            const bool thick_term = b.MTERM > 1 && !b.accurate && TAUP >= 16.0;
            const int low = thick_mean ? -25 : thick_term ? -15 : b.low;
            EXPECT_GE(start.TAU0, std::ldexp(1.0, low));
            EXPECT_LT(start.TAU0, std::ldexp(1.0, low + 1));
            const double n = std::log2(TAUP / start.TAU0);
            EXPECT_EQ(n, std::round(n)) << "tau' / TAU0 is a power of two";
            EXPECT_LE(start.TAUEND, TAUP);
            EXPECT_GT(start.TAUEND, TAUP / 2);
        }
}

}  // namespace
