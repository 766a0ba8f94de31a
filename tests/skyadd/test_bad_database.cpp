// The adding program on layer databases that no finished layer program
// writes: cut short, or with a record that breaks what every record holds.
// Each run fails with status 1, names the record or the case, writes the
// bands that are complete and no other, and never prints NaN.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "database/little_endian.hpp"
#include "sky_test_db.hpp"
#include "support/test_support.hpp"

namespace {

using namespace skytest;
using rt::testing::ScratchDir;

const std::size_t R = rt::db::RECORD_BYTES;

// An isotropic layer over a Lambert ground of two Fourier terms, the second
// one zero: 8 records (title, Hapke, interval, the layer's phase function
// and term, the ground's phase function and two terms).
Case two_block_case(double WAVLMIN, double tau) {
    Case c;
    c.WAVLMIN = WAVLMIN;
    c.WAVLMAX = WAVLMIN + 0.1;
    c.GR = 0.3;
    Block ground = lambert_block(0.3);
    rt::db::TermRecord none;
    none.W = 0.3;
    ground.terms.push_back(none);
    c.blocks = {isotropic_block(tau, 0.9), ground};
    return c;
}

// Band 0.5 (one case), then band 0.7 (two cases).
std::vector<Case> three_cases() {
    return {two_block_case(0.5, 0.2), two_block_case(0.7, 0.3), two_block_case(0.7, 0.4)};
}

// Byte offsets of fields of term and interval records.
std::size_t term_field(int rec, std::size_t offset) { return (static_cast<std::size_t>(rec) - 1) * R + offset; }

// A field written over in the database's own encoding.
void put_double(std::string& bytes, std::size_t at, double v) {
    rt::le::put_double(reinterpret_cast<unsigned char*>(bytes.data() + at), v);
}
void put_int(std::string& bytes, std::size_t at, int v) {
    rt::le::put_int(reinterpret_cast<unsigned char*>(bytes.data() + at), v);
}

struct Damage {
    const char* what;
    void (*apply)(std::string& bytes);
    const char* message;
    std::vector<double> bands;  // WAVLMIN of the bands in INTENSI.ALB
};

std::ostream& operator<<(std::ostream& o, const Damage& d) { return o << d.what; }

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Records: case 1 at 1..8, case 2 at 9..16, case 3 at 17..24, the end
// record at 25. In each case the 3rd is the interval record, the 4th the
// layer's phase function and the 5th its term.
const Damage damages[] = {
    {"no end record: the last band may lack cases", [](std::string& b) { b.resize(24 * R); },
     "ends after case 3 (record 24) without its end record: layerbuild did not finish", {0.5}},
    {"cut inside the second case of a band", [](std::string& b) { b.resize(22 * R); },
     "ends inside case 3, whose records run from 17 to 24", {0.5}},
    {"cut inside the first case of a band: the band before is complete",
     [](std::string& b) { b.resize(12 * R + 100); }, "ends inside case 2, whose records run from 9 to 16", {0.5}},
    {"last record truncated", [](std::string& b) { b.resize(24 * R + 5); },
     "ends inside record 25, the title of case 4", {0.5}},
    {"NaN in a reflection matrix",
     [](std::string& b) { put_double(b, term_field(13, rt::db::offset::S + 8 * 3 + 88 * 4), NaN); },
     "record 13 (term 1 of block 1 of case 2): S(4, 5) = nan is not a finite number", {0.5}},
    {"infinite optical depth", [](std::string& b) { put_double(b, term_field(21, rt::db::offset::TAU), INF); },
     "record 21 (term 1 of block 1 of case 3): TAU = inf is not a finite number", {0.5}},
    {"albedo of 5", [](std::string& b) { put_double(b, term_field(5, rt::db::offset::W), 5.0); },
     "record 5 (term 1 of block 1 of case 1): W = 5 lies outside [0, 1]", {}},
    {"atmospheric block of zero depth", [](std::string& b) { put_double(b, term_field(13, rt::db::offset::TAU), 0.0); },
     "block 1 of 2 has optical depth 0", {0.5}},
    {"MMAX lowered below a block's terms",
     [](std::string& b) { put_int(b, term_field(11, rt::db::offset::MMAX), 1); },
     "record 11 (interval record of case 2): MMAX = 1, but block 2 has 2 Fourier terms", {}},
    {"MMAX above every block and above a zero-depth layer's terms",
     [](std::string& b) { put_int(b, term_field(11, rt::db::offset::MMAX), 4); },
     "record 11 (interval record of case 2): MMAX = 4, but the largest block has 2 Fourier terms", {}},
    {"a reflection beyond what energy allows",
     [](std::string& b) { put_double(b, term_field(13, rt::db::offset::S), 1e300); },
     "record 13 (term 1 of block 1 of case 2): a matrix element of 1e+300 reflects or transmits more light than "
     "the layer receives", {0.5}},
    {"a negative phase function", [](std::string& b) { put_double(b, term_field(12, 8 * 10), -1.0); },
     "record 12 (phase function of block 1 of case 2): P(11) = -1 is negative", {0.5}},
    {"a later term with another albedo", [](std::string& b) { put_double(b, term_field(16, rt::db::offset::W), 0.5); },
     "record 16 (term 2 of block 2 of case 2): W = 0.5 and TAU = 0 differ from term 1 of the block", {0.5}},
    {"the two terms of a block swapped",
     [](std::string& b) { std::swap_ranges(b.begin() + 14 * R, b.begin() + 15 * R, b.begin() + 15 * R); },
     "record 15 (term 1 of block 2 of case 2): the record holds Fourier term 2 where term 1 belongs: the terms of "
     "the block are out of order", {0.5}},
    {"an end record in the middle", [](std::string& b) { b.replace(8 * R, 10, "end of run"); },
     "record 9 is the end record, but the database goes on after it (record 10)", {}},
    {"NaN solar flux", [](std::string& b) { put_double(b, term_field(19, rt::db::offset::F0), NaN); },
     "record 19 (interval record of case 3): F0 = nan is not a finite number", {0.5}},
    {"NaN in a phase function", [](std::string& b) { put_double(b, term_field(4, 8 * 100), NaN); },
     "record 4 (phase function of block 1 of case 1): P(101) = nan", {}},
};

class DamagedDatabase : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDatabase, FailsWithItsMessageAndKeepsOnlyCompleteBands) {
    const Damage& d = GetParam();
    ScratchDir dir;
    write_inputs(dir, 60.0);
    write_database(dir.file("TAPE10I.DAT").string(), three_cases());
    std::string bytes = dir.read("TAPE10I.DAT");
    ASSERT_EQ(bytes.size(), 25 * R);
    d.apply(bytes);
    dir.write("TAPE10I.DAT", bytes);
    dir.write("model_done", "");  // left by an earlier run

