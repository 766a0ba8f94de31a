#pragma once
// Running the built layer program on a case file in a scratch folder, and
// reading its outputs back.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_variable_table.hpp"
#include "database/layer_database.hpp"
#include "support/test_support.hpp"

namespace rt::layerbuild::testing {

struct LayerbuildRun {
    rt::testing::ScratchDir dir;
    rt::testing::ScratchDir::Result result;

    explicit LayerbuildRun(const std::string& namlist) {
        dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
        dir.write("namlist.int", namlist);
        result = dir.run(SKYRT_LAYERBUILD);
    }
    std::vector<std::string> log() const { return dir.lines("tape10_rec_nos"); }
    std::vector<std::string> single_out() const { return dir.lines("SINGLE.OUT"); }
    // Records up to the end record; the case file kept after it aside.
    std::size_t records() const {
        const std::string bytes = dir.read("TAPE10I.DAT");
        for (std::size_t n = 1; n * db::RECORD_BYTES <= bytes.size(); ++n)
            if (bytes.compare((n - 1) * db::RECORD_BYTES, 10, "end of run") == 0) return n;
        return bytes.size() / db::RECORD_BYTES;
    }
    db::Reader database() const {
        db::Reader r;
        EXPECT_TRUE(r.open(dir.file("TAPE10I.DAT").string()));
        return r;
    }
};

// The groups echoed in SINGLE.OUT: every line from " &PFUNCS" to " /", with
// LF ends.
inline std::string echo_text(const std::vector<std::string>& single_out) {
    std::string text;
    bool inside = false;
    for (const std::string& line : single_out) {
        if (line == " &PFUNCS") inside = true;
        if (inside) text += line + "\n";
        if (line == " /") inside = false;
    }
    return text;
}

// The groups echoed in SINGLE.OUT, read back with the case file reader.
inline std::vector<CaseVariables> echoed_cases(const std::vector<std::string>& single_out) {
    std::istringstream in(echo_text(single_out));
    CaseFileReader reader(in, "SINGLE.OUT");
    std::vector<CaseVariables> out;
    CaseVariables v;
    set_start_values(v);
    while (reader.read_group(v)) out.push_back(v);
    return out;
}

// The 18-character date stamp, e.g. "21-DEC-24 09:16:05".
inline bool is_date_stamp(const std::string& s) {
    static const std::regex stamp("[0-3][0-9]-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-[0-9][0-9] "
                                  "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    return std::regex_match(s, stamp);
}

}  // namespace rt::layerbuild::testing
