/*
 * Writes and reads the cosines and matrix rows of the directions beyond the quadrature ones, as
 * little-endian bytes laid out by hand. The writer gathers the head, and later one block per term,
 * in buffer_ and passes it to the output file; set_cosines decides how many zero rows a term
 * without its own rows gets. The reader's open checks the head and notes in at_ where the blocks
 * start, so it has to succeed before read_term can seek to one.
 */
#include "database/extra_directions_file.hpp"

#include <bit>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/stop.hpp"

namespace rt::db {

namespace {

// Lowest byte first whatever the host's byte order: 0x0102 with n = 4 gives 02 01 00 00.
void put_bytes(std::vector<unsigned char>& b, std::uint64_t v, int n) {
    for (int k = 0; k < n; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}
void put_int(std::vector<unsigned char>& b, int v) { put_bytes(b, static_cast<std::uint32_t>(v), 4); }
void put_double(std::vector<unsigned char>& b, double v) { put_bytes(b, std::bit_cast<std::uint64_t>(v), 8); }

std::uint64_t get_bytes(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    // The widening comes before the shift: an unsigned char would promote to int, too narrow for
    // shifts of 32 and more.
    for (int k = 0; k < n; ++k) v |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return v;
}

constexpr std::size_t MAGIC_LENGTH = sizeof EXTRA_MAGIC - 1;

void put_rows(std::vector<unsigned char>& b, const Mat<double, MAX_EXTRA, MAX_DIRECTIONS>& m, int NE) {
    for (int e = 1; e <= NE; ++e)
        for (int d = 1; d <= NMU + NE; ++d) put_double(b, m(e, d));
}

}  // namespace

void ExtraWriter::open(const std::string& path, const std::vector<double>& THETA_SUNS) {
    out_.create(path);
    buffer_.clear();
    for (std::size_t k = 0; k < MAGIC_LENGTH; ++k) buffer_.push_back(static_cast<unsigned char>(EXTRA_MAGIC[k]));
    put_int(buffer_, static_cast<int>(THETA_SUNS.size()));
    for (double t : THETA_SUNS) put_double(buffer_, t);
    write_buffer();
}

void ExtraWriter::write_buffer() {
    out_.write(std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
}

void ExtraWriter::set_cosines(const std::vector<double>& MU) {
    // Checked before anything changes, since the cosines have to fit the fixed MAX_EXTRA rows of a
    // record.
    if (static_cast<int>(MU.size()) > MAX_EXTRA)
        throw std::logic_error(std::to_string(MU.size()) + " extra directions, at most " + std::to_string(MAX_EXTRA));
    cosines_ = MU;
    *zero_ = ExtraTermRecord{};
    zero_->NE = static_cast<int>(MU.size());
    for (int e = 1; e <= zero_->NE; ++e) zero_->MU(e) = MU[static_cast<std::size_t>(e - 1)];
}

void ExtraWriter::close() {
    complete();
    put_in_place();
}

void ExtraWriter::put_term(int NREC, const ExtraTermRecord& r) {
    // The database writer calls this for its terms whether or not this file was opened; without a
    // file they are dropped here.
    if (!out_.is_open()) return;
    buffer_.clear();
    put_int(buffer_, NREC);
    put_int(buffer_, r.NE);
    for (int e = 1; e <= r.NE; ++e) put_double(buffer_, r.MU(e));
    put_rows(buffer_, r.S, r.NE);
    put_rows(buffer_, r.T, r.NE);
    put_rows(buffer_, r.SS, r.NE);
    put_rows(buffer_, r.TS, r.NE);
    write_buffer();
}

bool ExtraReader::open(const std::string& path) {
    path_ = path;
    in_.open(path, std::ios::binary);
    if (!in_) return false;
    auto bad = [&](const std::string& what) { return InputError(path_, 0, what); };
    auto read = [&](unsigned char* p, std::size_t n) {
        in_.read(reinterpret_cast<char*>(p), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in_.gcount()) == n;
    };
    unsigned char head[MAGIC_LENGTH + 4];
    if (!read(head, sizeof head) || std::memcmp(head, EXTRA_MAGIC, MAGIC_LENGTH) != 0)
        throw bad("not a file of extra directions (its head is not \"" + std::string(EXTRA_MAGIC) + "\")");
    // The cast to 32 signed bits brings back a negative count, which the range test then refuses.
    const int NSUN = static_cast<std::int32_t>(get_bytes(head + MAGIC_LENGTH, 4));
    if (NSUN < 0 || NSUN > MAX_SUNS) throw bad("number of solar angles " + std::to_string(NSUN) + " outside 0 .. 32");
    suns_.clear();
    for (int k = 0; k < NSUN; ++k) {
        unsigned char v[8];
        if (!read(v, 8)) throw bad("ends within its solar angles");
        suns_.push_back(std::bit_cast<double>(get_bytes(v, 8)));
    }
    // The place of every block: its head, then a seek over its values.
    const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    at_.clear();
    while (true) {
        const std::int64_t start = in_.tellg();
        unsigned char h[8];
        in_.read(reinterpret_cast<char*>(h), 8);
        if (in_.gcount() == 0) break;
        if (in_.gcount() != 8) throw bad("ends within the head of a block");
        const int NREC = static_cast<std::int32_t>(get_bytes(h, 4));
        const int NE = static_cast<std::int32_t>(get_bytes(h + 4, 4));
        if (NREC < 1 || NE < 0 || NE > MAX_EXTRA)
            throw bad("block of record " + std::to_string(NREC) + " with " + std::to_string(NE) + " directions");
        // With NE = 2 there are 8 bytes of head, 2 cosines and 4 x 2 x 13 matrix values: 8 + 8 x
        // 106 = 856 bytes.
        const std::int64_t end = start + 8 + 8 * (NE + 4LL * NE * (NMU + NE));
        // Tested against the size because a seek past the end of a file need not fail.
        if (end > size) throw bad("ends within the block of record " + std::to_string(NREC));
        in_.seekg(end);
        // Records may come in any order and with gaps, whose entries stay -1; a second block of
        // the same record replaces the place of the first.
        if (static_cast<std::size_t>(NREC) >= at_.size()) at_.resize(static_cast<std::size_t>(NREC) + 1, -1);
        at_[static_cast<std::size_t>(NREC)] = start;
        in_.peek();
        if (in_.eof()) break;
    }
    // Drops the end-of-file and failure states left by the scan, so that later reads work.
    in_.clear();
    return true;
}

bool ExtraReader::read_term(int NREC, ExtraTermRecord& r) {
    if (NREC < 1 || static_cast<std::size_t>(NREC) >= at_.size() || at_[static_cast<std::size_t>(NREC)] < 0)
        return false;
    in_.clear();
    // Four bytes in, past NREC, to NE, whose range open() has already checked.
    in_.seekg(at_[static_cast<std::size_t>(NREC)] + 4);
    auto value = [&]() {
        unsigned char v[8];
        in_.read(reinterpret_cast<char*>(v), 8);
        return std::bit_cast<double>(get_bytes(v, 8));
    };
    unsigned char n[4];
    in_.read(reinterpret_cast<char*>(n), 4);
    r.NE = static_cast<std::int32_t>(get_bytes(n, 4));
    for (int e = 1; e <= r.NE; ++e) r.MU(e) = value();
    for (auto* m : {&r.S, &r.T, &r.SS, &r.TS})
        for (int e = 1; e <= r.NE; ++e)
            for (int d = 1; d <= NMU + r.NE; ++d) (*m)(e, d) = value();
    // One test is enough for the block, as a stream that failed once stays failed through the
    // reads that follow.
    if (!in_) throw InputError(path_, 0, "cannot read the block of record " + std::to_string(NREC));
    return true;
}

}  // namespace rt::db
