#pragma once
// Writer of a PFUNCS group: the echo of the case in SINGLE.OUT. Every case
// variable is written with all its elements, in declaration order, in the
// syntax that the case file reader accepts, so that reading the echo back
// gives the same values, but for NULs in texts, which come back as blanks (a
// text of NULs alone, set by no case, is written as a null value and stays
// unset). The echo is text, and gives the same layer database. Runs of equal elements are written as r*value;
// reals carry the shortest digits that read back to the same double.
#include "layerbuild/case_variables.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

// The value as the echo gives it back: NULs as blanks.
inline std::string as_text(std::string s) {
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// A variable not echoed at its start value (the views) is left out while it
// keeps it, unless `every_variable`: a run's echo shows the views in every
// case once one case has set them, so that reading the echoes in turn, each
// group over the one before, gives back every case.
void write_group(text::Sink& out, const CaseVariables& v, bool every_variable = false);

}  // namespace rt::layerbuild
