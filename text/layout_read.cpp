/*
 * Fills a list of targets from input lines as a parsed layout directs. The read loop asks the
 * Cursor for one descriptor at a time; a data descriptor takes the next target, its columns are
 * cut from the current line, converted by the functions of layout_input_text and stored through
 * the target's pointer. The Cursor holds the place in the layout and InputLines the place in the
 * line, so reversion has to move both. Values are stored as they are read, so an error leaves the
 * earlier targets already changed.
 */
#include "text/layout_read.hpp"

#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "text/layout_control.hpp"
#include "text/layout_input_text.hpp"

namespace rt::text::layout {
namespace {

// The lines of one read and the column position in the current one. A line
// shorter than the layout reads as if padded with blanks.
class InputLines {
public:
    InputLines(LineReader& in, const Layout& layout) : in_(in), layout_(layout) {}

    // Returning false at the end of input lets the caller treat it as a normal end; once a read
    // has begun, next() throws instead.
    bool first() { return in_.next(line_); }
    void next(std::size_t values_read, std::size_t values_wanted) {
        if (!in_.next(line_))
            throw in_.error("the file ends inside a read of " + std::to_string(values_wanted) +
                            " values (" + std::to_string(values_read) + " read) with the layout " +
                            layout_.source);
        pos_ = 0;
    }
    void skip(int n) { pos_ += static_cast<std::size_t>(n); }
    // Columns count from 1 and pos_ from 0; the layout parser rejects T0, so this cannot wrap
    // below zero.
    void move_to(int column) { pos_ = static_cast<std::size_t>(column - 1); }

    // The next w columns (blank beyond the end of the line), or for w = 0
    // the rest of the line.
    std::string_view take(int w) {
        const std::size_t start = pos_;
        if (w == 0) {
            pos_ = std::max(pos_, line_.size());
        } else {
            pos_ += static_cast<std::size_t>(w);
        }
        // Clamping start keeps assign from throwing when the field begins past the end of the
        // line. For "12345" at pos_ 3 with w 4 it copies "45", which the resize fills to four
        // columns.
        field_.assign(line_, std::min(start, line_.size()), pos_ - std::min(start, line_.size()));
        if (w > 0) field_.resize(static_cast<std::size_t>(w), ' ');
        first_column_ = start + 1;
        return field_;
    }

    // The field just taken, without its blanks.
    std::string_view packed() {
        // Blanks inside the field go too, so "1 2" reads as 12. field_ stays intact for bad_field,
        // and the returned view lasts until the next call.
        packed_.clear();
        for (char c : field_)
            if (c != ' ' && c != '\t') packed_ += c;
        return packed_;
    }

    [[noreturn]] void bad_field(const char* what) const {
        throw in_.error("columns " + std::to_string(first_column_) + "-" +
                        std::to_string(first_column_ + field_.size() - 1) + " hold \"" + field_ + "\", " +
                        what);
    }

private:
    LineReader& in_;
    const Layout& layout_;
    std::string line_;
    std::size_t pos_ = 0;
    std::string field_;
    std::string packed_;
    std::size_t first_column_ = 1;
};

[[noreturn]] void mismatch(const Layout& layout, std::size_t target_number, const char* what) {
    RT_FAIL("layout \"" + layout.source + "\", target " + std::to_string(target_number) + ": " + what);
}

void read_integer(InputLines& lines, const Item& item, int& target) {
    lines.take(item.width);
    std::string_view text = lines.packed();
    // A blank field counts as zero; parse_integer would call the empty text invalid.
    if (text.empty()) {
        target = 0;
        return;
    }
    const ParsedInteger parsed = parse_integer(text);
    if (parsed.status == NumberStatus::invalid) lines.bad_field("which is not a valid integer");
    if (parsed.status == NumberStatus::out_of_range) lines.bad_field("an integer out of range");
    target = parsed.value;
}

void read_real(InputLines& lines, const Item& item, double& target) {
    lines.take(item.width);
    std::string_view text = lines.packed();
    if (text.empty()) {
        target = 0.0;
        return;
    }
    const ParsedReal parsed = parse_real(text, item.decimals);
    if (parsed.status == NumberStatus::invalid) lines.bad_field("which is not a valid number");
    if (parsed.status == NumberStatus::out_of_range) lines.bad_field("a number out of range");
    target = parsed.value;
}

// Aw into a variable of length len: w >= len keeps the rightmost len
// characters, w < len pads with blanks. A takes the rest of the line.
void read_characters(InputLines& lines, const Item& item, const TextTarget& target) {
    std::string_view text = lines.take(item.width);
    // A5 on "abcde" with length 3 drops two characters here and stores "cde"; plain A skips this
    // step, so assign_text keeps the first three, "abc".
    if (item.width > 0 && text.size() > target.length) text.remove_prefix(text.size() - target.length);
    assign_text(target, text);
}

void read_field(InputLines& lines, const Layout& layout, const Item& item, const Target& target,
                std::size_t target_number) {
    switch (item.kind) {
        case Kind::integer:
            if (!std::holds_alternative<int*>(target)) mismatch(layout, target_number, "I needs an integer target");
            read_integer(lines, item, *std::get<int*>(target));
            break;
        case Kind::fixed:
        case Kind::exponent:
        case Kind::general:
            if (!std::holds_alternative<double*>(target))
                mismatch(layout, target_number, "F, E and G need a real target");
            read_real(lines, item, *std::get<double*>(target));
            break;
        case Kind::characters:
            if (!std::holds_alternative<TextTarget>(target))
                mismatch(layout, target_number, "A needs a character target");
            read_characters(lines, item, std::get<TextTarget>(target));
            break;
        default:
            RT_FAIL("not a data descriptor");
    }
}

}  // namespace

bool read_fields(LineReader& in, const Layout& layout, std::span<const Target> targets) {
    InputLines lines(in, layout);
    if (!lines.first()) return false;
    Cursor cursor(layout);
    std::size_t next = 0;
    for (;;) {
        const Item* item = cursor.next();
        if (item == nullptr) {
            if (next == targets.size()) break;
            // Without this test, reversion would go on consuming lines without filling a target
            // until the input ended.
            if (!layout.reversion_has_data)
                mismatch(layout, next + 1, "targets are left but no data descriptor fills them");
            // Each reversion starts on a new line: (2I3) with five targets reads three lines,
            // taking 2, 2 and 1 values.
            lines.next(next, targets.size());
            cursor.revert();
            continue;
        }
        if (is_data(item->kind)) {
            // The read ends at the first data descriptor with no target left, so slashes before it
            // still act: (I3/I3) with one target also consumes a second line.
            if (next == targets.size()) break;
            read_field(lines, layout, *item, targets[next], next + 1);
            ++next;
            continue;
        }
        switch (item->kind) {
            case Kind::literal: RT_FAIL("layout \"" + layout.source + "\": a literal cannot be read");
            case Kind::skip: lines.skip(item->width); break;
            case Kind::tab: lines.move_to(item->width); break;
            case Kind::slash: lines.next(next, targets.size()); break;
            default: break;  // kP does not change the values read
        }
    }
    return true;
}

}  // namespace rt::text::layout

namespace rt::text {

bool read(LineReader& in, std::string_view layout, std::span<const Target> targets) {
    // The layout is parsed before read_fields runs, so a malformed one fails with no line
    // consumed.
    return layout::read_fields(in, layout::cached_layout(layout), targets);
}

}  // namespace rt::text
