#pragma once
// Output side of the layout engine: format control over the values of a
// write, line by line into a sink.
#include <span>

#include "text/layout_parse.hpp"
#include "text/text_layout.hpp"

namespace rt::text::layout {

// Renders the values through the layout and hands each finished line to the sink.
void render_lines(const Layout& layout, std::span<const Value> values, Sink& out);

}  // namespace rt::text::layout
