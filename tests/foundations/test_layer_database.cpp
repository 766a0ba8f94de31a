/*
 * Writes small layer databases with rt::db::Writer and checks them in two ways: as raw bytes at
 * computed offsets, and as values read back through rt::db::Reader. Records have the fixed length
 * RECORD_BYTES and are numbered from 1, so record n starts at (n - 1) * RECORD_BYTES. Several
 * tests start from Written, whose constructor writes and closes a complete seven-record file
 * before the test body looks at it. The others write their own file, to cover background writing,
 * level pressures and records that must be refused.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "database/layer_database.hpp"
#include "support/test_support.hpp"

namespace {

using rt::db::RECORD_BYTES;

// Puts the bytes together with the least significant first, so the check fixes the file's byte
// order whatever the host's is. Going through unsigned char keeps a byte of 0x80 or more from
// sign-extending over the higher bytes.
double double_at(const std::string& bytes, std::size_t pos) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[pos + k])) << (8 * k);
    return std::bit_cast<double>(v);
}
int int_at(const std::string& bytes, std::size_t pos) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + k])) << (8 * k);
    return static_cast<std::int32_t>(v);
}

// Makes exchanged indices visible: with base 0, element (3, 5) is 503 and (5, 3) is 305. A
// fractional base then tells the matrices of one term apart.
rt::Matrix11 distinct_matrix(double base) {
    rt::Matrix11 m;
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j) m(i, j) = base + i + 100.0 * j;
    return m;
}

// A small database of one case: title, Hapke, interval, one block of two
// terms, then the end record.
struct Written {
    rt::testing::ScratchDir dir;
    // Kept after the constructor so that tests can compare what they read with what was put.
    rt::db::TermRecord term;
    Written() {
        rt::db::Writer w;
        w.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
        w.put_title("Titan case", "(I4, '  TITLE')");
        w.put_hapke({0.1, 0.2, 0.3, 0.4}, "(I4, '  Hapke B0, B, C, and H')");
        rt::db::IntervalRecord iv;
        // MAXCO(1) = 2 agrees with the two put_term calls below.
        iv.WAVLMIN = 0.5; iv.WAVLMAX = 0.6; iv.GR = 0.3; iv.F0 = 1.5; iv.NLAY = 1; iv.MMAX = 2; iv.MAXCO(1) = 2;
        w.put_interval(iv, "(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO')");
        rt::PhaseTable p;
        for (int k = 1; k <= 271; ++k) p(k) = k * 0.5;
        w.put_phase(p, "(I4, '  P')");
        term.W = 0.9; term.TAU = 0.25;
        term.S = distinct_matrix(0.0); term.T = distinct_matrix(0.1);
        term.SS = distinct_matrix(0.2); term.TS = distinct_matrix(0.3);
        w.put_term(term, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
        w.put_term(term, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
        w.put_end("(I4, '  end of run')");
        // NREC is the number of the next record: it starts at 1, the six puts before the end
        // record bring it to 7, and put_end leaves it there.
        EXPECT_EQ(w.NREC, 7) << "the end record does not advance the counter";
        // Until it is closed the file goes by the name TAPE10I.DAT.partial, so this must come
        // before a test opens the final name.
        w.close();
    }
};

TEST(LayerDatabase, RecordsSitAtTheirByteOffsets) {
    Written db;
    const std::string bytes = db.dir.read("TAPE10I.DAT");
    ASSERT_EQ(bytes.size(), 7 * RECORD_BYTES);
    EXPECT_EQ(bytes.substr(0, 10), "Titan case");
    EXPECT_EQ(bytes.substr(10, 122), std::string(122, ' ')) << "titles are blank-padded to 132 characters";
    EXPECT_EQ(double_at(bytes, RECORD_BYTES + 24), 0.4);
    // The interval record starts with four doubles, from WAVLMIN at 0 to F0 at 24, followed by
    // four-byte integers: NLAY at 32, MMAX at 36 and MAXCO(1) at 40.
    const std::size_t iv = 2 * RECORD_BYTES;
    EXPECT_EQ(double_at(bytes, iv + 0), 0.5);
    EXPECT_EQ(double_at(bytes, iv + 24), 1.5);
    EXPECT_EQ(int_at(bytes, iv + 32), 1);
    EXPECT_EQ(int_at(bytes, iv + 36), 2);
    EXPECT_EQ(int_at(bytes, iv + 40), 2);
    EXPECT_EQ(double_at(bytes, 3 * RECORD_BYTES + 8 * 270), 135.5);
    // W and TAU fill 16 bytes and each matrix 121 * 8 = 968, so S starts at 16, T at 984, SS at
    // 1952 and TS at 2920.
    const std::size_t t = 4 * RECORD_BYTES;
    EXPECT_EQ(double_at(bytes, t + 8), 0.25);
    // Column-major matrices: element (i, j) at 8 (i - 1) + 88 (j - 1).
    EXPECT_EQ(double_at(bytes, t + 16 + 8 * 2 + 88 * 4), 3 + 500.0);
    // Element (11, 1) of T. The sum is written in the order distinct_matrix uses, so that it
    // rounds to the same double.
    EXPECT_EQ(double_at(bytes, t + 984 + 8 * 10 + 88 * 0), 0.1 + 11 + 100.0);
    EXPECT_EQ(double_at(bytes, t + 2920 + 8 * 10 + 88 * 10), 0.3 + 11 + 1100.0);
    EXPECT_EQ(bytes.substr(6 * RECORD_BYTES, 10), "end of run");
}

// Records collected in pieces, written at once or by a background lane: the
// same bytes either way, on disk after flush(), a record put
// again over an earlier one (shorter this time) zero after its content.
TEST(LayerDatabase, RecordsWrittenBehindAreTheSameBytes) {
    std::string files[2], logs[2];
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "written behind" : "written at once");
        rt::testing::ScratchDir dir;
        // Declared before the writer, so it is destroyed after it and the pointer given to
        // write_behind stays valid for the writer's whole life.
        rt::BackgroundLane lane;
        rt::db::Writer w;
        w.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
        w.write_behind(behind ? &lane : nullptr);
        rt::db::TermRecord term;
        term.S = distinct_matrix(0.5);
        for (int k = 1; k <= 150; ++k) {
            // W is the first double of a term record, so record k can be recognised by the value k
            // at its start.
            term.W = k;
            w.put_term(term, "(I4, '  term')");
        }
        w.flush();
        const std::string flushed = dir.read("TAPE10I.DAT.partial");
        ASSERT_EQ(flushed.size(), 150 * RECORD_BYTES);
        EXPECT_EQ(double_at(flushed, 149 * RECORD_BYTES), 150.0);
        // Moves the writer back: the next put lands on record 10, at 9 * RECORD_BYTES, over the
        // term whose W was 10.
        w.NREC = 10;
        rt::PhaseTable p;
        p.fill(2.5);
        w.put_phase(p, "(I4, '  P')");
        // The phase record advanced the counter to 11, so without this the end record would
        // overwrite the eleventh term instead of following the last one.
        w.NREC = 151;
        w.put_end("(I4, '  end of run')");
        w.close();
        files[behind] = dir.read("TAPE10I.DAT");
        logs[behind] = dir.read("tape10_rec_nos");
    }
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_EQ(logs[0], logs[1]);
    const std::string& bytes = files[1];
    ASSERT_EQ(bytes.size(), 151 * RECORD_BYTES);
    const std::size_t phase = 9 * RECORD_BYTES;
    EXPECT_EQ(double_at(bytes, phase + 8 * 270), 2.5);
    // The phase table ends at byte 2168, while the term it replaced ran to byte 3888. What was
    // left of the term must have been cleared.
    EXPECT_EQ(bytes.substr(phase + 8 * 271, RECORD_BYTES - 8 * 271), std::string(RECORD_BYTES - 8 * 271, '\0'));
    // The neighbouring record still holds its own W, so the second put stayed within record 10.
    EXPECT_EQ(double_at(bytes, 10 * RECORD_BYTES), 11.0);
    EXPECT_EQ(bytes.substr(150 * RECORD_BYTES, 10), "end of run");
}

TEST(LayerDatabase, LogHasOneLinePerRecordInItsLayout) {
    Written db;
    EXPECT_EQ(db.dir.read("tape10_rec_nos"),
              "   1  TITLE\r\n   2  Hapke B0, B, C, and H\r\n   3  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO\r\n"
              "   4  P\r\n   5  WOTRU, TAUREQ, S, T, SS, TS\r\n   6  WOTRU, TAUREQ, S, T, SS, TS\r\n   7  end of run\r\n");
}

TEST(LayerDatabase, ReaderGetsBackWhatTheWriterPut) {
    Written db;
    rt::db::Reader r;
    ASSERT_TRUE(r.open(db.dir.file("TAPE10I.DAT").string()));
    std::string title;
    ASSERT_TRUE(r.read_title(1, title));
    EXPECT_EQ(title.size(), 132u);
    EXPECT_EQ(title.substr(0, 10), "Titan case");
    const auto h = r.read_hapke(2);
    EXPECT_EQ(h.HAPKE_C, 0.3);
    const auto iv = r.read_interval(3);
    EXPECT_EQ(iv.NLAY, 1);
    EXPECT_EQ(iv.MAXCO(1), 2);
    EXPECT_EQ(iv.WAVLMAX, 0.6);
    EXPECT_FALSE(iv.HAS_PRESSURE) << "zero filler bytes hold no pressures";
    rt::PhaseTable p;
    r.read_phase(4, p);
    EXPECT_EQ(p(1), 0.5);
    rt::db::TermRecord t;
    r.read_term(6, t);
    EXPECT_EQ(t.W, db.term.W);
    EXPECT_EQ(t.S, db.term.S);
    EXPECT_EQ(t.TS, db.term.TS);
    ASSERT_TRUE(r.read_title(7, title));
    EXPECT_EQ(title.substr(0, 10), "end of run");
}

// The level pressures sit behind their tag after MAXCO, where a database
// without them has zero bytes, and come back exactly.
TEST(LayerDatabase, IntervalRecordCarriesLevelPressuresBehindTheirTag) {
    rt::testing::ScratchDir dir;
    rt::db::IntervalRecord iv;
    iv.NLAY = 3;
    iv.MMAX = 1;
    for (int L = 1; L <= 3; ++L) iv.MAXCO(L) = 1;
    iv.HAS_PRESSURE = true;
    // A pressure of zero is a real value here, so its presence has to be told from the tag and not
    // from nonzero bytes.
    iv.PRESSURE(1) = 0.0;
    iv.PRESSURE(2) = 12.5;
    iv.PRESSURE(3) = 1467.0;
    {
        rt::db::Writer w;
        w.open(dir.file("TAPE10I.DAT").string(), dir.file("tape10_rec_nos").string());
        w.put_interval(iv, "(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO')");
        w.close();
    }
    const std::string bytes = dir.read("TAPE10I.DAT");
    EXPECT_EQ(bytes.substr(rt::db::pressure_tag_offset(3), 8), "PRESSURE");
    rt::db::Reader r;
    ASSERT_TRUE(r.open(dir.file("TAPE10I.DAT").string()));
    const auto back = r.read_interval(1);
    ASSERT_TRUE(back.HAS_PRESSURE);
    for (int L = 1; L <= 3; ++L) EXPECT_EQ(back.PRESSURE(L), iv.PRESSURE(L)) << L;
}

TEST(LayerDatabase, TitleReadBeyondTheEndFailsAndOtherReadsThrow) {
    Written db;
    rt::db::Reader r;
    ASSERT_TRUE(r.open(db.dir.file("TAPE10I.DAT").string()));
    std::string title;
    // The file holds seven records, so 8 is the first number past the end.
    EXPECT_FALSE(r.read_title(8, title));
    rt::db::TermRecord t;
    EXPECT_THROW(r.read_term(9, t), rt::InputError);
    EXPECT_TRUE(r.read_title(1, title)) << "a failed read leaves the file usable";
}

TEST(LayerDatabase, ReaderRejectsIntervalRecordsOutsideItsTables) {
    rt::testing::ScratchDir dir;
    rt::db::Writer w;
    w.open(dir.file("TAPE10I.DAT").string(), dir.file("log").string());
    rt::db::IntervalRecord iv;
    iv.NLAY = 32;
    iv.MMAX = 1;
    // Every layer gets a valid count, which leaves the number of layers as the reason to refuse
    // record 1. Record 2 then has one layer with a count of zero.
    for (int L = 1; L <= 32; ++L) iv.MAXCO(L) = 1;
    w.put_interval(iv, "(I4)");
    iv.NLAY = 1;
    iv.MAXCO(1) = 0;
    w.put_interval(iv, "(I4)");
    w.close();
    rt::db::Reader r;
    ASSERT_TRUE(r.open(dir.file("TAPE10I.DAT").string()));
    EXPECT_THROW(r.read_interval(1), rt::InputError);
    EXPECT_THROW(r.read_interval(2), rt::InputError);
}

TEST(LayerDatabase, MissingFileIsReportedWithItsErrorNumber) {
    rt::testing::ScratchDir dir;
    rt::db::Reader r;
    int err = 0;
    EXPECT_FALSE(r.open(dir.file("absent").string(), &err));
    EXPECT_NE(err, 0);
}

}  // namespace
