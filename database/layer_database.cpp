/*
 * Turns the kinds of database record into fixed blocks of RECORD_BYTES bytes and back. On the way
 * out a put method lays its record out in a local buffer, put_record stores and logs it at NREC,
 * and collect appends it to the piece being filled, which hand_off writes directly or queues for
 * the lane. The ring counters and the failure are shared with the lane under io_mutex_. open comes
 * before the puts, and put_phase before the terms of its block. The reader finds a record from its
 * number, so the order of reading is free.
 */
#include "database/layer_database.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "base/check.hpp"
#include "database/little_endian.hpp"

namespace rt::db {

namespace {

using le::get_double;
using le::get_u;
using le::get_int;
using le::put_double;
using le::put_int;
using le::put_u;

// A matrix is stored column by column like Matrix11 itself, so on a
// little-endian machine its bytes are copied as they stand.
constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;
// The memcpy paths below rely on this: 11 x 11 doubles, 968 bytes, with nothing besides.
static_assert(sizeof(Matrix11) == MATRIX_BYTES);

void put_matrix(unsigned char* p, const Matrix11& m) {
    if constexpr (LITTLE_ENDIAN_HOST) {
        std::memcpy(p, m.data(), MATRIX_BYTES);
        return;
    }
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) put_double(p + 8 * (i - 1) + 88 * (j - 1), m(i, j));
}
void get_matrix(const unsigned char* p, Matrix11& m) {
    if constexpr (LITTLE_ENDIAN_HOST) {
        std::memcpy(m.data(), p, MATRIX_BYTES);
        return;
    }
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) m(i, j) = get_double(p + 8 * (i - 1) + 88 * (j - 1));
}

// Character fields are padded with blanks to their full length.
void put_text(unsigned char* p, std::string_view s, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) p[k] = static_cast<unsigned char>(k < s.size() ? s[k] : ' ');
}

}  // namespace

// Records collected before they are written: pieces of 64 (about 1 MB), up
// to 16 of them waiting for the background lane, so that the doubling need
// not wait for the disk while a few layers' records are on their way.
constexpr std::size_t PIECE_BYTES = 64 * RECORD_BYTES;
// One of the 16 is being filled, so at most 15 wait; a piece is 64 x 15552 = 995328 bytes, about
// 16 MB for the whole ring.
constexpr std::size_t PIECES = 16;

// A writer that goes without close() leaves the files of an earlier run.
Writer::~Writer() { abandon(); }

void Writer::open(const std::string& database_path, const std::string& log_path) {
    // A piece's memory is reserved when it is first filled and touched only
    // as records arrive: a small database costs no more than its records.
    pieces_.assign(PIECES, Piece{});
    // The ring is reset without the lock, so no piece of an earlier run may still be queued here;
    // NREC and extra are left to the caller.
    filling_ = writing_ = queued_ = 0;
    io_failure_ = nullptr;
    out_.create(database_path);
    log_.open(log_path);
}

void Writer::write_behind(BackgroundLane* lane) {
    // Pieces queued on the old lane are finished before the switch, so that two lanes do not write
    // at once.
    drain();
    lane_ = lane;
}

void Writer::write_piece(Piece& piece) {
    if (piece.bytes.empty()) return;
    out_.write_at(piece.at, piece.bytes.data(), piece.bytes.size());
    piece.bytes.clear();
}

