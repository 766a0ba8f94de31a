#pragma once
// Input side of the layout engine: fixed-column fields read through a
// layout into the targets, line by line from a reader.
#include <span>

#include "text/layout_parse.hpp"
#include "text/text_layout.hpp"

namespace rt::text::layout {

// Reads as many lines as the layout consumes; false, having read nothing,
// when the file is already at its end.
bool read_fields(LineReader& in, const Layout& layout, std::span<const Target> targets);

}  // namespace rt::text::layout
