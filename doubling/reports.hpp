#pragma once
// Where the doubling engine reports: the run report SINGLE.OUT and the console.
#include "text/text_layout.hpp"

namespace rt::doubling {

struct Reports {
    text::Sink& single_out;
    text::Sink& console;
};

}  // namespace rt::doubling
