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

}  // namespace