    const auto r = dir.run(SKYRT_SKYADD);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find(d.message), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(" skyadd: TAPE10I.DAT: "), std::string::npos) << r.console;
    EXPECT_FALSE(dir.exists("model_done"));
    if (d.bands.empty()) {
        // No band complete: the run leaves no report at all.
        EXPECT_NE(r.console.find("No band is complete: nothing is reported."), std::string::npos) << r.console;
        EXPECT_FALSE(dir.exists("INTENSI.ALB"));
        EXPECT_FALSE(dir.exists("INTENSI.OUT"));
        return;
    }
    const auto alb = dir.lines("INTENSI.ALB");
    ASSERT_EQ(alb.size(), 1 + d.bands.size()) << dir.read("INTENSI.ALB");
    for (std::size_t n = 0; n < d.bands.size(); ++n) EXPECT_EQ(std::stod(alb[n + 1].substr(0, 8)), d.bands[n]);
    for (const char* report : {"INTENSI.OUT", "INTENSI.ALB"}) {
        const std::string text = dir.read(report);
        EXPECT_EQ(text.find("nan"), std::string::npos) << report;
        EXPECT_EQ(text.find("NaN"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedDatabase, ::testing::ValuesIn(damages));

// The complete bands written before a failure equal those of a sound run.
TEST(DamagedDatabase, CompleteBandsAreThoseOfASoundRun) {
    ScratchDir sound, cut;
    write_inputs(sound, 60.0);
    write_inputs(cut, 60.0);
    write_database(sound.file("TAPE10I.DAT").string(), three_cases());
    write_database(cut.file("TAPE10I.DAT").string(), three_cases(), false);
    ASSERT_EQ(sound.run(SKYRT_SKYADD).status, 0);
    ASSERT_EQ(cut.run(SKYRT_SKYADD).status, 1);
    const auto whole = sound.lines("INTENSI.ALB");
    const auto part = cut.lines("INTENSI.ALB");
    ASSERT_EQ(whole.size(), 3u);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[1], whole[1]);
}

// A larger MMAX than any block needs adds terms that no block has: they add
// nothing, and the layer program writes such an MMAX for a layer of zero
// optical depth, so it is accepted.
TEST(DamagedDatabase, MmaxAboveEveryBlockIsAccepted) {
    ScratchDir plain, raised;
    write_inputs(plain, 60.0);
    write_inputs(raised, 60.0);
    Case c = two_block_case(0.5, 0.2);
    write_database(plain.file("TAPE10I.DAT").string(), {c});
    c.MMAX = 3;
    write_database(raised.file("TAPE10I.DAT").string(), {c});
    ASSERT_EQ(plain.run(SKYRT_SKYADD).status, 0);
    ASSERT_EQ(raised.run(SKYRT_SKYADD).status, 0);
    EXPECT_EQ(raised.read("INTENSI.ALB"), plain.read("INTENSI.ALB"));
}

}  // namespace
