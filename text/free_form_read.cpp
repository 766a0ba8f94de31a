// Free-form (list-directed) input: values separated by blanks, a comma or
// line ends, with r*v repeats, null values and a slash that ends the read.
#include <algorithm>
#include <string>

#include "text/layout_input_text.hpp"
#include "text/text_layout.hpp"

namespace rt::text {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One value as written: its characters and whether they were quoted.
struct Written {
    std::string text;
    bool quoted = false;
};

class FreeFormScanner {
public:
    FreeFormScanner(LineReader& in, std::size_t wanted) : in_(in), wanted_(wanted) {}

    bool first_line() { return in_.next(line_); }

    // Moves to the next character that is not a blank, reading further lines
    // as needed. False at the end of the file.
    bool skip_blanks() {
        for (;;) {
            while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
            if (pos_ < line_.size()) return true;
            if (!in_.next(line_)) return false;
            pos_ = 0;
        }
    }
    char current() const { return line_[pos_]; }
    void advance() { ++pos_; }
    bool at_value_end() const { return pos_ >= line_.size() || ends_value(line_[pos_]); }

    // r* in front of a value: the count, or 1 when there is none.
    long repeat_count() {
        std::size_t i = pos_;
        while (i < line_.size() && is_digit(line_[i])) ++i;
        if (i == pos_ || i >= line_.size() || line_[i] != '*') return 1;
        const std::string digits = line_.substr(pos_, i - pos_);
        long count = digits.size() > 9 ? 1000000000L : std::stol(digits);
        if (count < 1) fail("a repeat count must be at least 1, found \"" + digits + "*\"");
        pos_ = i + 1;
        return count;
    }

    // A quoted string (the quote doubled inside, continued over line ends)
    // or the characters up to the next blank, comma, slash or line end.
    Written value() {
        Written w;
        if (current() == '\'' || current() == '"') {
            w.quoted = true;
            const char quote = current();
            ++pos_;
            for (;;) {
                if (pos_ >= line_.size()) {
                    if (!in_.next(line_)) fail("the file ends inside a quoted string");
                    pos_ = 0;
                    continue;
                }
                const char c = line_[pos_++];
                if (c != quote) {
                    w.text += c;
                } else if (pos_ < line_.size() && line_[pos_] == quote) {
                    w.text += quote;
                    ++pos_;
                } else {
                    break;
                }
            }
            return w;
        }
        const std::size_t start = pos_;
        while (!at_value_end()) ++pos_;
        w.text = line_.substr(start, pos_ - start);
        return w;
    }

    [[noreturn]] void fail(const std::string& what) const { throw in_.error(what); }
    [[noreturn]] void end_of_file(std::size_t taken) const {
        fail("the file ends inside a free-form read of " + std::to_string(wanted_) + " values (" +
             std::to_string(taken) + " read)");
    }

private:
    LineReader& in_;
    std::size_t wanted_;
    std::string line_;
    std::size_t pos_ = 0;
};

void assign(FreeFormScanner& scan, const Target& target, const Written& w) {
    if (const auto* integer = std::get_if<int*>(&target)) {
        const auto parsed = layout::parse_integer(w.quoted ? std::string_view() : std::string_view(w.text));
        if (parsed.status == layout::NumberStatus::invalid)
            scan.fail("\"" + w.text + "\" is not an integer value");
        if (parsed.status == layout::NumberStatus::out_of_range)
            scan.fail("the integer \"" + w.text + "\" is out of range");
        **integer = parsed.value;
    } else if (const auto* real = std::get_if<double*>(&target)) {
        const auto parsed = layout::parse_real(w.quoted ? std::string_view() : std::string_view(w.text), 0);
        if (parsed.status == layout::NumberStatus::invalid) scan.fail("\"" + w.text + "\" is not a number");
        if (parsed.status == layout::NumberStatus::out_of_range)
            scan.fail("the number \"" + w.text + "\" is out of range");
        **real = parsed.value;
    } else {
        layout::assign_text(std::get<TextTarget>(target), w.text);
    }
}

}  // namespace

// Separators: blanks and line ends between values, or one comma with blanks
// around it. A comma that follows a comma (or starts the read) is a null
// value, which leaves its target unchanged, as does r* with no value.
namespace {

bool read_free_values(LineReader& in, std::span<const Target> targets, bool end_inside_is_error) {
    FreeFormScanner scan(in, targets.size());
    if (!scan.first_line()) return false;
    if (targets.empty()) return true;
    std::size_t next = 0;
    bool after_value = false;
    while (next < targets.size()) {
        if (!scan.skip_blanks()) {
            if ((next == 0 && !after_value) || !end_inside_is_error) return false;
            scan.end_of_file(next);
        }
        const char c = scan.current();
        if (c == '/') break;
        if (c == ',') {
            scan.advance();
            if (!after_value) ++next;  // null value
            after_value = false;
            continue;
        }
        const long count = scan.repeat_count();
        if (scan.at_value_end()) {
            next += std::min<std::size_t>(static_cast<std::size_t>(count), targets.size() - next);
        } else {
            const Written w = scan.value();
            if (!scan.at_value_end()) scan.fail("\"" + w.text + "\" is followed by unexpected characters");
            for (long i = 0; i < count && next < targets.size(); ++i) assign(scan, targets[next++], w);
        }
        after_value = true;
    }
    return true;
}

}  // namespace

bool read_free(LineReader& in, std::span<const Target> targets) { return read_free_values(in, targets, true); }

bool read_free_until_end(LineReader& in, std::span<const Target> targets) {
    return read_free_values(in, targets, false);
}

}  // namespace rt::text
