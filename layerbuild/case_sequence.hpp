#pragma once
// The cases of a case file, read all at once: each group resolved against
// the ones before it exactly as the run carries the variables from case to
// case, so that every case can be checked, or run, on its own.
#include <string>
#include <vector>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_variables.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

struct CaseInput {
    CaseVariables vars;  // the variables at the start of the case
    long line = 0;       // line of the case file where its group starts
};

// What the run changes in the variables after a case, before the next group
// is read: NCOEFS limited to 256 (the case that set more reports it) and
// ABSCOEF back to 0, the one variable that does not carry over.
void carry_over(CaseVariables& v);

// Every group from the reader's position to the end of the file, starting
// from `start` (the start values for a whole run). A fault of the file is
// the reader's InputError, raised before any case is returned.
std::vector<CaseInput> read_cases(CaseFileReader& reader, const CaseVariables& start);

// Every case of the case file at `path` (called `name` in messages), from
// the start values of a run. A file that cannot be opened is reported on the
// console and stops as the run does (see open_case_file).
std::vector<CaseInput> read_case_file(const std::string& path, const std::string& name, text::Sink& console);

}  // namespace rt::layerbuild
