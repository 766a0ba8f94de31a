#pragma once
// Where the adding routines write: the main report INTENSI.OUT and the
// console. Tests pass string sinks.
#include "text/text_layout.hpp"

namespace rt::sky {

struct ReportSinks {
    text::Sink& out;      // INTENSI.OUT
    text::Sink& console;  // standard output
};

}  // namespace rt::sky
