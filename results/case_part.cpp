/*
 * Packs the results of one case of a split run into a single byte string and unpacks it again.
 * Writer and reader walk the same fields in the same order, and the arrays carry no tags or
 * counts, so a change on one side needs the same change on the other. The recorder notes the
 * report's size before and after the case, then cuts out the bytes between once the report is
 * closed. Its calls must come in the order start, take, write.
 */
#include "results/case_part.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/check.hpp"
#include "base/stop.hpp"
#include "base/output_file.hpp"
#include "database/little_endian.hpp"

namespace rt::sky {

namespace {

// First bytes of every part; the digit is the format's version.
constexpr std::string_view MAGIC = "skyrt case part 4\n";
constexpr std::string_view TAIL = "end of case part\n";
constexpr std::size_t MAX_TITLE = 4096;

// The record's values at every level, in the order of the file.
using LevelValues = std::vector<double> CaseRecord::*;
// Writer and reader both loop over this table, so adding or moving an entry changes the file
// format and calls for a new digit in MAGIC; otherwise an older part would be read with values in
// the wrong members.
constexpr LevelValues LEVEL_VALUES[] = {&CaseRecord::THETA0, &CaseRecord::TAUC, &CaseRecord::WL,   &CaseRecord::TAUL,
                                        &CaseRecord::DFD,    &CaseRecord::FD,   &CaseRecord::FU,   &CaseRecord::FNET,
                                        &CaseRecord::TAUCSS, &CaseRecord::WSS,  &CaseRecord::TAUSS};
// And at every level, azimuth and direction.
constexpr LevelValues INTENSITIES[] = {&CaseRecord::UP, &CaseRecord::DN};

// Little-endian bytes in the encoding of the layer database, so that a part
// written on one machine reads on any other.
class Bytes {
public:
    void put_int(int v) { put(4, [&](unsigned char* p) { le::put_int(p, v); }); }
    void put_size(std::size_t n) { put(8, [&](unsigned char* p) { le::put_u(p, n, 8); }); }
    void put_double(double v) { put(8, [&](unsigned char* p) { le::put_double(p, v); }); }
    void put_text(std::string_view s) { out.append(s); }
    void put_sized_text(std::string_view s) {
        put_size(s.size());
        put_text(s);
    }
    // No count is written: the reader works out each length from the level and term counts at the
    // head of the part.
    void put_doubles(const std::vector<double>& v) {
        for (double x : v) put_double(x);
    }
    std::string out;

private:
    template <class Encode>
    void put(int bytes, Encode encode) {
        unsigned char b[8];
        encode(b);
        out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(bytes));
    }
};

// A cursor over the whole file held in memory. Bytes are taken only after need() has found them
// there, so pos_ never passes the end and the subtraction in left() cannot wrap around.
class ByteReader {
public:
    ByteReader(std::string data, std::string path) : data_(std::move(data)), path_(std::move(path)) {}
    int get_int() { return le::get_int(take(4)); }
    std::uint64_t get_size() { return le::get_u(take(8), 8); }
    bool get_flag() {
        const int v = get_int();
        if (v != 0 && v != 1) throw error("holds a flag of " + std::to_string(v) + ", not 0 or 1: the file is damaged");
        return v == 1;
    }
    double get_double() { return le::get_double(take(8)); }
    std::string get_text(std::size_t n) {
        need(n);
        std::string s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // A length-prefixed text of at most `limit` bytes.
    std::string get_sized_text(std::size_t limit) {
        const std::uint64_t n = get_size();
        // Compared while still 64 bits wide and before any copy, so a damaged length can neither
        // be cut down by the cast nor ask for a huge string.
        if (n > limit || n > left()) throw error("ends early or is damaged: the case part is incomplete (rerun the case)");
        return get_text(static_cast<std::size_t>(n));
    }
    std::vector<double> get_doubles(std::size_t n) {
        // Tested for the whole array before it is allocated, so a short file ends in the message
        // of need() and not in a large allocation.
        need(8 * n);
        std::vector<double> v(n);
        for (double& x : v) x = get_double();
        return v;
    }
    std::size_t left() const { return data_.size() - pos_; }
    InputError error(const std::string& what) const { return InputError(path_, 0, what); }

private:
    void need(std::size_t n) const {
        if (left() < n) throw error("ends early: the case part is incomplete (rerun the case)");
    }
    // The next n bytes.
    const unsigned char* take(std::size_t n) {
        need(n);
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        pos_ += n;
        return p;
    }
    std::string data_;
    std::string path_;
    std::size_t pos_ = 0;
};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw InputError(path, 0, "cannot be opened");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uintmax_t flushed_size(text::FileSink& report) { return report.size(); }

}  // namespace

// The arrays must have the lengths the reader assumes: levels() values for each level table,
// levels() * NAZ * NMU for UP and DN, levels() * NANG for PHASE, MMAX * NMU * NMU for TOP_MS and
// MMAX * NMU for TOP_SUN. A vector of another length would shift all that follows it.
void write_case_part(const std::string& path, const CasePart& p) {
    const CaseRecord& c = p.record;
    Bytes b;
    b.put_text(MAGIC);
    b.put_int(c.MMAX);
    b.put_int(c.levels());
    b.put_sized_text(c.title);
    for (double x : {c.WAVLMIN, c.WAVLMAX, c.GR, c.F0, c.SPHALB, c.GEOALB}) b.put_double(x);
    for (double x : {c.HAPKE_B0, c.HAPKE_B, c.HAPKE_C, c.HAPKE_H}) b.put_double(x);
    b.put_int(c.LAMBERT_GROUND ? 1 : 0);
    // PRESSURE holds one value per level or none; this flag tells the reader which.
    b.put_int(c.PRESSURE.empty() ? 0 : 1);
    for (LevelValues v : LEVEL_VALUES) b.put_doubles(c.*v);
    b.put_doubles(c.PRESSURE);
    for (LevelValues v : INTENSITIES) b.put_doubles(c.*v);
    b.put_doubles(c.PHASE);
    b.put_doubles(c.TOP_MS);
    b.put_doubles(c.TOP_SUN);
    b.put_sized_text(p.report);
    b.put_text(TAIL);

    write_whole_file(path, b.out);
}

CasePart read_case_part(const std::string& path) {
    ByteReader r(file_bytes(path), path);
    if (r.left() < MAGIC.size() || r.get_text(MAGIC.size()) != MAGIC)
        throw r.error("is not a case part of this version (a file written by skyadd --case-part)");
    CasePart p;
    CaseRecord& c = p.record;
    c.MMAX = r.get_int();
    const int levels = r.get_int();
    // These two counts set the size of the arrays below, so they are held to their ranges before
    // anything is sized by them.
    if (levels < 1 || levels > MAX_BLOCKS || c.MMAX < 1 || c.MMAX > MAX_TERMS)
        throw r.error("holds " + std::to_string(levels) + " levels and " + std::to_string(c.MMAX) +
                      " Fourier terms, which no case has");
    c.title = r.get_sized_text(MAX_TITLE);
    for (double* x : {&c.WAVLMIN, &c.WAVLMAX, &c.GR, &c.F0, &c.SPHALB, &c.GEOALB}) *x = r.get_double();
    for (double* x : {&c.HAPKE_B0, &c.HAPKE_B, &c.HAPKE_C, &c.HAPKE_H}) *x = r.get_double();
    c.LAMBERT_GROUND = r.get_flag();
    const bool pressures = r.get_flag();
    const std::size_t n = static_cast<std::size_t>(levels);
    for (LevelValues v : LEVEL_VALUES) c.*v = r.get_doubles(n);
    c.PRESSURE = r.get_doubles(pressures ? n : 0);
    for (LevelValues v : INTENSITIES) c.*v = r.get_doubles(n * NAZ * NMU);
    c.PHASE = r.get_doubles(n * NANG);
    c.TOP_MS = r.get_doubles(static_cast<std::size_t>(c.MMAX) * NMU * NMU);
    c.TOP_SUN = r.get_doubles(static_cast<std::size_t>(c.MMAX) * NMU);
    // The report has no fixed limit; only the bytes left in the file bound it.
    p.report = r.get_sized_text(r.left());
    // Exactly the tail must remain, so extra bytes after it are refused as well as missing ones.
    if (r.left() != TAIL.size() || r.get_text(TAIL.size()) != TAIL)
        throw r.error("does not end as a case part does: the file is damaged (rerun the case)");
    return p;
}

void CasePartRecorder::start(text::FileSink& report) { section_begin_ = flushed_size(report); }

void CasePartRecorder::take(text::FileSink& report) {
    if (taken_)
        throw InputError("TAPE10I.DAT", 0,
                         "holds more than one case; a case part (--case-part) is the result of one case alone");
    taken_ = true;
    section_end_ = flushed_size(report);
}

void CasePartRecorder::write(const std::string& report_path, const std::string& part_path,
                             const CaseRecord& record) const {
    if (!taken_)
        throw InputError("TAPE10I.DAT", 0, "holds no case; a case part (--case-part) needs one");
    const std::string report = file_bytes(report_path);
    // substr needs begin <= end <= size: sizes noted at 1200 and 5200 give 4000 bytes from offset
    // 1200, while an end before the begin would wrap to a huge count and copy the rest of the
    // report.
    RT_CHECK_LE(section_begin_, section_end_, "case part: the report section");
    RT_CHECK_LE(section_end_, report.size(), "case part: the report section lies within the report");
    write_case_part(part_path, {record, report.substr(section_begin_, section_end_ - section_begin_)});
}

}  // namespace rt::sky
