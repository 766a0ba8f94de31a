#pragma once
// TAPE10X.DAT, the extra directions of the layer database: for every term
// record of TAPE10I.DAT, the rows of its four matrices for the directions
// outside the 11 quadrature cosines (the true solar cosines of the run, then
// the viewing directions of the case). TAPE10I.DAT keeps its records as
// they are; this file stands beside it, written by layerbuild in the same
// run, read by skyadd.
//
// Layout (little-endian, doubles 8 bytes, integers 4 bytes): the head, the
// 24 characters "skyrt extra directions 1", NSUN (integer) and the NSUN
// solar zenith angles in degrees that the run read from THETAS_LAYER.DAT
// (distinct values, in their order of first appearance); then one block per
// term record: NREC (integer, the record of TAPE10I.DAT it belongs to), NE
// (integer, 0 .. 48), the NE cosines, and the rows S, T, SS, TS, each NE
// rows of 11 + NE values (row e is direction 11 + e, its values the
// directions 1 .. 11 + NE), in that order. The matrices are symmetric, so a
// row is also the column of its direction.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/output_file.hpp"
#include "numerics/fixed_array.hpp"

namespace rt::db {

inline constexpr int MAX_VIEWS = 16;
inline constexpr int MAX_SUNS = 32;
inline constexpr int MAX_EXTRA = MAX_VIEWS + MAX_SUNS;
inline constexpr int MAX_DIRECTIONS = NMU + MAX_EXTRA;
inline constexpr char EXTRA_MAGIC[] = "skyrt extra directions 1";

// The rows of the extra directions of one term record: row e (1 .. NE) is
// the direction of cosine MU(e), over the 11 quadrature cosines and then
// the NE extra directions.
struct ExtraTermRecord {
    int NE = 0;
    Vec<double, MAX_EXTRA> MU{};
    Mat<double, MAX_EXTRA, MAX_DIRECTIONS> S{}, T{}, SS{}, TS{};
};

class ExtraWriter {
public:
    // Creates the file under its temporary name, with the run's solar zenith
    // angles (degrees) as its head; an OutputError when it cannot.
    void open(const std::string& path, const std::vector<double>& THETA_SUNS);
    bool is_open() const { return out_.is_open(); }
    // Puts the file in place (the earlier run's is replaced only now).
    void close();
    // The same in two steps (see OutputFile::complete).
    void complete() { out_.complete(); }
    void put_in_place() { out_.put_in_place(); }
    // Removes the temporary; an earlier run's file stays.
    void abandon() noexcept { out_.abandon(); }
    // The extra cosines of the records to come (the suns, then the case's
    // views).
    void set_cosines(const std::vector<double>& MU);
    const std::vector<double>& cosines() const { return cosines_; }
    // All-zero rows of the extra cosines (a layer that does not scatter).
    const ExtraTermRecord& zero_rows() const { return *zero_; }
    // The block of the term record NREC of TAPE10I.DAT.
    void put_term(int NREC, const ExtraTermRecord& r);

private:
    void write_buffer();
    OutputFile out_;
    std::vector<double> cosines_;
    std::unique_ptr<ExtraTermRecord> zero_ = std::make_unique<ExtraTermRecord>();
    std::vector<unsigned char> buffer_;
};

class ExtraReader {
public:
    // Opens the file and reads its head and the place of every block;
    // throws InputError for a file that is not one (naming it).
    bool open(const std::string& path);
    const std::vector<double>& solar_angles() const { return suns_; }
    // The block of term record NREC of TAPE10I.DAT; false when the file has
    // none.
    bool read_term(int NREC, ExtraTermRecord& r);

private:
    std::ifstream in_;
    std::string path_;
    std::vector<double> suns_;
    std::vector<std::int64_t> at_;  // offset of the block of record n at n, -1 for none
};

}  // namespace rt::db
