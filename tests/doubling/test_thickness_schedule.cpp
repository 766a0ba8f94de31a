#include <gtest/gtest.h>

#include <cmath>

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
    int NDOUB;
    int MTERM;
    double TAU0;
    int doublings;
    double final_tau;
};

// Each row: the starting layer, the number of doublings DOUBL then makes and
// the thickness it ends at.
TEST(ThicknessSchedule, StartingLayersAndDoublingCounts) {
    const double two = 2.0;
    const ScheduleCase cases[] = {
        {"tau' = 1, mean", 0.0, 0.9, 1.0, 10, 1, std::pow(two, -10), 10, 1.0},
        {"tau' = 1, other terms", 0.0, 0.9, 1.0, 10, 2, std::pow(two, -6), 6, 1.0},
        {"tau' = 3, mean", 0.0, 0.9, 3.0, 11, 1, 3.0 * std::pow(two, -11), 11, 3.0},
        {"tau' = 3, other terms", 0.0, 0.9, 3.0, 11, 5, 3.0 * std::pow(two, -7), 7, 3.0},
        {"tau' = 0.001, mean", 0.0, 0.9, 0.001, 0, 1, 0.0005, 1, 0.001},
        {"tau' = 0.001, other terms", 0.0, 0.9, 0.001, 0, 2, 0.0005, 1, 0.001},
        {"tau' = 16, mean", 0.0, 0.5, 16.0, 14, 1, std::pow(two, -10), 14, 16.0},
        {"tau' = 16 is thick for the other terms", 0.0, 0.5, 16.0, 14, 2, std::pow(two, -15), 19, 16.0},
        {"tau' = 999 is thick for the mean", 0.0, 0.5, 999.0, 19, 1, std::pow(two, -25), 40, 32768.0},
        {"tau' = 999, other terms", 0.0, 0.5, 999.0, 19, 2, std::pow(two, -15), 19, 16.0},
        {"scaled thick layer, mean", 0.5, 1.0, 2000.0, 19, 1, 0.5 * std::pow(two, -25), 40, 16384.0},
        {"scaled thick layer, other terms", 0.5, 1.0, 2000.0, 19, 3, 0.5 * std::pow(two, -15), 19, 8.0},
    };
    rt::doubling::DoublingState st;
    rt::testing::set_quadrature(st);
    rt::text::StringSink out, console;
    const rt::doubling::Reports reports{out, console};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scaled = delta_scale(c.F, c.W, c.tau);
        EXPECT_EQ(scaled.NDOUB, c.NDOUB);
        const auto start = starting_layer(c.MTERM, scaled.TAUP, scaled.NDOUB, 1.0 - c.F * c.W);
        EXPECT_EQ(start.FAC, c.MTERM == 1 ? 1.0 : 0.5);
        EXPECT_DOUBLE_EQ(start.TAU0, c.TAU0);

        // Doubling a dark layer costs the same steps and shows the count.
        st.S.fill(0.0);
        st.T.fill(0.0);
        st.MTERM = c.MTERM;
        st.TAU0 = start.TAU0;
        st.TAUEND = start.TAUEND;
        int IFIRST = 0;
        rt::doubling::DOUBL(st, IFIRST, reports);
        EXPECT_DOUBLE_EQ(st.TAU0, c.final_tau);
        EXPECT_EQ(std::log2(st.TAU0 / start.TAU0), c.doublings);
    }
}

}  // namespace