// A task of the background lane: the oldest queued piece. After a failed
// write, or once the files are abandoned, it writes no more; a failure goes
// to the collecting thread.
void Writer::write_queued_piece() {
    // The lane must run these tasks one at a time: writing_ moves on at the end, and two at once
    // would take the same piece.
    std::unique_lock lock(io_mutex_);
    Piece& piece = pieces_[writing_];
    const bool skip = io_failure_ != nullptr || io_quit_;
    // The write runs unlocked so that collecting goes on; the piece is not touched meanwhile,
    // because filling_ cannot come round to it before queued_ drops.
    lock.unlock();
    std::exception_ptr failure;
    if (skip) {
        piece.bytes.clear();
    } else {
        try {
            write_piece(piece);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    lock.lock();
    if (failure) io_failure_ = failure;
    // Done after a failure or a skip too, since hand_off, drain and abandon wait on queued_ and
    // would otherwise not wake.
    writing_ = (writing_ + 1) % PIECES;
    --queued_;
    io_changed_.notify_all();
}

void Writer::rethrow_io_failure() {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(io_mutex_);
        // The failure is copied, not cleared, so later hand-offs to the lane and drains throw it
        // again until open resets it.
        failure = io_failure_;
    }
    if (failure) std::rethrow_exception(failure);
}

// The collected records go to the file: at once, or to the background
// lane, waiting only while every other piece is still queued.
void Writer::hand_off() {
    if (pieces_.empty()) return;
    if (lane_ == nullptr) {
        write_piece(pieces_[filling_]);
        return;
    }
    rethrow_io_failure();
    if (pieces_[filling_].bytes.empty()) return;
    {
        std::unique_lock lock(io_mutex_);
        // Fifteen queued pieces and the one being filled use up the ring; a further hand-off would
        // put filling_ on a piece not yet written.
        io_changed_.wait(lock, [&] { return queued_ < PIECES - 1; });
        // Counted before the task is posted, so that a drain right afterwards waits for it.
        ++queued_;
        filling_ = (filling_ + 1) % PIECES;
    }
    lane_->post([this] { write_queued_piece(); });
}

// Every record put so far is in the file (the stream's buffer aside).
void Writer::drain() {
    hand_off();
    {
        std::unique_lock lock(io_mutex_);
        io_changed_.wait(lock, [&] { return queued_ == 0; });
    }
    // Asked again after the wait, because the last pieces may have failed after the check in
    // hand_off.
    rethrow_io_failure();
}

void Writer::flush() {
    if (!out_.is_open()) return;
    drain();
    log_.flush();
}

void Writer::close() {
    complete();
    put_in_place();
}

void Writer::complete() {
    if (!out_.is_open()) return;
    // Comes before the three files are completed, so that a failed write throws here and close
    // does not reach put_in_place.
    drain();
    log_.complete();
    out_.complete();
    extra.complete();
}

void Writer::put_in_place() {
    log_.put_in_place();
    out_.put_in_place();
    extra.put_in_place();
}

void Writer::abandon() noexcept {
    {
        // Pieces still queued are dropped: the file goes with them.
        std::unique_lock lock(io_mutex_);
        io_quit_ = true;
        // The wait is needed even though nothing more is written: the queued tasks use this
        // writer, and the destructor comes through here before its members go.
        io_changed_.wait(lock, [&] { return queued_ == 0; });
        io_quit_ = false;
    }
    log_.abandon();
    out_.abandon();
    extra.abandon();
}

void Writer::collect(int rec, const unsigned char* bytes, std::size_t n) {
    // Records count from 1: record 3 starts at byte 2 x 15552 = 31104.
    const std::uint64_t at = static_cast<std::uint64_t>(rec - 1) * RECORD_BYTES;
    // A record that does not follow the collected ones starts a new piece.
    const Piece& last = pieces_[filling_];
    if (!last.bytes.empty() && at != last.at + last.bytes.size()) hand_off();
    // Taken anew because hand_off moves filling_ to the next piece when a lane is set.
    Piece& piece = pieces_[filling_];
    if (piece.bytes.empty()) {
        piece.at = at;
        piece.bytes.reserve(PIECE_BYTES);
    }
    // The bytes after a record's content carry no information; they are zero.
    piece.bytes.insert(piece.bytes.end(), bytes, bytes + n);
    // n must not exceed RECORD_BYTES; a term record of 3900 bytes gets 11652 zeros.
    piece.bytes.resize(piece.bytes.size() + (RECORD_BYTES - n));
    if (piece.bytes.size() == PIECE_BYTES) hand_off();
}

void Writer::put_record(const unsigned char* bytes, std::size_t n, std::string_view log_layout, bool advance) {
    collect(NREC, bytes, n);
    text::write(log_, log_layout, {NREC});
    // The log line carries the number the record was stored under, so NREC moves on last.
    if (advance) ++NREC;
}

void Writer::put_title(std::string_view title, std::string_view log_layout) {
    unsigned char b[TITLE_LENGTH];
    put_text(b, title, TITLE_LENGTH);
    put_record(b, sizeof b, log_layout, true);
}

void Writer::put_hapke(const HapkeRecord& r, std::string_view log_layout) {
    unsigned char b[32];
    put_double(b, r.HAPKE_B0);
    put_double(b + 8, r.HAPKE_B);
    put_double(b + 16, r.HAPKE_C);
    put_double(b + 24, r.HAPKE_H);
    put_record(b, sizeof b, log_layout, true);
}

void Writer::put_interval(const IntervalRecord& r, std::string_view log_layout) {
    RT_CHECK_GE(r.NLAY, 0, "interval record");
    RT_CHECK_LE(r.NLAY, MAX_SLOTS, "interval record");
    unsigned char b[offset::MAXCO + 4 * MAX_SLOTS + sizeof PRESSURE_TAG + 8 * MAX_SLOTS];
    put_double(b + offset::WAVLMIN, r.WAVLMIN);
    put_double(b + offset::WAVLMAX, r.WAVLMAX);
    put_double(b + offset::GR, r.GR);
    put_double(b + offset::F0, r.F0);
    put_int(b + offset::NLAY, r.NLAY);
    put_int(b + offset::MMAX, r.MMAX);
    for (int L = 1; L <= r.NLAY; ++L) put_int(b + offset::MAXCO + 4 * (L - 1), r.MAXCO(L));
    // The tag follows the last count with no gap: for 3 blocks it is at 40 + 12 = 52, the
    // pressures at 60, 68 and 76, and n ends at 84.
    std::size_t n = pressure_tag_offset(r.NLAY);
    if (r.HAS_PRESSURE) {
        std::memcpy(b + n, PRESSURE_TAG, sizeof PRESSURE_TAG);
        n += sizeof PRESSURE_TAG;
        for (int L = 1; L <= r.NLAY; ++L, n += 8) put_double(b + n, r.PRESSURE(L));
    }
    put_record(b, n, log_layout, true);
}

namespace {
constexpr std::string_view PEAK_TAG = "PEAK CUT";
}  // namespace

void Writer::put_phase(const PhaseTable& p, std::string_view log_layout, const PeakCut* cut) {
    unsigned char b[PHASE_BYTES] = {};
    for (int k = 1; k <= NANG; ++k) put_double(b + 8 * (k - 1), p(k));
    if (cut) {
        put_text(b + offset::PEAK_TAG, PEAK_TAG, PEAK_TAG.size());
        put_double(b + offset::PEAK_F, cut->F);
        put_double(b + offset::PEAK_W, cut->W);
        put_double(b + offset::PEAK_TAU, cut->TAU);
    }
    // Without a cut 8 x 271 = 2168 bytes are handed over and collect zeroes the rest, so
    // read_phase finds no tag; with one it is 2200.
    put_record(b, cut ? PHASE_BYTES : offset::PEAK_TAG, log_layout, true);
    term_in_block_ = 0;  // a block's term records follow its phase-function record
}

void Writer::put_term(const TermRecord& r, std::string_view log_layout, const ExtraTermRecord& x) {
    // Must come before put_term_record, which advances NREC: both files have to give the term the
    // same record number.
    extra.put_term(NREC, x);
    put_term_record(r, log_layout);
}

void Writer::put_term(const TermRecord& r, std::string_view log_layout) {
    extra.put_term(NREC, extra.zero_rows());
    put_term_record(r, log_layout);
}

constexpr std::string_view TERM_TAG = "TERM NO.";

void Writer::put_term_record(const TermRecord& r, std::string_view log_layout) {
    unsigned char b[NUMBERED_TERM_BYTES];
    put_double(b + offset::W, r.W);
    put_double(b + offset::TAU, r.TAU);
    put_matrix(b + offset::S, r.S);
    put_matrix(b + offset::T, r.T);
    put_matrix(b + offset::SS, r.SS);
    put_matrix(b + offset::TS, r.TS);
    put_text(b + offset::TERM_TAG, TERM_TAG, TERM_TAG.size());
    // Counted up first: the first term after put_phase gets 1, which leaves 0 to mean "no number"
    // in read_term.
    put_int(b + offset::TERM_NUMBER, ++term_in_block_);
    put_record(b, sizeof b, log_layout, true);
}

void Writer::put_end(std::string_view log_layout, const std::string* case_file) {
    namespace trailer = case_file_trailer;
    unsigned char b[trailer::END_RECORD_BYTES] = {};
    put_text(b, "end of run", 10);
    if (!case_file) {
        put_record(b, 10, log_layout, false);
        return;
    }
    put_text(b + trailer::TAG, trailer::TAG_TEXT, 16);
    put_u(b + trailer::LENGTH, case_file->size(), 8);
    put_record(b, sizeof b, log_layout, false);
    const auto* bytes = reinterpret_cast<const unsigned char*>(case_file->data());
    // Starts behind the end record, as NREC still points at it. A case file of 20000 bytes takes
    // two records, with 15552 and 4448 bytes of it; these records are not logged.
    for (std::size_t done = 0, rec = static_cast<std::size_t>(NREC) + 1; done < case_file->size(); ++rec) {
        const std::size_t n = std::min(RECORD_BYTES, case_file->size() - done);
        collect(static_cast<int>(rec), bytes + done, n);
        done += n;
    }
}

bool Reader::open(const std::string& path, int* error) {
    path_ = path;
    // Cleared first, so that a value left by an earlier call is not reported; if opening sets
    // none, ENOENT stands in.
    errno = 0;
    in_.open(path, std::ios::binary | std::ios::in);
    if (!in_.is_open()) {
        if (error) *error = errno != 0 ? errno : ENOENT;
        return false;
    }
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    file_bytes_ = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
    return true;
}

std::size_t Reader::bytes_of(int rec) const {
    if (rec < 1) return 0;
    const std::uintmax_t start = static_cast<std::uintmax_t>(rec - 1) * RECORD_BYTES;
    if (start >= file_bytes_) return 0;
    // For a file of 20000 bytes this gives 15552 for record 1 and 4448 for record 2; record 3
    // already returned 0 above.
    return static_cast<std::size_t>(std::min<std::uintmax_t>(file_bytes_ - start, RECORD_BYTES));
}

bool Reader::read_record(int rec, unsigned char* bytes, std::size_t n) {
    if (rec < 1) return false;
    // A short read leaves the stream failed, and the seek would then do nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(rec - 1) * static_cast<std::streamoff>(RECORD_BYTES));
    in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in_.gcount()) == n;
}

