#pragma once
// Reading case-file text in memory, for the reader and echo tests.
#include <sstream>
#include <string>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_file_writer.hpp"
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

// The values as the echo gives them back: texts with blanks for NULs, but a
// text of NULs alone (unset) as it is.
inline CaseVariables as_echoed(CaseVariables v) {
    for (const CaseVariable& d : case_variable_table())
        for (int k = 1; k <= d.elements(); ++k) {
            const Element e = element(v, d, k);
            if (auto* s = std::get_if<std::string*>(&e))
                if ((*s)->find_first_not_of('\0') != std::string::npos) **s = as_text(**s);
        }
    return v;
}

}  // namespace rt::layerbuild::testing
