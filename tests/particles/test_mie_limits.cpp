// The spheres the Mie routines serve: size parameters and |m x| up to ten
// times the 2100 orders they keep. Beyond, a sphere is refused before any
// term count is formed, so a huge absorption index neither runs a recurrence
// of 10^8 orders nor overflows the integer term count.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "particles/miehiss.hpp"
#include "particles/mie_series.hpp"

namespace rt::particles {
namespace {

TEST(MieLimits, SpheresBeyondTheWorkArraysAreRefused) {
    const double INF = std::numeric_limits<double>::infinity();
    const struct {
        double X, RFR, RFI;
    } refused[] = {{1.0, 1.45, 1e8}, {1.0, 1.45, 1e10}, {1e12, 1e-9, 0.0}, {21001.0, 1.0, 0.0},
                   {INF, 1.33, 0.0}, {0.0, 1.33, 0.0},  {-1.0, 1.33, 0.0}};
    for (const auto& s : refused) EXPECT_THROW(mie_term_counts(s.X, s.RFR, s.RFI), MieSphereRefused) << s.X;
    // Up to the bound the counts follow the usual rules.
    const MieTermCounts edge = mie_term_counts(10.0, 2100.0, 0.0);
    EXPECT_EQ(edge.NMX, 21050);
    EXPECT_EQ(edge.NSTOP, MAX_MIE_TERMS);
    EXPECT_EQ(edge.NSTART, 21107);
}

TEST(MieLimits, MiehissRefusesBeforeWritingAnything) {
    auto work = std::make_unique<MiehissWork>();
    PhaseTable S11{};
    double QEXT = 7, QSCA = 7, QABS = 7, ALBEDO = 7;
    text::StringSink out;
    EXPECT_THROW(MIEHISS(0.7, 1.45, 1e10, S11, QEXT, QSCA, QABS, ALBEDO, *work, out), MieSphereRefused);
    EXPECT_EQ(QEXT, 7);
    EXPECT_TRUE(out.lines.empty());
}

}  // namespace
}  // namespace rt::particles
