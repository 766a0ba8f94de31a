#pragma once
// The results of one case of a split run, as the merge needs them to rebuild
// the serial run's reports and results file exactly: the case's record (the
// one the serial run collects for INTENSI.nc, from which it also adds the
// case to its band) and the case's own section of INTENSI.OUT.
//
// The file is binary and little-endian, like the layer database, with every
// double as its 64 bits, so that every value reads back exactly.
#include <cstdint>
#include <string>

#include "text/text_layout.hpp"
#include "results/run_results.hpp"

namespace rt::sky {

struct CasePart {
    CaseRecord record;
    // The case's section of INTENSI.OUT, line ends included, as written.
    std::string report;
};

// Writes the part to `path` through a temporary file renamed into place, so
// that a part that exists is complete.
void write_case_part(const std::string& path, const CasePart& part);

// Reads a part; a file that is not a complete part of this format is an
// InputError naming it.
CasePart read_case_part(const std::string& path);

// Collects the part during a run of a one-case database (skyadd
// --case-part): where the case's section of the report begins and ends.
class CasePartRecorder {
public:
    // After the head of the report.
    void start(text::FileSink& report);
    // After the case has been added. A second case is refused: the merge
    // takes one case per part.
    void take(text::FileSink& report);
    // After the report has been closed: cuts the case's section out of it
    // and writes the part with the case's record.
    // `record` is the case's.
    void write(const std::string& report_path, const std::string& part_path, const CaseRecord& record) const;

private:
    std::uintmax_t section_begin_ = 0, section_end_ = 0;
    bool taken_ = false;
};

}  // namespace rt::sky
