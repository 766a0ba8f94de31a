#pragma once
// The layer database TAPE10I.DAT: fixed records of 15552 bytes, numbered from
// 1, the only channel from layerbuild to skyadd. This header is the one place
// that knows the record kinds and their byte layouts; the writer (layerbuild)
// and the reader (skyadd) both go through it.
//
// Encodings (database/little_endian.hpp): doubles are 8-byte IEEE 754,
// integers 4-byte two's complement, both little-endian; characters one byte
// each. An 11 x 11 matrix is stored column by column, element (i, j) at
// byte 8 (i - 1) + 88 (j - 1) of its block.
//
// The constants below are the layout's one source: the test scripts, the
// fuzzers' corpus tool and the Python tests read their values from this
// file (one constant a line, `NAME = value;`).
#include <condition_variable>
#include <exception>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/extra_directions_file.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"
#include "threads/background_lane.hpp"
#include "base/output_file.hpp"

namespace rt::db {

inline constexpr std::size_t RECORD_BYTES = 15552;  // 3888 units of 4 bytes
inline constexpr std::size_t MATRIX_BYTES = 8 * NMU * NMU;
inline constexpr int TITLE_LENGTH = 132;
// Columns 109 to 126 of a case's title (bytes 108 to 125, counted from 0)
// carry the date and time of the layerbuild run, "21-DEC-24 09:16:05";
// columns 127 to 130 are blanked with it. Every other byte of a run's
// outputs is the same in two runs of the same case.
inline constexpr std::size_t TITLE_STAMP_AT = 108;
inline constexpr std::size_t TITLE_STAMP_LENGTH = 18;
inline constexpr std::size_t TITLE_STAMP_BLANKS = 4;
inline constexpr int MAX_SLOTS = 32;   // layer slots a writer may count
inline constexpr int MAX_BLOCKS = 31;  // layer blocks the reader accepts per case

// Byte offsets of the fields.
namespace offset {
inline constexpr std::size_t WAVLMIN = 0, WAVLMAX = 8, GR = 16, F0 = 24, NLAY = 32, MMAX = 36, MAXCO = 40;
inline constexpr std::size_t W = 0, TAU = 8, S = 16, T = 984, SS = 1952, TS = 2920;
}  // namespace offset
// The content of a term record, the longest of any record.
inline constexpr std::size_t TERM_BYTES = 3888;
static_assert(TERM_BYTES == offset::TS + MATRIX_BYTES);
// After the matrices of a term record, the tag "TERM NO." and the number of
// the Fourier term it holds (a 4-byte integer), so that a reader can tell
// the terms of a block in their order; databases written before the tag
// have zero bytes there.
namespace offset {
inline constexpr std::size_t TERM_TAG = TERM_BYTES, TERM_NUMBER = TERM_TAG + 8;
}  // namespace offset
// A term record with its number: all that any reader takes from a record.
inline constexpr std::size_t NUMBERED_TERM_BYTES = 3900;
static_assert(NUMBERED_TERM_BYTES == offset::TERM_NUMBER + 4);
// After the 271 values of a phase-function record, a layer whose forward
// peak was cut off for the doubling carries the tag "PEAK CUT" and the
// untruncated layer's F, W and TAU; the bytes there are zero otherwise.
namespace offset {
inline constexpr std::size_t PEAK_TAG = 8 * NANG, PEAK_F = PEAK_TAG + 8, PEAK_W = PEAK_F + 8, PEAK_TAU = PEAK_W + 8;
}  // namespace offset
inline constexpr std::size_t PHASE_BYTES = offset::PEAK_TAU + 8;  // content of a phase-function record

struct HapkeRecord {
    double HAPKE_B0 = 0, HAPKE_B = 0, HAPKE_C = 0, HAPKE_H = 0;
};

struct IntervalRecord {
    double WAVLMIN = 0, WAVLMAX = 0, GR = 0, F0 = 0;
    int NLAY = 0;  // layer blocks that follow (the ground block included)
    int MMAX = 0;  // largest per-block term count
    Vec<int, MAX_SLOTS> MAXCO{};  // Fourier terms of each block, 1..NLAY
    // The pressure (hPa) at the top of each block, 1..NLAY, summed from the
    // top of the atmosphere, when the case gives the pressure thickness of
    // every layer. Stored after MAXCO behind the tag PRESSURE_TAG, in bytes
    // that a database without pressures leaves zero.
    bool HAS_PRESSURE = false;
    Vec<double, MAX_SLOTS> PRESSURE{};
};

inline constexpr char PRESSURE_TAG[8] = {'P', 'R', 'E', 'S', 'S', 'U', 'R', 'E'};
// Offset of the tag in an interval record of NLAY blocks; the pressures follow it.
inline constexpr std::size_t pressure_tag_offset(int NLAY) {
    return offset::MAXCO + 4 * static_cast<std::size_t>(NLAY);
}

// A layer block whose forward peak the layer program cut off before
// doubling (delta-M): its term records describe the truncated layer, whose
// albedo and depth are W' = (1 - F) W / (1 - F W) and TAU' = (1 - F W) TAU;
// its phase-function record holds the untruncated phase function, and this
// the untruncated albedo W and depth TAU that go with it, for the exact
// single scattering of the adding program.
struct PeakCut {
    double F = 0, W = 0, TAU = 0;
};

// The case file a database was made from, after its end record: readers
// that stop at the end record never see it. The end record holds, after its
// 10 characters "end of run", the tag "CASE FILE" at byte TAG (blank-padded
// to 16 characters) and the case file's length in bytes at byte LENGTH (an
// 8-byte integer); the bytes themselves fill the records that follow, from
// the first byte of the record after the end record on, the last of them
// filled up with zeros. A database without the tag was written before the
// case file was kept.
namespace case_file_trailer {
inline constexpr std::size_t TAG = 16, LENGTH = 32, END_RECORD_BYTES = 40;
inline constexpr std::string_view TAG_TEXT = "CASE FILE";
}  // namespace case_file_trailer

// One Fourier term of one layer block: the albedo and optical depth, the
// reflection and diffuse transmission, and their single-scattering parts.
struct TermRecord {
    double W = 0, TAU = 0;
    Matrix11 S{}, T{}, SS{}, TS{};
    // The Fourier term the record holds, as read; 0 for a record without
    // the number (databases before it). The writer numbers the terms itself.
    int M = 0;
};

// Writes records at the shared record counter NREC and logs each one in
// tape10_rec_nos with the log line layout of its kind, then advances NREC
// (the end record alone leaves NREC where it is). Consecutive records are
// collected and written to the file in large pieces, by a background lane
// after write_behind(lane) (the caller goes on collecting meanwhile; nullptr
// writes them at once again; the lane must outlive the writer); flush()
// puts everything into the file. The database and its
// log are complete or absent (base/output_file): close() gives both their
// names, abandon() or a writer that goes without close() leaves the files
// of an earlier run. A failed write, also one of the lane, throws
// the OutputError of the file at the next put, flush or close.
class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the temporaries of the database and its log (throws OutputError).
    void open(const std::string& database_path, const std::string& log_path);
    void write_behind(BackgroundLane* lane);
    void flush();
    // Completes both files and gives them their names: the log first, so
    // that a database in place always has its log.
    void close();
    // The same in two steps (see OutputFile::complete).
    void complete();
    void put_in_place();
    // Drops both files.
    void abandon() noexcept;

