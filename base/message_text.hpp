#pragma once
// Small pieces of the wording of messages: numbers to a few significant
// digits, and file names and titles without the blanks or NULs that pad
// them to their fixed lengths.
#include <cstdio>
#include <string>

namespace rt {

// 0.1 -> "0.1", 12566.37 -> "12566.4" (six significant digits by default).
inline std::string number(double v, int digits = 6) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// "sizes.dat           " -> "sizes.dat"; a name of blanks or NULs only -> "".
inline std::string trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace rt
