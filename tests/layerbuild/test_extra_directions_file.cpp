// The true solar directions through layerbuild: it needs THETAS_LAYER.DAT,
// and TAPE10X.DAT holds, for every term record, the rows of the distinct
// solar cosines, computed like the quadrature's own rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/extra_directions_file.hpp"
#include "database/layer_database.hpp"
#include "numerics/gauss_legendre.hpp"
#include "layerbuild/layerbuild_run_helpers.hpp"
#include "support/test_support.hpp"

namespace {

using rt::NMU;
using rt::testing::ScratchDir;

constexpr double RAD = 0.017453292519943278;

// The records logged as term records, in order.
std::vector<int> term_records(const ScratchDir& dir) {
    std::vector<int> out;
    for (const std::string& line : dir.lines("tape10_rec_nos"))
        if (line.find("  P") == std::string::npos && line.find("TAU") != std::string::npos)
            out.push_back(std::stoi(line.substr(0, 4)));
    return out;
}

TEST(ExtraDirectionsFile, LayerbuildStopsWithoutTheSolarAnglesBeforeAnyOutput) {
    ScratchDir dir;
    dir.copy_fixture("layerbuild/two_layers_lambert.int", "namlist.int");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("THETAS_LAYER.DAT"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("solar zenith angles"), std::string::npos) << r.console;
    EXPECT_FALSE(dir.exists("TAPE10I.DAT"));
    EXPECT_FALSE(dir.exists("TAPE10X.DAT"));
}

TEST(ExtraDirectionsFile, HoldsTheDistinctSunsOfEveryTermRecord) {
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    // The zenith, a sun on the seventh quadrature cosine, repeated, and 80
    // degrees; the Lambert ground of the fixture reflects 0.3.
    const double on_cosine = std::acos(XMU(7)) / RAD;
    ScratchDir dir;
    dir.copy_fixture("layerbuild/two_layers_lambert.int", "namlist.int");
    const std::string on = rt::testing::full_precision(on_cosine) + "\n";
    dir.write("THETAS_LAYER.DAT", "0\n" + on + on + "80\n");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(r.status, 0) << r.console;

    rt::db::ExtraReader extra;
    ASSERT_TRUE(extra.open(dir.file("TAPE10X.DAT").string()));
    ASSERT_EQ(extra.solar_angles().size(), 3u);
    EXPECT_EQ(extra.solar_angles()[0], 0.0);
    EXPECT_EQ(extra.solar_angles()[2], 80.0);
    rt::db::Reader database;
    ASSERT_TRUE(database.open(dir.file("TAPE10I.DAT").string()));
    const std::vector<int> records = term_records(dir);
    ASSERT_EQ(records.size(), 3u + 8u + 1u);  // a Rayleigh layer, a hazy one of 8 terms, the ground
    auto x = std::make_unique<rt::db::ExtraTermRecord>();
    for (int rec : records) {
        SCOPED_TRACE("record " + std::to_string(rec));
        ASSERT_TRUE(extra.read_term(rec, *x));
        ASSERT_EQ(x->NE, 3);
        EXPECT_EQ(x->MU(1), 1.0);
        rt::db::TermRecord t;
        database.read_term(rec, t);
        double big = 0.0;
        for (int j = 1; j <= NMU; ++j) big = std::max({big, std::fabs(t.S(7, j)), std::fabs(t.T(7, j))});
        // Within the tolerance of the renormalisation of the standard mode,
        // which the extra row is normalised beyond.
        for (int j = 1; j <= NMU; ++j) {
            EXPECT_NEAR(x->S(2, j), t.S(7, j), 2e-6 * big);
            EXPECT_NEAR(x->T(2, j), t.T(7, j), 2e-6 * big);
            EXPECT_NEAR(x->SS(2, j), t.SS(7, j), 2e-6 * big);
        }
    }
    // The ground: 4 GR mu mu' for every pair, nothing transmitted.
    ASSERT_TRUE(extra.read_term(records.back(), *x));
    for (int e = 1; e <= 3; ++e)
        for (int b = 1; b <= NMU + 3; ++b) {
            const double mb = b <= NMU ? XMU(b) : x->MU(b - NMU);
            EXPECT_NEAR(x->S(e, b), 4.0 * 0.3 * x->MU(e) * mb, 1e-15);
            EXPECT_EQ(x->T(e, b), 0.0);
        }
}

// A Hapke ground alone: its rows for a sun on a quadrature cosine are that
// cosine's rows of every Fourier term, the sun with itself included, and it
// transmits nothing.
TEST(ExtraDirectionsFile, HapkeGroundRowsAreItsReflectance) {
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    ScratchDir dir;
    dir.write("namlist.int",
              "&PFUNCS PLANET = 'none', NCOEFS = 6, WAVL = 0.5, WAVLMIN = 0.45, WAVLMAX = 0.55, F0 = 1,\n"
              " SPABND(1) = -1, GR = 0.6, HAPKE_B0 = 0.4, HAPKE_B = 0.2, HAPKE_C = 0.7, HAPKE_H = 0.1 /\n");
    dir.write("THETAS_LAYER.DAT", rt::testing::full_precision(std::acos(XMU(4)) / RAD) + "\n");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(r.status, 0) << r.console;
    rt::db::ExtraReader extra;
    ASSERT_TRUE(extra.open(dir.file("TAPE10X.DAT").string()));
    rt::db::Reader database;
    ASSERT_TRUE(database.open(dir.file("TAPE10I.DAT").string()));
    const std::vector<int> records = term_records(dir);
    ASSERT_EQ(records.size(), 6u);
    auto x = std::make_unique<rt::db::ExtraTermRecord>();
    for (int rec : records) {
        SCOPED_TRACE("record " + std::to_string(rec));
        ASSERT_TRUE(extra.read_term(rec, *x));
        rt::db::TermRecord t;
        database.read_term(rec, t);
        double big = 0.0;
        for (int j = 1; j <= NMU; ++j) big = std::max(big, std::fabs(t.S(4, j)));
        for (int j = 1; j <= NMU; ++j) {
            EXPECT_NEAR(x->S(1, j), t.S(4, j), 1e-9 * big);
            EXPECT_EQ(x->T(1, j), 0.0);
        }
        EXPECT_NEAR(x->S(1, NMU + 1), t.S(4, 4), 1e-9 * big);
    }
}

// The views of a case (EMISANG) follow the suns in every block of their
// case: a view on a quadrature cosine reproduces that cosine's rows, a view
// at the sun's angle is the sun's direction, a thin layer's view rows are
// its single scattering, and the views carry over to the next group until
// a group sets them back to -1.
TEST(ExtraDirectionsFile, ViewsFollowTheSunsInTheBlocksOfTheirCase) {
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    const std::string on_cosine = rt::testing::full_precision(std::acos(XMU(7)) / RAD);
    const std::string layer = " PLANET = 'none', NCOEFS = 4, WAVLMIN = 0.45, WAVLMAX = 0.55, F0 = 1,\n"
                              " TAUHG(1) = 1e-5, WP(1) = 0.9, F1(1) = 1, G1(1) = 0.5, SPABND(2) = -1, GR = 0.3,\n";
    ScratchDir dir;
    dir.write("THETAS_LAYER.DAT", "60\n");
    dir.write("namlist.int", "&PFUNCS WAVL = 0.5," + layer + " EMISANG = 35, " + on_cosine + ", 60 /\n" +
                                 "&PFUNCS WAVL = 0.52 /\n&PFUNCS WAVL = 0.54, EMISANG = 16*-1 /\n");
    const auto r = dir.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(r.status, 0) << r.console;
    // The echoes, read in turn, give the views of each case.
    const auto echoed = rt::layerbuild::testing::echoed_cases(dir.lines("SINGLE.OUT"));
    ASSERT_EQ(echoed.size(), 3u);
    EXPECT_EQ(echoed[1].EMISANG(3), 60.0);
    EXPECT_EQ(echoed[2].EMISANG(3), rt::layerbuild::NO_VIEW);
    rt::db::ExtraReader extra;
    ASSERT_TRUE(extra.open(dir.file("TAPE10X.DAT").string()));
    rt::db::Reader database;
    ASSERT_TRUE(database.open(dir.file("TAPE10I.DAT").string()));
    const std::vector<int> records = term_records(dir);
    ASSERT_EQ(records.size(), 3u * (4u + 1u));  // per case: the haze's 4 terms, the ground
    auto x = std::make_unique<rt::db::ExtraTermRecord>();
    const double sun = std::cos(60.0 * RAD);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const bool views = n < 10;
        SCOPED_TRACE("record " + std::to_string(records[n]));
        ASSERT_TRUE(extra.read_term(records[n], *x));
        ASSERT_EQ(x->NE, views ? 4 : 1);
        EXPECT_EQ(x->MU(1), sun);
        if (!views) continue;
        EXPECT_EQ(x->MU(2), std::cos(35.0 * RAD));
        EXPECT_EQ(x->MU(4), sun);
        rt::db::TermRecord t;
        database.read_term(records[n], t);
        double big = 0.0;
        for (int j = 1; j <= NMU; ++j) big = std::max(big, std::fabs(t.S(7, j)));
        for (int j = 1; j <= NMU + 4; ++j) {
            // The view at the sun's angle is the sun, to the last bit.
            EXPECT_EQ(x->S(3 + 1, j), x->S(1, j));
            EXPECT_EQ(x->T(3 + 1, j), x->T(1, j));
            if (j > NMU) continue;
            EXPECT_NEAR(x->S(3, j), t.S(7, j), 1e-9 * big);
            EXPECT_NEAR(x->T(3, j), t.T(7, j), 1e-9 * big);
        }
        const bool ground = n % 5 == 4;
        // A layer of depth tau scatters a second time a fraction of order
        // w tau ln(1 / tau) of what it scatters once, 1e-4 here; the ground
        // reflects 4 GR mu mu'.
        for (int e = 1; e <= 4; ++e)
            for (int b = 1; b <= NMU + 4; ++b) {
                const double mb = b <= NMU ? XMU(b) : x->MU(b - NMU);
                if (ground)
                    EXPECT_NEAR(x->S(e, b), 4.0 * 0.3 * x->MU(e) * mb, 1e-15);
                else
                    EXPECT_NEAR(x->S(e, b), x->SS(e, b), 1e-3 * std::fabs(x->SS(e, b)) + 1e-18) << e << ", " << b;
            }
    }
}

