// LOADER, LOADM and LOADP: the record walk through the layer database.
#include <gtest/gtest.h>

#include <string>

#include "base/stop.hpp"
#include "sky_test_db.hpp"
#include "adding/loader.hpp"
#include "adding/record_checks.hpp"
#include "support/test_support.hpp"

namespace {

using namespace skytest;
using rt::testing::ScratchDir;

// A block of `terms` term records. Every record carries its own record
// number (W = 1 / number and S(1, 1) = 100 x number of a term, P(1) of a
// phase function) so that a test can see which record was read.
Block numbered_block(int first_record, int terms, bool ground = false) {
    Block b;
    b.ground = ground;
    b.P = constant_phase(1.0);
    b.P(1) = first_record;
    for (int m = 1; m <= terms; ++m) {
        rt::db::TermRecord t;
        t.W = 1.0 / (first_record + m);
        t.TAU = ground ? 0.0 : 0.5;
        t.S(1, 1) = (first_record + m) / 100.0;  // the record number, within what energy allows
        b.terms.push_back(t);
    }
    return b;
}

// Two atmospheric layers of 3 and 2 terms over a Lambert ground.
Case three_block_case(int first_record, double WAVLMIN = 0.5) {
    Case c;
    c.WAVLMIN = WAVLMIN;
    c.blocks.push_back(numbered_block(first_record + 3, 3));
    c.blocks.push_back(numbered_block(first_record + 7, 2));
    c.blocks.push_back(numbered_block(first_record + 10, 1, true));
    return c;
}

struct Opened {
    ScratchDir dir;
    rt::db::Reader reader;
    rt::sky::LoaderState ld;
    rt::sky::CaseData cs;
    explicit Opened(const std::vector<Case>& cases, bool end_record = true) {
        write_database(dir.file("TAPE10I.DAT").string(), cases, end_record);
        EXPECT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
    }
    int next() {
        int IEND = 0;
        rt::sky::LOADER(reader, ld, cs, IEND);
        return IEND;
    }
};

TEST(Loader, WalksTheRecordsOfACaseByTheirTermCounts) {
    Opened db({three_block_case(1), three_block_case(13, 0.7)});
    ASSERT_EQ(db.next(), 0);
    EXPECT_EQ(db.cs.NLAY, 3);
    EXPECT_EQ(db.cs.MMAX, 3);
    EXPECT_EQ(db.ld.LREC(1), 4);
    EXPECT_EQ(db.ld.LREC(2), 8);
    EXPECT_EQ(db.ld.LREC(3), 11);
    EXPECT_EQ(db.ld.IREC, 13);

    rt::Matrix11 S, T, SS, TS;
    double W = 0, TAU = -1;
    rt::sky::LOADM(db.reader, db.ld, db.cs, 2, 1, S, T, SS, TS, W, TAU);
    EXPECT_EQ(W, 1.0 / 6);
    EXPECT_EQ(TAU, 0.5);
    EXPECT_EQ(S(1, 1), 6 / 100.0);
    rt::sky::LOADM(db.reader, db.ld, db.cs, 1, 3, S, T, SS, TS, W, TAU);
    EXPECT_EQ(W, 1.0 / 12);
    EXPECT_EQ(TAU, 0.0) << "a ground block has no optical depth";
    rt::sky::LOADP(db.reader, db.ld, db.cs, 3);
    EXPECT_EQ(db.cs.PL(1, 3), 11.0);
    EXPECT_EQ(db.cs.PL(2, 3), 1.0);

    // The second case starts where the first one's last block ends.
    ASSERT_EQ(db.next(), 0);
    EXPECT_EQ(db.cs.WAVLMIN, 0.7);
    EXPECT_EQ(db.ld.LREC(1), 16);
    EXPECT_EQ(db.ld.IREC, 25);
    rt::sky::LOADM(db.reader, db.ld, db.cs, 2, 2, S, T, SS, TS, W, TAU);
    EXPECT_EQ(W, 1.0 / 22);

    db.cs.WAVLMIN = 0.7;
    EXPECT_EQ(db.next(), -1);
    EXPECT_EQ(db.cs.WAVLMIN, 0.0) << "the end of the database closes the last band";
    EXPECT_EQ(db.ld.IREC, 25);
}

TEST(Loader, EndOfTheDatabase) {
    Opened db({});
    db.cs.WAVLMIN = 0.5;
    EXPECT_EQ(db.next(), -1);
    EXPECT_EQ(db.cs.WAVLMIN, 0.0);
    EXPECT_EQ(db.ld.IREC, 1);
}

// A database without its end record was left by a layer program that did
// not finish: wherever it ends, the loader says in which case.
TEST(Loader, DatabaseThatEndsEarlyNamesTheCase) {
    struct Cut {
        const char* what;
        std::size_t bytes;  // kept of the two-case database (24 records, no end record)
        int cases_read;     // before the fault
        const char* message;
        bool band_known;    // the faulty case's interval record was read
    };
    const std::size_t R = rt::db::RECORD_BYTES;
    const Cut cuts[] = {
        {"no record at all", 0, 0, "holds no record, not even its end record", false},
        {"after a complete case", 12 * R, 1, "ends after case 1 (record 12) without its end record", false},
        {"inside a title", 12 * R + 100, 1, "ends inside record 13, the title of case 2", false},
        {"after a title", 13 * R, 1, "ends inside the head of case 2, records 13 to 15", false},
        {"inside the blocks", 20 * R, 1, "ends inside case 2, whose records run from 13 to 24", true},
        {"inside the last term record", 23 * R + 2000, 1, "ends inside case 2, whose records run from 13 to 24",
         true},
    };
    for (const Cut& cut : cuts) {
        ScratchDir dir;
        write_database(dir.file("TAPE10I.DAT").string(), {three_block_case(1), three_block_case(13, 0.7)}, false);
        dir.write("TAPE10I.DAT", dir.read("TAPE10I.DAT").substr(0, cut.bytes));
        rt::db::Reader reader;
        ASSERT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
        rt::sky::LoaderState ld;
        rt::sky::CaseData cs;
        int IEND = 0;
        for (int n = 0; n < cut.cases_read; ++n) {
            rt::sky::LOADER(reader, ld, cs, IEND);
            ASSERT_EQ(IEND, 0) << cut.what;
        }
        try {
            rt::sky::LOADER(reader, ld, cs, IEND);
            ADD_FAILURE() << cut.what << ": accepted";
        } catch (const rt::sky::DatabaseFault& f) {
            const std::string text = f.what();
            EXPECT_NE(text.find(cut.message), std::string::npos) << cut.what << ": " << text;
            EXPECT_NE(text.find("layerbuild did not finish"), std::string::npos) << text;
            // The first case's band (0.5) is complete only when the cut case is known to begin another.
            EXPECT_EQ(f.closes_band(0.5), cut.band_known) << cut.what;
        }
        EXPECT_EQ(cs.WAVLMIN, cut.cases_read == 1 ? 0.5 : 0.0) << cut.what << ": the case read before stays";
    }
}

// A run may change its ground from case to case: every case's own Hapke
// record is read.
TEST(Loader, HapkeParametersComeFromEachCase) {
    Case first = three_block_case(1), second = three_block_case(13, 0.7);
    first.hapke = {0.1, 0.2, 0.3, 0.4};
    second.hapke = {0.0, 0.0, 0.0, 0.0};
    Opened db({first, second});
    ASSERT_EQ(db.next(), 0);
    EXPECT_EQ(db.ld.hapke.HAPKE_B0, 0.1);
    EXPECT_EQ(db.ld.hapke.HAPKE_H, 0.4);
    ASSERT_EQ(db.next(), 0);
    EXPECT_EQ(db.ld.hapke.HAPKE_B0, 0.0);
    EXPECT_EQ(db.ld.hapke.HAPKE_H, 0.0);
}

TEST(Loader, IntervalRecordsOutsideTheTablesAreRejected) {
    struct Bad {
        const char* what;
        int blocks;
        int MMAX;
        const char* message;
    };
    for (const Bad& bad : {Bad{"32 blocks", 32, 0, "gives 32 layer blocks"}, Bad{"MMAX -1", 1, -1, "MMAX = -1"},
                           Bad{"MMAX 257", 1, 257, "MMAX = 257"},
                           Bad{"block without terms", 0, 1, "gives 0 Fourier terms for block 1"}}) {
        Case c;
        for (int L = 1; L <= bad.blocks; ++L) c.blocks.push_back(numbered_block(0, 1));
        if (bad.blocks == 0) c.blocks.push_back(numbered_block(0, 0));
        c.MMAX = bad.MMAX;
        Opened db({c});
        try {
            db.next();
            ADD_FAILURE() << bad.what << ": accepted";
        } catch (const rt::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("TAPE10I.DAT"), std::string::npos) << e.what();
        }
    }
}

TEST(Loader, TermsBeyondABlockAreABug) {
    Opened db({three_block_case(1)});
    ASSERT_EQ(db.next(), 0);
    rt::Matrix11 S, T, SS, TS;
    double W, TAU;
    EXPECT_THROW(rt::sky::LOADM(db.reader, db.ld, db.cs, 3, 2, S, T, SS, TS, W, TAU), std::logic_error)
        << "block 2 has no term 3";
}

}  // namespace
