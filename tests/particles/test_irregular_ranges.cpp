// The two Simpson ranges of the irregular-particle integration.
#include <gtest/gtest.h>

#include "particles/irregular_ranges.hpp"

namespace rt::particles {
namespace {

// Checks how plan_irregular_ranges cuts [XMIN, XMAX] at XLARGE into a small and a large range for
// Simpson's rule. NMIEPTS is first lowered to the odd NPRIME, which fixes the target step DX; each
// range then gets its own point count and a step fitted to its ends. The tests are independent
// calls with literal inputs, from the ordinary split to empty, reversed and over-long ranges.
TEST(IrregularRanges, OddNumberOfPointsAtOrBelowNmiepts) {
    struct Case {
        int NMIEPTS, NPRIME;
    };
    // Simpson's rule needs an even number of intervals, so an even request loses a point: 4 gives
    // NPRIME = 3 and DX = 20 / 2 = 10, while 41 stays and gives 20 / 40 = 0.5.
    for (const Case c : {Case{40, 39}, Case{41, 41}, Case{3, 3}, Case{4, 3}, Case{100, 99}}) {
        const IrregularRanges p = plan_irregular_ranges(1.0, 21.0, 50.0, c.NMIEPTS);
        EXPECT_EQ(p.NPRIME, c.NPRIME) << "NMIEPTS = " << c.NMIEPTS;
        EXPECT_DOUBLE_EQ(p.DX, 20.0 / (c.NPRIME - 1));
    }
}

TEST(IrregularRanges, XlargeAboveTheRangeLeavesOnlySmallParticles) {
    const IrregularRanges p = plan_irregular_ranges(0.5, 8.5, 9.0, 40);
    EXPECT_EQ(p.small.n, 39);
    EXPECT_DOUBLE_EQ(p.small.start, 0.5);
    EXPECT_DOUBLE_EQ(p.small.step, 8.0 / 38);
    EXPECT_NEAR(p.small.end(), 8.5, 1e-12);
    EXPECT_EQ(p.large.n, 0);
}

TEST(IrregularRanges, XlargeInsideGivesOddRangesOfAtLeastSevenThatMeetAtXlarge) {
    struct Case {
        double XMIN, XMAX, XLARGE;
        int NMIEPTS, nsmall, nlarge;  // trunc(length / DX + 1.5), raised to odd, at least 7
    };
    const Case cases[] = {
        {0.0, 40.0, 10.0, 41, 11, 31},   // 10 + 1.5 -> 11; 30 + 1.5 -> 31
        {0.0, 40.0, 12.0, 41, 13, 29},   // 13.5 -> 13; 29.5 -> 29
        {0.0, 40.0, 13.0, 41, 15, 29},   // 14.5 -> 14 -> 15; 28.5 -> 28 -> 29
        {0.0, 40.0, 1.0, 41, 7, 41},     // 2.5 -> 2 -> 3 -> 7; 40.5 -> 40 -> 41
        {2.0, 42.0, 41.9, 41, 41, 7},    // 41.4 -> 41; 1.6 -> 1 -> 7
        {0.2, 30.0, 4.0, 5, 7, 7},       // coarse: both raised to 7
    };
    for (const Case& c : cases) {
        const IrregularRanges p = plan_irregular_ranges(c.XMIN, c.XMAX, c.XLARGE, c.NMIEPTS);
        EXPECT_EQ(p.small.n, c.nsmall) << "XLARGE = " << c.XLARGE;
        EXPECT_EQ(p.large.n, c.nlarge) << "XLARGE = " << c.XLARGE;
        EXPECT_EQ(p.small.n % 2, 1);
        EXPECT_EQ(p.large.n % 2, 1);
        EXPECT_DOUBLE_EQ(p.small.start, c.XMIN);
        // Raising a count shrinks the step and leaves the ends alone: for XLARGE = 13, 15 points
        // cover 0 to 13 in steps of 13/14 instead of DX = 1.
        EXPECT_NEAR(p.small.end(), c.XLARGE, 1e-12);
        EXPECT_DOUBLE_EQ(p.large.start, c.XLARGE);
        EXPECT_NEAR(p.large.end(), c.XMAX, 1e-12);
    }
}

TEST(IrregularRanges, ZeroLengthRangeIsEmpty) {
    // A zero length must be singled out, since the count rule alone would turn 0 + 1.5 into 1 and
    // raise it to 7.
    const IrregularRanges at_top = plan_irregular_ranges(1.0, 9.0, 9.0, 21);
    EXPECT_EQ(at_top.large.n, 0);
    EXPECT_EQ(at_top.small.n, 21);
    EXPECT_NEAR(at_top.small.end(), 9.0, 1e-12);

    const IrregularRanges at_bottom = plan_irregular_ranges(1.0, 9.0, 1.0, 21);
    EXPECT_EQ(at_bottom.small.n, 0);
    EXPECT_EQ(at_bottom.large.n, 21);
}

TEST(IrregularRanges, XlargeBelowXminRunsTheSmallRangeDownward) {
    // The signed integrals of the two ranges still add up to [XMIN, XMAX].
    const IrregularRanges p = plan_irregular_ranges(2.0, 12.0, 1.0, 21);
    // DX = 10 / 20 = 0.5 and the length is 1 - 2 = -1, so the minimum of 7 points applies and the
    // sign passes to the step.
    EXPECT_EQ(p.small.n, 7);
    EXPECT_DOUBLE_EQ(p.small.step, -1.0 / 6);
    EXPECT_NEAR(p.small.end(), 1.0, 1e-12);
    EXPECT_EQ(p.large.n, 23);  // 11 / 0.5 + 1.5 -> 23
    EXPECT_NEAR(p.small.step * (p.small.n - 1) + p.large.step * (p.large.n - 1), 10.0, 1e-12);
}

}  // namespace
}  // namespace rt::particles

namespace {

// A step tiny against the range's length would overflow the point count:
// the plan marks the range as one point too many instead.
TEST(IrregularRanges, PointCountsAreBounded) {
    using rt::particles::MAX_RANGE_POINTS;
    // DX is 0.001 / 510, so the large range of length 100 would take about 5.1e7 points.
    const rt::particles::IrregularRanges far = rt::particles::plan_irregular_ranges(100.0, 100.001, 1e-300, 512);
    EXPECT_EQ(far.large.n, MAX_RANGE_POINTS + 1);
    const rt::particles::IrregularRanges none = rt::particles::plan_irregular_ranges(5.0, 5.0, 1.0, 512);
    EXPECT_EQ(none.large.n, MAX_RANGE_POINTS + 1) << "XMAX = XMIN leaves no step at all";
}

}  // namespace
