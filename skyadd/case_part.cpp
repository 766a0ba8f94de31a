/*
 * Turns the results of one case into a flat string of bytes and back, and gathers them while a run
 * is going on. The recorder's start, take and write are called in that order: the first two
 * measure the report's size on either side of the case, and write cuts that stretch out of the
 * report and hands the part to write_case_part. The format has no field tags, so write_case_part
 * and read_case_part must go through the same fields in the same order; changing one means
 * changing the other.
 */
#include "skyadd/case_part.hpp"

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "shared/layer_database.hpp"
#include "shared/stop.hpp"
#include "skyadd/band_report.hpp"

namespace rt::sky {

namespace {

// First bytes of every part; the digit is the format's version.
constexpr std::string_view MAGIC = "skyrt case part 1\n";
// Follows the report as the last bytes of a part; the reader wants nothing before or after it that
// it has not accounted for.
constexpr std::string_view TAIL = "end of case part\n";

// Little-endian bytes, like the layer database, so that a part written on
// one machine reads on any other.
class Bytes {
public:
    // A negative value travels as its two's complement: -1 becomes four bytes of 255, and get_int
    // turns them back into -1.
    void put_int(int v) { put_u(static_cast<std::uint32_t>(v), 4); }
    void put_size(std::size_t n) { put_u(n, 8); }
    // The bit pattern is stored, not a decimal rendering, so the value read back is the same to
    // the last bit, signed zero included.
    void put_double(double v) { put_u(std::bit_cast<std::uint64_t>(v), 8); }
    void put_text(std::string_view s) { out.append(s); }
    // The azimuth J runs fastest; get_table repeats these loops, and swapping them in one place
    // alone would silently transpose the table.
    void put_table(const AzimuthTable& t) {
        for (int k = 1; k <= NMU; ++k)
            for (int J = 1; J <= NAZ; ++J) put_double(t(J, k));
    }
    std::string out;

private:
    // Shifting the value instead of copying memory makes the order independent of the host: 258 in
    // four bytes is 2, 1, 0, 0.
    void put_u(std::uint64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
    }
};

// Holds a whole file in memory and moves forward through it. Each read passes need before it
// touches the data, so a short file ends in an InputError that names it.
class ByteReader {
public:
    ByteReader(std::string data, std::string path) : data_(std::move(data)), path_(std::move(path)) {}
    int get_int() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(get_u(4))); }
    std::uint64_t get_size() { return get_u(8); }
    double get_double() { return std::bit_cast<double>(get_u(8)); }
    std::string get_text(std::size_t n) {
        need(n);
        std::string s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    void get_table(AzimuthTable& t) {
        for (int k = 1; k <= NMU; ++k)
            for (int J = 1; J <= NAZ; ++J) t(J, k) = get_double();
    }
    // Cannot wrap below zero, because pos_ advances only after need has found enough bytes.
    std::size_t left() const { return data_.size() - pos_; }
    InputError error(const std::string& what) const { return InputError(path_, 0, what); }

private:
    // Compares with what is left instead of adding n to pos_, a sum that a huge n could overflow.
    void need(std::size_t n) const {
        if (left() < n) throw error("ends early: the case part is incomplete (rerun the case)");
    }
    std::uint64_t get_u(int bytes) {
        need(static_cast<std::size_t>(bytes));
        std::uint64_t v = 0;
        // The step through unsigned char matters: where char is signed, a byte of 128 or more
        // would be sign-extended and set all the higher bits of v.
        for (int k = 0; k < bytes; ++k)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[pos_ + k])) << (8 * k);
        pos_ += static_cast<std::size_t>(bytes);
        return v;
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

// Text still in the sink's buffer would not count in the file's size, hence the flush first. The
// result serves as a byte offset into the report.
std::uintmax_t flushed_size(text::FileSink& report) {
    report.flush();
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(report.path(), ec);
    if (ec) throw InputError(report.path(), 0, "its size cannot be read: " + ec.message());
    return n;
}

}  // namespace