void Reader::require(int rec, unsigned char* bytes, std::size_t n) {
    if (!read_record(rec, bytes, n))
        throw InputError(path_, 0, "record " + std::to_string(rec) + " lies beyond the end of the file");
}

bool Reader::read_title(int rec, std::string& title) {
    unsigned char b[TITLE_LENGTH];
    const std::size_t n = std::min<std::size_t>(bytes_of(rec), sizeof b);
    if (n == 0 || !read_record(rec, b, n)) return false;
    title.assign(reinterpret_cast<const char*>(b), n);
    return true;
}

HapkeRecord Reader::read_hapke(int rec) {
    unsigned char b[32];
    require(rec, b, sizeof b);
    return {get_double(b), get_double(b + 8), get_double(b + 16), get_double(b + 24)};
}

IntervalRecord Reader::read_interval(int rec) {
    // Read in two steps: the place of the tag depends on NLAY, which has to be known and checked
    // before it is used as an offset.
    unsigned char head[offset::MAXCO];
    require(rec, head, sizeof head);
    IntervalRecord r;
    r.WAVLMIN = get_double(head + offset::WAVLMIN);
    r.WAVLMAX = get_double(head + offset::WAVLMAX);
    r.GR = get_double(head + offset::GR);
    r.F0 = get_double(head + offset::F0);
    r.NLAY = get_int(head + offset::NLAY);
    r.MMAX = get_int(head + offset::MMAX);
    if (r.NLAY < 1 || r.NLAY > MAX_BLOCKS)
        throw InputError(path_, 0, "interval record " + std::to_string(rec) + " gives " + std::to_string(r.NLAY) +
                                       " layer blocks; 1 to " + std::to_string(MAX_BLOCKS) + " are allowed");
    unsigned char b[offset::MAXCO + 4 * MAX_SLOTS + sizeof PRESSURE_TAG + 8 * MAX_SLOTS];
    const std::size_t tag = pressure_tag_offset(r.NLAY);
    const std::size_t end = tag + sizeof PRESSURE_TAG + 8 * static_cast<std::size_t>(r.NLAY);
    // The pressure bytes are required even where the case gives no pressures; a whole record holds
    // them as zeros.
    require(rec, b, end);
    r.HAS_PRESSURE = std::memcmp(b + tag, PRESSURE_TAG, sizeof PRESSURE_TAG) == 0;
    for (int L = 1; r.HAS_PRESSURE && L <= r.NLAY; ++L)
        r.PRESSURE(L) = get_double(b + tag + sizeof PRESSURE_TAG + 8 * (L - 1));
    for (int L = 1; L <= r.NLAY; ++L) {
        r.MAXCO(L) = get_int(b + offset::MAXCO + 4 * (L - 1));
        if (r.MAXCO(L) < 1 || r.MAXCO(L) > 256)
            throw InputError(path_, 0, "interval record " + std::to_string(rec) + " gives " +
                                           std::to_string(r.MAXCO(L)) + " Fourier terms for block " +
                                           std::to_string(L) + "; 1 to 256 are allowed");
    }
    return r;
}

