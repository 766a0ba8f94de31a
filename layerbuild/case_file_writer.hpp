#pragma once
// Writer of a PFUNCS group: the echo of the case in SINGLE.OUT. Every case
// variable is written with all its elements, in declaration order, in the
// syntax that the case file reader accepts, so that reading the echo back
// gives the same values. Runs of equal elements are written as r*value;
// reals carry the shortest digits that read back to the same double.
#include "layerbuild/case_variables.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

void write_group(text::Sink& out, const CaseVariables& v);

}  // namespace rt::layerbuild
