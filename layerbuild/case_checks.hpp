#pragma once
// Checks of a case that need only its variables and the small files it names
// (phase-function tables, the size-distribution file). The run makes them for
// every case before it opens any output, so that bad input anywhere in the
// case file leaves the files of an earlier run as they were.
//
// Refused: a number that is not finite; NCOEFS < 1; a TITLE that reads as the
// end record; F0 <= 0; a ground albedo GR outside [0, 1]; a negative WAVL, or
// one whose wave number 2 pi / WAVL is not finite; and in the slots above the
// first slot marked as the ground: albedos WP, WMIE, WTAB, WAGG outside
// [0, 1], a negative imaginary refractive index AMU2, negative optical depths
// TAUMIE, TAUTAB, TAUAGG, TAUABS and a negative particle column NMIE. The
// documented flags keep their meaning: TAURAY < 0 counts as 0, a negative
// SPABND or TAUHG marks the ground. Each fault stops the run with a message
// naming the variable and the layer.
#include <set>
#include <string>

#include "layerbuild/case_variables.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

class CaseChecker {
public:
    // `console` receives the documented lines of a file that cannot be read.
    explicit CaseChecker(text::Sink& console) : console_(console) {}

    void check(const CaseVariables& v);

private:
    void check_files(const CaseVariables& v, int L);

    text::Sink& console_;
    std::set<std::string> files_read_;  // each file is read once per run
};

}  // namespace rt::layerbuild