// Views are directions of zero weight: asking for them leaves the
// quadrature's records and the suns' results as they are, bit for bit.
TEST(ExtraDirectionsFile, ViewsLeaveTheRecordsAndTheSunsResultsAlone) {
    ScratchDir plain, viewed;
    for (const ScratchDir* dir : {&plain, &viewed}) {
        dir->copy_fixture("layerbuild/two_layers_lambert.int", "namlist.int");
        dir->write("THETAS_LAYER.DAT", "60\n");
    }
    std::string text = viewed.read("namlist.int");
    text.insert(text.rfind('/'), " EMISANG = 0, 35, 71.5\n");
    viewed.write("namlist.int", text);
    for (const ScratchDir* dir : {&plain, &viewed}) {
        ASSERT_EQ(dir->run(SKYRT_LAYERBUILD).status, 0);
        ASSERT_EQ(dir->run(SKYRT_SKYADD).status, 0);
    }
    rt::db::Reader a, b;
    ASSERT_TRUE(a.open(plain.file("TAPE10I.DAT").string()));
    ASSERT_TRUE(b.open(viewed.file("TAPE10I.DAT").string()));
    for (int rec : term_records(plain)) {
        rt::db::TermRecord ta, tb;
        a.read_term(rec, ta);
        b.read_term(rec, tb);
        EXPECT_TRUE(ta.S == tb.S && ta.T == tb.T && ta.SS == tb.SS && ta.TS == tb.TS) << "record " << rec;
    }
    // The band's albedos below their dated first line.
    std::vector<std::string> alb_a = plain.lines("INTENSI.ALB"), alb_b = viewed.lines("INTENSI.ALB");
    ASSERT_GT(alb_a.size(), 1u);
    alb_a.erase(alb_a.begin());
    alb_b.erase(alb_b.begin());
    EXPECT_EQ(alb_a, alb_b);
}

}  // namespace
