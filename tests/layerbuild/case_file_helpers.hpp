#pragma once
// Reading case-file text in memory, for the reader and echo tests.
#include <sstream>
#include <string>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_variable_table.hpp"

namespace rt::layerbuild::testing {

inline CaseVariables start_values() {
    CaseVariables v;
    set_start_values(v);
    return v;
}

// Reads the first group of `text` into `v`; returns whether a group was read.
inline bool read_first_group(const std::string& text, CaseVariables& v) {
    std::istringstream in(text);
    CaseFileReader reader(in, "namlist.int");
    return reader.read_group(v);
}

// The start values changed by the first group of `text`.
inline CaseVariables read_one(const std::string& text) {
    CaseVariables v = start_values();
    read_first_group(text, v);
    return v;
}

inline std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace rt::layerbuild::testing
