// Sinks, the line reader and the list-directed write. Formatted writes and
// reads live in layout_render.cpp and layout_read.cpp, the free-form read in
// free_form_read.cpp.
#include "text/text_layout.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/check.hpp"

namespace rt::text {

void ConsoleSink::put_line(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Line by line: a run that is killed keeps every line it has shown.
    std::fflush(stdout);
}

void FileSink::open(const std::string& path) { out_.create(path); }

// Text files hold text: a NUL (the padding of a character variable no case
// has set) is written as a blank.
void FileSink::put_line(std::string_view line) {
    RT_CHECK(out_.is_open(), "write to the file \"" + path() + '"');
    if (line.find('\0') == std::string_view::npos) {
        out_.write(line);
    } else {
        std::string text(line);
        for (char& c : text)
            if (c == '\0') c = ' ';
        out_.write(text);
    }
    out_.write("\r\n");
}

namespace {

// List-directed form of a real: the shortest digits that read back as the
// same double (at most 17), in fixed form from 0.001 up to 10^15, with an
// exponent outside: 2.5 -> "2.5", 3 -> "3.0", 1.5E-05, -1.0E+20.
std::string list_real(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
    if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = sci.find('e');
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '-' && c != '.') digits += c;
    std::string out = x < 0 ? "-" : "";
    const double magnitude = std::fabs(x);
    if (magnitude >= 1e-3 && magnitude < 1e15) {
        const int point = exponent + 1;  // digits before the point
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else {
            if (digits.size() < static_cast<std::size_t>(point)) digits.resize(static_cast<std::size_t>(point), '0');
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.size() > static_cast<std::size_t>(point) ? digits.substr(static_cast<std::size_t>(point)) : "0";
        }
        return out;
    }
    out += digits.substr(0, 1);
    out += '.';
    out += digits.size() > 1 ? digits.substr(1) : "0";
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude_e = std::abs(exponent);
    if (magnitude_e < 10) out += '0';
    out += std::to_string(magnitude_e);
    return out;
}

std::string list_value(const Value& v) {
    if (v.is_int()) return std::to_string(v.as_int());
    if (v.is_real()) return list_real(v.as_real());
    return v.as_text();
}

}  // namespace

void write_list(Sink& out, std::initializer_list<Value> values) {
    std::string line;
    for (const Value& v : values) {
        line += ' ';
        line += list_value(v);
    }
    if (values.size() == 0) line = " ";
    out.put_line(line);
}

LineReader::LineReader(const std::string& path, const std::string& what) : name_(path) {
    errno = 0;
    in_.open(path, std::ios::binary);
    if (!in_.is_open()) {
        const int code = errno != 0 ? errno : ENOENT;
        throw InputError(path, 0, "cannot open " + what + ": " + std::strerror(code));
    }
}

std::optional<LineReader> LineReader::try_open(const std::string& path, int* error) {
    LineReader reader;
    reader.name_ = path;
    errno = 0;
    reader.in_.open(path, std::ios::binary);
    if (!reader.in_.is_open()) {
        if (error != nullptr) *error = errno != 0 ? errno : ENOENT;
        return std::nullopt;
    }
    if (error != nullptr) *error = 0;
    return reader;
}

bool LineReader::next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_no_;
    return true;
}

}  // namespace rt::text