void Reader::read_phase(int rec, PhaseTable& p, std::optional<PeakCut>* cut) {
    unsigned char b[PHASE_BYTES];
    // A caller that passes no cut needs the phase values alone, so a record that ends right after
    // them is still accepted.
    require(rec, b, cut ? PHASE_BYTES : offset::PEAK_TAG);
    for (int k = 1; k <= NANG; ++k) p(k) = get_double(b + 8 * (k - 1));
    if (!cut) return;
    cut->reset();
    if (std::string_view(reinterpret_cast<const char*>(b + offset::PEAK_TAG), PEAK_TAG.size()) == PEAK_TAG)
        *cut = PeakCut{get_double(b + offset::PEAK_F), get_double(b + offset::PEAK_W), get_double(b + offset::PEAK_TAU)};
}

void Reader::read_term(int rec, TermRecord& r) {
    unsigned char b[NUMBERED_TERM_BYTES];
    // A record cut short at the end of a damaged file may still hold its
    // matrices without the number.
    const bool numbered = read_record(rec, b, sizeof b);
    if (!numbered) require(rec, b, TERM_BYTES);
    r.W = get_double(b + offset::W);
    r.TAU = get_double(b + offset::TAU);
    get_matrix(b + offset::S, r.S);
    get_matrix(b + offset::T, r.T);
    get_matrix(b + offset::SS, r.SS);
    get_matrix(b + offset::TS, r.TS);
    // Zero unless the number was read and its tag matches, so the bytes of an untagged record are
    // not taken for a number.
    r.M = numbered && std::memcmp(b + offset::TERM_TAG, TERM_TAG.data(), TERM_TAG.size()) == 0
              ? get_int(b + offset::TERM_NUMBER)
              : 0;
}

