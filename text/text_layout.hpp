#pragma once
// Text layouts in the Fortran edit-descriptor notation, for every report,
// console line and fixed-column input of both programs.
//
//   write(out, "(1X, F8.2, 2X, 1P, G13.6)", {theta, p});
//   read(in, "(I4, T25, F10.0, T35, F10.0)", {&n, &ptop, &pbot});
//
// A layout string is parsed once and the parsed form is cached by its text,
// so layouts are written verbatim at the call site. A malformed layout is a
// programming error (std::logic_error at parse time); a malformed input field
// is the user's (InputError with file name and line number).
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/stop.hpp"
#include "base/output_file.hpp"

namespace rt::text {

// One value of an output list: an integer, a real or a character string.
class Value {
public:
    Value(int v) : v_(static_cast<long long>(v)) {}
    Value(long v) : v_(static_cast<long long>(v)) {}
    Value(long long v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}

    bool is_int() const { return std::holds_alternative<long long>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }
    long long as_int() const { return std::get<long long>(v_); }
    double as_real() const { return std::get<double>(v_); }
    const std::string& as_text() const { return std::get<std::string>(v_); }

private:
    std::variant<long long, double, std::string> v_;
};

// Renders the values through the layout and returns the lines produced
// (without line ends).
std::vector<std::string> render(std::string_view layout, std::span<const Value> values);
inline std::vector<std::string> render(std::string_view layout, std::initializer_list<Value> values) {
    return render(layout, std::span<const Value>(values.begin(), values.size()));
}

// Destination of text lines.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void put_line(std::string_view line) = 0;
};

// Lines nobody reads (a check pass's reports, a benchmark's console).
class DiscardSink : public Sink {
public:
    void put_line(std::string_view) override {}
};

// Standard output; lines end with a plain line feed.
class ConsoleSink : public Sink {
public:
    void put_line(std::string_view line) override;
};

// A text file created or replaced, complete or absent (base/output_file):
// lines end with CR LF; every write is checked, and close() puts the whole
// file in place of an earlier one. A sink destroyed or abandoned before
// close() leaves the earlier file as it was.
class FileSink : public Sink {
public:
    FileSink() = default;
    explicit FileSink(const std::string& path) { open(path); }
    // Creates the file's temporary; throws OutputError when it cannot.
    void open(const std::string& path);
    bool is_open() const { return out_.is_open(); }
    const std::string& path() const { return out_.path(); }
    // Bytes written so far.
    std::uint64_t size() const { return out_.size(); }
    void put_line(std::string_view line) override;
    void flush() { out_.flush(); }
    // Completes the file and gives it its name.
    void close() { out_.commit(); }
    // The same in two steps, for runs that complete all their files before
    // they put any in place.
    void complete() { out_.complete(); }
    void put_in_place() { out_.put_in_place(); }
    // Drops what was written.
    void abandon() noexcept { out_.abandon(); }

private:
    OutputFile out_;
};

// Collects the lines in memory (for tests and for building text).
class StringSink : public Sink {
public:
    void put_line(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Formatted write: renders and appends the lines to the sink.
void write(Sink& out, std::string_view layout, std::span<const Value> values);
inline void write(Sink& out, std::string_view layout, std::initializer_list<Value> values = {}) {
    write(out, layout, std::span<const Value>(values.begin(), values.size()));
}

// List-directed write: one line of a blank followed by the values, each
// value preceded by a blank when there are several.
void write_list(Sink& out, std::initializer_list<Value> values);

// A text file read line by line. A trailing CR is not part of a line, so
// files with LF and with CR LF line ends read alike.
class LineReader {
public:
    // Opens the file; throws InputError naming it when it cannot be opened,
    // and saying what the file is for ("the structure file named by STRUCFN").
    explicit LineReader(const std::string& path, const std::string& what = "the file");
    // Opens the file; returns nothing and sets *error (errno) when it cannot.
    static std::optional<LineReader> try_open(const std::string& path, int* error = nullptr);

    // Next line into `line`; false at the end of the file.
    bool next(std::string& line);
    const std::string& name() const { return name_; }
    // Number of the line last returned by next() (1-based; 0 before the first).
    long line_number() const { return line_no_; }
    // An InputError about the line last read.
    InputError error(const std::string& what) const { return InputError(name_, line_no_, what); }

private:
    LineReader() = default;
    std::ifstream in_;
    std::string name_;
    long line_no_ = 0;
};

// Target of an input field.
struct TextTarget {
    std::string* text;
    std::size_t length;  // the variable's length: padded with blanks or cut to it
};
using Target = std::variant<int*, double*, TextTarget>;

// Fixed-column read: reads as many lines as the layout consumes and converts
// the fields into the targets in order. Returns false, having read nothing,
// when the file is at its end before the read; an end inside the read or a
// malformed field throws InputError.
bool read(LineReader& in, std::string_view layout, std::span<const Target> targets);
inline bool read(LineReader& in, std::string_view layout, std::initializer_list<Target> targets) {
    return read(in, layout, std::span<const Target>(targets.begin(), targets.size()));
}

// Free-form (list-directed) read of as many values as there are targets,
// starting on a new line. Returns false when the file ends before the first
// value; an end after it, or a malformed value, throws InputError. A slash
// ends the read early and leaves the remaining targets unchanged.
bool read_free(LineReader& in, std::span<const Target> targets);
inline bool read_free(LineReader& in, std::initializer_list<Target> targets) {
    return read_free(in, std::span<const Target>(targets.begin(), targets.size()));
}

// The same for reads that simply stop where the file ends: an end of the
// file inside the read also returns false, with the values before it taken.
bool read_free_until_end(LineReader& in, std::span<const Target> targets);
inline bool read_free_until_end(LineReader& in, std::initializer_list<Target> targets) {
    return read_free_until_end(in, std::span<const Target>(targets.begin(), targets.size()));
}

}  // namespace rt::text
