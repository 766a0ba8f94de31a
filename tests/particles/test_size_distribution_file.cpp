/*
 * Tests reading a tabulated size distribution from a text file and the sums, radius limits and
 * spline worked out from it. The tests build file text with size_file, and read_file puts it
 * through SIZFIL into a SizeDistribution that the later calls share. SIZLIM and SIZLIMH take that
 * object non-const because they leave bin indices in it, and the spline tests run SIZLIM, then
 * SIZSPL, then SIZVAL on the same object. Failures arrive as exceptions, which expect_stop checks
 * by message and status.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "particles/size_distribution_file.hpp"
#include "particles/size_file_fixture.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using rt::particles::SizeDistribution;
using rt::particles::SizeRange;
using rt::testing::ScratchDir;
using rt::testing::RULER;
using rt::testing::size_file;

// Overwrites sizes.dat on each call, so one ScratchDir serves a whole loop of cases. Console lines
// are dropped here; tests that check them call SIZFIL directly.
SizeDistribution read_file(const ScratchDir& dir, const std::string& content) {
    dir.write("sizes.dat", content);
    SizeDistribution sd;
    rt::text::StringSink console;
    rt::particles::SIZFIL(dir.file("sizes.dat").string(), sd, console);
    return sd;
}

TEST(SizeDistributionFile, ReadsOneTwoAndThreeBlocksWithOrWithoutEnd) {
    ScratchDir dir;
    // Each bin and layer gets its own value, since j stays below 100; a swapped index or a shifted
    // block would show.
    auto den = [](int j, int L) { return 100.0 * L + j; };
    // 12 bins fill one block, 13 spill a single bin into a second, and 30 need a third.
    for (int nbins : {12, 13, 30}) {
        for (const char* tail : {"end\n", ""}) {
            const SizeDistribution sd = read_file(dir, size_file(3, nbins, den, tail));
            EXPECT_EQ(sd.NLAYS, 3);
            EXPECT_EQ(sd.NBINS, nbins);
            for (int L = 1; L <= 3; ++L)
                for (int j = 1; j <= nbins; ++j) EXPECT_DOUBLE_EQ(sd.DEN(j, L), den(j, L)) << j << " " << L;
            // The range holds the model layer, then the first and last file layer. For 12 bins of
            // file layer 2 the sum is 200 * 12 + 78 = 2478.
            EXPECT_DOUBLE_EQ(rt::particles::SIZTOT(sd, {1, 2, 2}), 200.0 * nbins + nbins * (nbins + 1) / 2.0)
                << "one file layer";
        }
    }
}

TEST(SizeDistributionFile, BinRadiiGrowByTheCubeRootOfTwo) {
    ScratchDir dir;
    const SizeDistribution sd = read_file(dir, size_file(1, 3, [](int, int) { return 1.0; }, "end\n"));
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(std::pow(10.0, sd.RLOGC(j)), 0.01 * std::cbrt(std::pow(2.0, j - 1)), 1e-9);
    // In volume the edges of bin 1 lie at 2/3 and 4/3 of its centre, so the centre is their mean.
    EXPECT_NEAR(sd.RLO(1), 0.01 * std::cbrt(2.0 / 3.0), 1e-9);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(sd.RHI(j) / sd.RLO(j), std::cbrt(2.0), 1e-12);
}

TEST(SizeDistributionFile, LimitsLeaveOutBinsBelowATenThousandthOfThePeak) {
    ScratchDir dir;
    // Particles in bins 3 to 22; bins 3, 4, 21 and 22 are below 1e-4 of the largest.
    auto den = [](int j, int) {
        if (j < 3 || j > 22) return 0.0;
        if (j == 3 || j == 4 || j == 21 || j == 22) return 1.0e-2;
        return 1.0e3;
    };
    SizeDistribution sd = read_file(dir, size_file(2, 24, den, "end\n"));
    double rmin = 0, rmax = 0;
    rt::particles::SIZLIM(sd, {1, 1, 2}, rmin, rmax);
    // Exact equality: the limits must be the stored bin edges themselves. Bins 3 and 4 hold 1e-2 /
    // 1e3 = 1e-5 of the peak and are left out.
    EXPECT_EQ(rmin, sd.RLO(5));
    EXPECT_EQ(rmax, sd.RHI(20));
    // IFIRST and ILAST mark the outermost bins with particles, so they reach further than the
    // limits.
    EXPECT_EQ(sd.IFIRST, 3);
    EXPECT_EQ(sd.ILAST, 22);
}

TEST(SizeDistributionFile, CrossSectionLimitsFindThePeakBin) {
    ScratchDir dir;
    // Equal numbers per unit radius weigh the largest bins most by r^2.
    auto den = [](int j, int) { return j <= 10 ? std::pow(2.0, (j - 1) / 3.0) : 0.0; };
    SizeDistribution sd = read_file(dir, size_file(1, 12, den, ""));
    double rmin = 0, rmax = 0, rpeak = 0;
    rt::particles::SIZLIMH(sd, {1, 1, 1}, rmin, rmax, rpeak);
    // Radius grows eightfold from bin 1 to bin 10, so bin 1 still weighs 1/64 of the peak, well
    // above 1e-4, and stays within the limits.
    EXPECT_EQ(sd.JPEAK, 10);
    EXPECT_NEAR(rpeak, std::pow(10.0, sd.RLOGC(10)), 1e-15);
    EXPECT_EQ(rmin, sd.RLO(1));
    EXPECT_EQ(rmax, sd.RHI(10));
}

TEST(SizeDistributionFile, SplineReturnsTheBinValueAtEachCentreRadius) {
    ScratchDir dir;
    auto den = [](int j, int L) { return j >= 2 && j <= 9 ? 50.0 * L + 10.0 * j * (10 - j) : 0.0; };
    SizeDistribution sd = read_file(dir, size_file(2, 12, den, "end\n"));
    const SizeRange range{1, 1, 2};
    double rmin, rmax;
    rt::particles::SIZLIM(sd, range, rmin, rmax);
    rt::particles::SIZSPL(sd, range);
    // Only bins 2 to 9 hold particles, which makes eight spline points.
    ASSERT_EQ(sd.NPTS, 8);
    for (int j = 2; j <= 9; ++j) {
        // The spline holds the mean over the range's file layers, per unit radius. For bin 2 that
        // is (210 + 260) / 2 = 235 divided by the bin width.
        const double mean_per_radius = (den(j, 1) + den(j, 2)) / 2.0 / (sd.RHI(j) - sd.RLO(j));
        EXPECT_NEAR(rt::particles::SIZVAL(sd, std::pow(10.0, sd.RLOGC(j))), mean_per_radius, 1e-9 * mean_per_radius);
    }
}

// Passes only if f throws rt::Stop with status 1 and a message containing text; other exception
// types are not caught here.
void expect_stop(const std::function<void()>& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "no stop, expected: " << text;
    } catch (const rt::Stop& s) {
        EXPECT_NE(std::string(s.what()).find(text), std::string::npos) << s.what();
        EXPECT_EQ(s.status(), 1);
    }
}

TEST(SizeDistributionFile, FaultyFilesStopWithTheirMessages) {
    ScratchDir dir;
    auto one = [](int, int) { return 1.0; };
    const std::string name = dir.file("sizes.dat").string();
    struct Case { std::string content, stop, console; };
    // An empty console entry means the console is not checked. The counts 51 and 37 are one past
    // the limits of 50 and 36.
    const Case cases[] = {
        {"no counts here\n", "Number of layers not found", " # OF LAYERS was not found in file " + name},
        {" # OF LAYERS=  2\n", "Number of volume bins not found", " # VOL BINS was not found in file " + name},
        {size_file(2, 12, one, "more\n"), "File length wrong",
         " File " + name + " was not read completely.  Read "},
        {size_file(51, 12, one, ""), "at most 50 layers", ""},
        {size_file(2, 37, one, ""), "36 bins are supported", ""},
        {size_file(2, -3, one, ""), "gives 2 layers and -3 volume bins", ""},
    };
    for (const auto& c : cases) {
        dir.write("sizes.dat", c.content);
        SizeDistribution sd;
        rt::text::StringSink console;
        expect_stop([&] { rt::particles::SIZFIL(name, sd, console); }, c.stop);
        if (!c.console.empty()) {
            ASSERT_FALSE(console.lines.empty()) << c.stop;
            EXPECT_EQ(console.lines[0], c.console);
        }
    }
    dir.write("sizes.dat", size_file(2, 12, one, "more\n"));
    SizeDistribution sd;
    rt::text::StringSink console;
    expect_stop([&] { rt::particles::SIZFIL(name, sd, console); }, "File length wrong");
    ASSERT_EQ(console.lines.size(), 3u);
    // Three characters are echoed, as many as "end" has, after a leading blank and padded to 80
    // columns.
    EXPECT_EQ(console.lines[1], " mor" + std::string(77, ' '));
    EXPECT_EQ(console.lines[2], " when end was expected.  Run aborted.");
}

TEST(SizeDistributionFile, LayerRangesAndSparseDistributionsAreChecked) {
    ScratchDir dir;
    SizeDistribution sd = read_file(dir, size_file(3, 12, [](int j, int) { return j == 4 ? 5.0 : 0.0; }, ""));
    expect_stop([&] { rt::particles::SIZTOT(sd, {2, 2, 4}); }, "file layers 2 to 4");
    // File layers count from 1, so a range starting at 0 is refused.
    expect_stop([&] { rt::particles::SIZTOT(sd, {2, 0, 1}); }, "Layer 2");
    EXPECT_EQ(rt::particles::SIZTOT(sd, {2, 3, 1}), 0.0) << "a reversed range inside the file sums nothing";
    double rmin, rmax;
    rt::particles::SIZLIM(sd, {1, 1, 3}, rmin, rmax);
    // A single filled bin is enough for SIZLIM but not for a spline.
    expect_stop([&] { rt::particles::SIZSPL(sd, {1, 1, 3}); }, "fewer than two bins");
    SizeDistribution empty = read_file(dir, size_file(3, 12, [](int, int) { return 0.0; }, ""));
    expect_stop([&] { rt::particles::SIZLIM(empty, {1, 1, 3}, rmin, rmax); }, "no particles");
}

TEST(SizeDistributionFile, AFileWithoutBinsHoldsNoParticles) {
    ScratchDir dir;
    // Zero bins is a valid count, unlike the negative one that stops above.
    const SizeDistribution sd = read_file(dir, size_file(2, 0, [](int, int) { return 1.0; }, "end\n"));
    EXPECT_EQ(sd.NBINS, 0);
    EXPECT_EQ(rt::particles::SIZTOT(sd, {1, 1, 2}), 0.0);
}

TEST(SizeDistributionFile, MissingFileOrBlankNameIsReported) {
    ScratchDir dir;
    SizeDistribution sd;
    rt::text::StringSink console;
    EXPECT_THROW(rt::particles::SIZFIL(dir.file("absent").string(), sd, console), rt::InputError);
    // A name of blanks only is refused with a message naming SIZFN, whereas an absent file raises
    // rt::InputError.
    expect_stop([&] { rt::particles::SIZFIL(std::string(20, ' '), sd, console); }, "SIZFN");
}

}  // namespace