std::optional<std::string> Reader::read_case_file(int end_rec) {
    namespace trailer = case_file_trailer;
    unsigned char b[trailer::END_RECORD_BYTES];
    if (bytes_of(end_rec) < sizeof b || !read_record(end_rec, b, sizeof b)) return std::nullopt;
    const std::string tag(reinterpret_cast<const char*>(b + trailer::TAG), 16);
    // The tag is compared with its padding, 9 characters and 7 blanks, as put_text stored it.
    if (tag != std::string(trailer::TAG_TEXT) + std::string(16 - trailer::TAG_TEXT.size(), ' ')) return std::nullopt;
    const std::uint64_t length = get_u(b + trailer::LENGTH, 8);
    // Records count from 1, so end_rec whole records precede the case file.
    const std::uintmax_t start = static_cast<std::uintmax_t>(end_rec) * RECORD_BYTES;
    // The length is compared with the bytes left, because start + length could wrap around for a
    // damaged value; the first test keeps the subtraction from going below zero.
    if (start > file_bytes_ || length > file_bytes_ - start)
        throw InputError(path_, 0, "the case file kept after the end record (record " + std::to_string(end_rec) +
                                       ") is cut short: the database is damaged; run layerbuild again");
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(start));
    in_.read(bytes.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(in_.gcount()) != length) throw InputError(path_, 0, "the kept case file cannot be read");
    return bytes;
}

}  // namespace rt::db
