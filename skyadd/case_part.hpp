#pragma once
// The results of one case of a split run, as the merge needs them to rebuild
// the serial run's reports exactly.
//
// A band's sums are built case by case: the first case of a band assigns the
// albedo sums, the fluxes and intensities start from 0 and every case adds
// its own. The band sums of a run that holds one case alone are therefore
// that case's contributions, bit for bit (0 + x = x), and adding them in
// the run's order repeats the serial run's additions. With them the part
// keeps what the band report takes from the last case of a band (levels,
// Fourier terms, optical depths) and the case's own section of INTENSI.OUT.
//
// The file is binary, in the machine's own byte order, so that every double
// reads back exactly; a byte-order probe refuses a file from a machine of
// another kind.
#include <cstdint>
#include <string>

#include "skyadd/loader.hpp"
#include "skyadd/sky_state.hpp"
#include "shared/text_layout.hpp"

namespace rt::sky {

struct CasePart {
    double WAVLMIN = 0, WAVLMAX = 0, GR = 0, F0 = 0;
    int NLAY = 0, NLEV = 0, MMAX = 0;
    std::string TITLE;  // the title record, 132 characters
    LevelVec TAUC{};    // optical depth from the top to levels 1 .. NLEV + 1
    // The band sums of the case alone: SPHSUM, GEOSUM, F0SUM, and the fluxes,
    // albedo and depth sums and intensities of levels 1 .. NLEV.
    BandSums sums{};
    // The case's section of INTENSI.OUT, line ends included, as written.
    std::string report;
};

// Writes the part to `path` through a temporary file renamed into place, so
// that a part that exists is complete.
void write_case_part(const std::string& path, const CasePart& part);

// Reads a part into `part` (large: kept by the caller, filled in place); a
// file that is not a complete part of this format is an InputError naming it.
void read_case_part(const std::string& path, CasePart& part);

// Collects the part during a run of a one-case database (skyadd
// --case-part): the report's size before and after the case, and the band
// sums once the case has been added, before a band report clears them.
class CasePartRecorder {
public:
    // After the head of the report.
    void start(text::FileSink& report);
    // After the case has been added to its band. A second case is refused:
    // the merge takes one case per part.
    void take(text::FileSink& report, const CaseData& cs, const LoaderState& ld, const BandSums& band);
    // After the report has been closed: cuts the case's section out of it
    // and writes the part.
    void write(const std::string& report_path, const std::string& part_path);

private:
    std::uintmax_t section_begin_ = 0, section_end_ = 0;
    bool taken_ = false;
    CasePart part_;
};

}  // namespace rt::sky
