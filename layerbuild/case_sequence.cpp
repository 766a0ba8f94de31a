#include "layerbuild/case_sequence.hpp"

namespace rt::layerbuild {

void carry_over(CaseVariables& v) {
    if (v.NCOEFS > MAX_NCOEFS) v.NCOEFS = MAX_NCOEFS;
    v.ABSCOEF.fill(0);
}

std::vector<CaseInput> read_cases(CaseFileReader& reader, const CaseVariables& start) {
    std::vector<CaseInput> cases;
    CaseVariables v = start;
    while (reader.read_group(v)) {
        cases.push_back({v, reader.group_line()});
        carry_over(v);
    }
    return cases;
}

}  // namespace rt::layerbuild
