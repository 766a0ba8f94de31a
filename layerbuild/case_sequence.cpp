/*
 * Reads a case file into one full variable state per group, letting a single block run through all
 * groups so that each changes only what it assigns.
 */
#include "layerbuild/case_sequence.hpp"

#include <fstream>

#include "layerbuild/case_variable_table.hpp"
#include "layerbuild/run_files.hpp"

namespace rt::layerbuild {

void carry_over(CaseVariables& v) {
    limit_fourier_terms(v);
    v.ABSCOEF.fill(0);
}

std::vector<CaseInput> read_cases(CaseFileReader& reader, const CaseVariables& start) {
    std::vector<CaseInput> cases;
    CaseVariables v = start;
    while (reader.read_group(v)) {
        // The copy is taken before carry_over, so the case keeps the NCOEFS and ABSCOEF its own
        // group gave.
        cases.push_back({v, reader.group_line()});
        carry_over(v);
    }
    return cases;
}

std::vector<CaseInput> read_case_file(const std::string& path, const std::string& name, text::Sink& console) {
    std::ifstream in;
    open_case_file(in, path, console);
    CaseVariables start;
    set_start_values(start);
    CaseFileReader reader(in, name);
    return read_cases(reader, start);
}

}  // namespace rt::layerbuild