void write_case_part(const std::string& path, const CasePart& p) {
    Bytes b;
    b.put_text(MAGIC);
    b.put_int(p.NLAY);
    b.put_int(p.NLEV);
    b.put_int(p.MMAX);
    for (double x : {p.WAVLMIN, p.WAVLMAX, p.GR, p.F0, p.sums.SPHSUM, p.sums.GEOSUM, p.sums.F0SUM}) b.put_double(x);
    b.put_text(p.TITLE);
    // The reader takes exactly TITLE_LENGTH bytes, so a shorter title is filled up with spaces.
    // The min keeps the unsigned subtraction from wrapping.
    b.put_text(std::string(db::TITLE_LENGTH - std::min<std::size_t>(p.TITLE.size(), db::TITLE_LENGTH), ' '));
    for (int I = 1; I <= p.NLEV + 1; ++I) b.put_double(p.TAUC(I));
    const BandSums& s = p.sums;
    for (int I = 1; I <= p.NLEV; ++I) {
        for (double x : {s.DFD(I), s.FD(I), s.FU(I), s.FNET(I), s.WSUM(I), s.TAUSUM(I)}) b.put_double(x);
        b.put_table(s.UPINT(I));
        b.put_table(s.DNINT(I));
    }
    // The report has no fixed length, so its size goes ahead of it.
    b.put_size(p.report.size());
    b.put_text(p.report);
    b.put_text(TAIL);

    // Lies in the same folder as the target, so the rename stays within one directory.
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(b.out.data(), static_cast<std::streamsize>(b.out.size()));
        // Closing writes out what is still buffered, so a full disk may show only now; the stream
        // is tested after it and before the rename.
        out.close();
        if (!out) throw InputError(temporary, 0, "cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) throw InputError(path, 0, "cannot be put in place: " + ec.message());
}

// Fills p as it goes: after an exception p may hold a mixture of new and old values and must not
// be used.
void read_case_part(const std::string& path, CasePart& p) {
    ByteReader r(file_bytes(path), path);
    // The length is tested first so that a very short file is reported as a foreign file, not as
    // an incomplete part.
    if (r.left() < MAGIC.size() || r.get_text(MAGIC.size()) != MAGIC)
        throw r.error("is not a case part of this version (a file written by skyadd --case-part)");
    p.NLAY = r.get_int();
    p.NLEV = r.get_int();
    p.MMAX = r.get_int();
    // Must come before the loops below, which use NLEV as the bound of their indices.
    if (p.NLEV < 1 || p.NLEV > MAX_BLOCKS || p.NLAY != p.NLEV || p.MMAX < 1 || p.MMAX > MAX_TERMS)
        throw r.error("holds " + std::to_string(p.NLEV) + " levels and " + std::to_string(p.MMAX) +
                      " Fourier terms, which no case has");
    for (double* x : {&p.WAVLMIN, &p.WAVLMAX, &p.GR, &p.F0, &p.sums.SPHSUM, &p.sums.GEOSUM, &p.sums.F0SUM})
        *x = r.get_double();
    p.TITLE = r.get_text(db::TITLE_LENGTH);
    // The caller may reuse p; without this, depths of an earlier, deeper case would remain beyond
    // level NLEV + 1.
    p.TAUC.fill(0.0);
    for (int I = 1; I <= p.NLEV + 1; ++I) p.TAUC(I) = r.get_double();
    BandSums& s = p.sums;
    reset_band(s);  // levels below the case's own hold nothing
    for (int I = 1; I <= p.NLEV; ++I) {
        for (double* x : {&s.DFD(I), &s.FD(I), &s.FU(I), &s.FNET(I), &s.WSUM(I), &s.TAUSUM(I)}) *x = r.get_double();
        r.get_table(s.UPINT(I));
        r.get_table(s.DNINT(I));
    }
    // Compared while still 64 bits wide, before the cast to size_t could shorten it.
    const std::uint64_t length = r.get_size();
    if (length > r.left()) throw r.error("ends early: the case part is incomplete (rerun the case)");
    p.report = r.get_text(static_cast<std::size_t>(length));
    // Asks for equality, so surplus bytes are refused as well as missing ones.
    if (r.left() != TAIL.size() || r.get_text(TAIL.size()) != TAIL)
        throw r.error("does not end as a case part does: the file is damaged (rerun the case)");
}

void CasePartRecorder::start(text::FileSink& report) { section_begin_ = flushed_size(report); }

void CasePartRecorder::take(text::FileSink& report, const CaseData& cs, const LoaderState& ld,
                            const BandSums& band) {
    // Tested before anything is stored, so the first case's numbers and offsets stay as they were.
    if (taken_)
        throw InputError("TAPE10I.DAT", 0,
                         "holds more than one case; a case part (--case-part) is the result of one case alone");
    taken_ = true;
    section_end_ = flushed_size(report);
    part_.WAVLMIN = cs.WAVLMIN;
    part_.WAVLMAX = cs.WAVLMAX;
    part_.GR = cs.GR;
    part_.F0 = cs.F0;
    part_.NLAY = cs.NLAY;
    part_.NLEV = cs.NLEV;
    part_.MMAX = cs.MMAX;
    part_.TITLE = ld.TITLE;
    part_.TAUC = cs.TAUC;
    part_.sums = band;
}

// The report is read back from disk in binary, so the offsets measured earlier still count bytes.
// With a section from 1200 to 5000, substr takes 3800 bytes from position 1200.
void CasePartRecorder::write(const std::string& report_path, const std::string& part_path) {
    if (!taken_) throw InputError("TAPE10I.DAT", 0, "holds no case; a case part (--case-part) needs one");
    const std::string report = file_bytes(report_path);
    // Guards the subtraction and substr below, for example when the report file is shorter than it
    // was when measured.
    if (section_end_ > report.size() || section_begin_ > section_end_)
        throw std::logic_error("case part: the report section " + std::to_string(section_begin_) + " to " +
                               std::to_string(section_end_) + " lies outside the report of " +
                               std::to_string(report.size()) + " bytes");
    part_.report = report.substr(section_begin_, section_end_ - section_begin_);
    write_case_part(part_path, part_);
}

}  // namespace rt::sky
