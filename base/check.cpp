/*
 * Builds the message of a failed check and throws it as CheckFailure: the place, cut to folder and
 * file name, then the condition, any values and the note in brackets. Neither entry point returns.
 */
#include "base/check.hpp"

#include <utility>

namespace rt::check_detail {

namespace {

// The source file from its room on: ".../skyrt/phase/renormg.cpp" -> "phase/renormg.cpp".
std::string_view room_path(std::string_view file) {
    const std::size_t last = file.find_last_of('/');
    // A slash at index 0 would make last - 1 wrap round; such a path, like one without a slash, is
    // returned whole.
    if (last == std::string_view::npos || last == 0) return file;
    const std::size_t room = file.find_last_of('/', last - 1);
    return room == std::string_view::npos ? file : file.substr(room + 1);
}

std::string place(const char* file, int line) {
    return "check failed at " + std::string(room_path(file)) + ':' + std::to_string(line);
}

std::string with_about(std::string text, const std::string& about) {
    return about.empty() ? text : text + " (" + about + ')';
}

}  // namespace

void fail(const char* file, int line, const std::string& what, const std::string& about) {
    // RT_FAIL passes no condition, so its note follows the colon without brackets.
    if (what.empty()) throw CheckFailure(place(file, line) + ": " + about);
    throw CheckFailure(with_about(place(file, line) + ": " + what, about));
}

void fail_compare(const char* file, int line, const char* a_text, const char* op, const char* b_text,
                  const std::string& a, const std::string& b, const std::string& about) {
    // A side written as a literal ("1", "0.0") shows no value of its own.
    std::string values;
    // For N = 12 against a literal 11 this adds only " with N = 12", since 11 prints as written.
    for (const auto& [text, value] : {std::pair{a_text, &a}, std::pair{b_text, &b}})
        if (*value != text) values += (values.empty() ? " with " : ", ") + std::string(text) + " = " + *value;
    throw CheckFailure(
        with_about(place(file, line) + ": " + a_text + ' ' + op + ' ' + b_text + values, about));
}

}  // namespace rt::check_detail