    int NREC = 1;

    void put_title(std::string_view title, std::string_view log_layout);
    void put_hapke(const HapkeRecord& r, std::string_view log_layout);
    void put_interval(const IntervalRecord& r, std::string_view log_layout);
    // `cut`: the untruncated layer of a block whose forward peak was cut off.
    void put_phase(const PhaseTable& p, std::string_view log_layout, const PeakCut* cut = nullptr);
    void put_term(const TermRecord& r, std::string_view log_layout);
    // A term record and, when `extra` is open, the rows of its extra
    // directions there (zero rows of the extra cosines without x).
    void put_term(const TermRecord& r, std::string_view log_layout, const ExtraTermRecord& x);
    // The extra directions of the database (TAPE10X.DAT), when the run
    // opens it; closed with the writer.
    ExtraWriter extra;
    // The end record; with `case_file`, the case file the run was made from
    // follows it (see case_file_trailer).
    void put_end(std::string_view log_layout, const std::string* case_file = nullptr);

private:
    void put_term_record(const TermRecord& r, std::string_view log_layout);
    // Whole records in file order from byte `at` on; every byte after a
    // record's content is zero. Empty once written.
    struct Piece {
        std::vector<unsigned char> bytes;
        std::uint64_t at = 0;
    };
    void put_record(const unsigned char* bytes, std::size_t n, std::string_view log_layout, bool advance);
    void collect(int rec, const unsigned char* bytes, std::size_t n);
    void write_piece(Piece& piece);
    void hand_off();
    void drain();
    void write_queued_piece();

    void rethrow_io_failure();

    OutputFile out_;
    text::FileSink log_;
    int term_in_block_ = 0;  // the Fourier term of the block's last term record
    std::exception_ptr io_failure_;  // a write of the background lane that failed
    // A ring of pieces: the one being collected (filling_), then those that
    // wait for the background lane (queued_ of them, from writing_ on).
    std::vector<Piece> pieces_;
    std::size_t filling_ = 0, writing_ = 0, queued_ = 0;
    BackgroundLane* lane_ = nullptr;
    std::mutex io_mutex_;
    std::condition_variable io_changed_;
    bool io_quit_ = false;
};

// Random-access reader. read_title reports a failed read (a record beyond the
// end of the file) by returning false, and gives a title cut short by the
// end of the file as far as it goes; the other reads throw InputError.
class Reader {
public:
    // Opens read-only; false and *error set (errno) when it cannot.
    bool open(const std::string& path, int* error = nullptr);
    const std::string& path() const { return path_; }

    // How many bytes of record `rec` the file holds: RECORD_BYTES inside the
    // file, fewer for a last record cut short, 0 beyond its end.
    std::size_t bytes_of(int rec) const;

    bool read_title(int rec, std::string& title);
    HapkeRecord read_hapke(int rec);
    IntervalRecord read_interval(int rec);
    // `cut` (when given): the untruncated layer of the block, or nothing
    // when its forward peak was not cut off.
    void read_phase(int rec, PhaseTable& p, std::optional<PeakCut>* cut = nullptr);
    void read_term(int rec, TermRecord& r);
    // The case file kept after the end record at `end_rec`; nothing when the
    // database keeps none. A length beyond the file is an InputError.
    std::optional<std::string> read_case_file(int end_rec);

private:
    bool read_record(int rec, unsigned char* bytes, std::size_t n);
    void require(int rec, unsigned char* bytes, std::size_t n);
    std::ifstream in_;
    std::string path_;
    std::uintmax_t file_bytes_ = 0;
};

}  // namespace rt::db
