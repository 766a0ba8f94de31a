/*
 * Turns a parsed layout and a list of values into text lines. In render_lines a Cursor hands out
 * the items: a data item converts the next value into a scratch string through put_field, and a
 * LineBuffer places that text at the current position. Literals, moves, scales and line ends act
 * on the same state without taking a value. render and write share this path and differ in the
 * sink, one collecting lines in memory, the other using the caller's.
 */
#include "text/layout_render.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "text/layout_control.hpp"
#include "text/layout_fields.hpp"

namespace rt::text::layout {
namespace {

// The line being built. Moves only change the position; the columns passed
// over become blanks when a character is written to their right.
class LineBuffer {
public:
    void put(std::string_view text) {
        if (text.empty()) return;
        // Blanks are added here and not in the moves, so a move with nothing written after it
        // leaves no trailing blanks.
        if (line_.size() < pos_) line_.resize(pos_, ' ');
        const std::size_t overlap = std::min(text.size(), line_.size() - pos_);
        // Writing after a move to the left replaces what stands there: with "abcdef" and position
        // 4, "XYZ" has an overlap of 2 and gives "abcdXYZ".
        line_.replace(pos_, overlap, text);
        pos_ += text.size();
    }
    void move_right(int n) { pos_ += static_cast<std::size_t>(n); }
    // Columns count from 1, positions from 0.
    void move_to(int column) { pos_ = static_cast<std::size_t>(column - 1); }
    void end(Sink& out) {
        out.put_line(line_);
        line_.clear();
        pos_ = 0;
    }

private:
    std::string line_;
    std::size_t pos_ = 0;
};

// A value of the wrong kind for its descriptor is a programming error.
[[noreturn]] void mismatch(const Layout& layout, std::size_t value_number, const char* what) {
    RT_FAIL("layout \"" + layout.source + "\", value " + std::to_string(value_number) + ": " + what);
}

struct FieldContext {
    const Layout& layout;
    std::size_t value_number;  // 1-based, for the message
};

double real_of(const FieldContext& at, const Value& value) {
    if (value.is_real()) return value.as_real();
    if (value.is_int()) return static_cast<double>(value.as_int());
    mismatch(at.layout, at.value_number, "F, E and G need a numeric value");
}

void put_field(std::string& field, const FieldContext& at, const Item& item, const Value& value, int scale) {
    field.clear();
    switch (item.kind) {
        case Kind::integer:
            if (!value.is_int()) mismatch(at.layout, at.value_number, "I needs an integer value");
            put_integer(field, value.as_int(), item.width);
            break;
        case Kind::fixed:
            put_fixed(field, real_of(at, value), item.width, item.decimals, scale);
            break;
        case Kind::exponent:
            put_exponent(field, real_of(at, value), item.width, item.decimals, scale);
            break;
        case Kind::general:
            put_general(field, real_of(at, value), item.width, item.decimals, scale);
            break;
        case Kind::characters:
            if (!value.is_text()) mismatch(at.layout, at.value_number, "A needs a character value");
            put_characters(field, value.as_text(), item.width);
            break;
        default:
            RT_FAIL("not a data descriptor");
    }
}

}  // namespace

void render_lines(const Layout& layout, std::span<const Value> values, Sink& out) {
    LineBuffer line;
    std::string field;
    Cursor cursor(layout);
    // Kept outside the loop, so a scale stays in force across line ends and reversion until
    // another scale item replaces it.
    int scale = 0;
    std::size_t next = 0;
    for (;;) {
        const Item* item = cursor.next();
        if (item == nullptr) {
            if (next == values.size()) break;
            // Reverting to items that take no value would never use up the rest and would emit
            // lines forever.
            if (!layout.reversion_has_data)
                mismatch(layout, next + 1, "values are left but no data descriptor takes them");
            line.end(out);
            cursor.revert();
            continue;
        }
        if (is_data(item->kind)) {
            // With the values used up, output stops at this descriptor, but what came before it
            // stays: one value through integer, literal, integer prints the field and the literal.
            if (next == values.size()) break;
            put_field(field, FieldContext{layout, next + 1}, *item, values[next], scale);
            ++next;
            line.put(field);
            continue;
        }
        switch (item->kind) {
            case Kind::literal: line.put(item->text); break;
            case Kind::scale: scale = item->width; break;
            case Kind::skip: line.move_right(item->width); break;
            case Kind::tab: line.move_to(item->width); break;
            case Kind::slash: line.end(out); break;
            default: break;
        }
    }
    // Both exits of the loop come here, so even a call without values emits a line.
    line.end(out);
}

}  // namespace rt::text::layout

namespace rt::text {

std::vector<std::string> render(std::string_view layout, std::span<const Value> values) {
    StringSink lines;
    layout::render_lines(layout::cached_layout(layout), values, lines);
    return std::move(lines.lines);
}

void write(Sink& out, std::string_view layout, std::span<const Value> values) {
    layout::render_lines(layout::cached_layout(layout), values, out);
}

}  // namespace rt::text
