// The case-file manual, docs/case-file.md, against the variable table of the
// code: every variable has exactly one row in a table whose header starts
// with "Variable", with the code's type, shape and start value, and every
// case-file snippet of the manual is a group the reader accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_file_helpers.hpp"

namespace {

using namespace rt::layerbuild;

// The type and shape cells are kept as written, code span included; only the start cell loses its
// span. The line counts from 1.
struct Row {
    long line = 0;
    std::string type, shape, start;
};

// An unreadable manual is a non-fatal failure: the list comes back empty, and both tests then fail
// on finding nothing in it.
std::vector<std::string> manual_lines() {
    std::ifstream in(SKYRT_CASE_FILE_MANUAL);
    EXPECT_TRUE(in) << "cannot read " << SKYRT_CASE_FILE_MANUAL;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // With CRLF ends the '\r' would otherwise follow the closing bar and become a cell of its
        // own, since trim() takes off blanks only.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trim(const std::string& s) {
    const auto from = s.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// The cell text without the code span around it: `TITLE` -> TITLE.
std::string unquoted_code(std::string s) {
    s = trim(s);
    // The size check keeps a lone backtick, which is both front and back, from counting as a span.
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
}

// "| a | b |" -> {"a", "b"}
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    // Drops the leading bar, which would give an empty first cell. The line must not be empty;
    // callers pass only lines that start with a bar.
    std::stringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) out.push_back(trim(cell));
    return out;
}

// Opening and closing fences look alike here, so callers must keep track of which one they are on.
bool is_fence(const std::string& line) { return trim(line).rfind("```", 0) == 0; }

// The rows of every table headed | Variable | ..., keyed by variable name;
// a name documented twice is reported.
std::map<std::string, Row> documented_variables(const std::vector<std::string>& lines) {
    std::map<std::string, Row> rows;
    bool in_code = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (is_fence(lines[n])) in_code = !in_code;
        if (in_code || lines[n].rfind("|", 0) != 0) continue;
        const std::vector<std::string> header = cells(lines[n]);
        if (header.empty() || header[0] != "Variable") continue;
        std::map<std::string, std::size_t> column;
        // Columns are found by their heading, so a table may order them freely and have others
        // besides.
        for (std::size_t c = 0; c < header.size(); ++c) column[header[c]] = c;
        for (const char* needed : {"Type", "Shape", "Default"})
            EXPECT_TRUE(column.count(needed)) << "line " << n + 1 << ": a variable table without a " << needed
                                              << " column";
        // The expectations above do not leave the loop. Without this, column["Type"] below would
        // insert index 0 and read the variable's name as its type.
        if (!column.count("Type") || !column.count("Shape") || !column.count("Default")) continue;
        // Skips the heading and the rule under it: with the heading at index 10, the rows start at
        // index 12.
        for (n += 2; n < lines.size() && lines[n].rfind("|", 0) == 0; ++n) {
            const std::vector<std::string> row = cells(lines[n]);
            // Equal counts keep the column indices within the row. A skipped row also leaves its
            // variable reported as having no row.
            if (row.size() != header.size()) {
                ADD_FAILURE() << "line " << n + 1 << " has " << row.size() << " cells, its table " << header.size();
                continue;
            }
            const std::string name = unquoted_code(row[0]);
            if (rows.count(name))
                ADD_FAILURE() << name << " is documented twice, on lines " << rows[name].line << " and " << n + 1;
            // A second row replaces the first, so the message above must come before this, while
            // the entry still has the earlier line.
            rows[name] = {static_cast<long>(n + 1), row[column["Type"]], row[column["Shape"]],
                          unquoted_code(row[column["Default"]])};
        }
    }
    return rows;
}

std::string type_of(const CaseVariable& d) {
    switch (d.type) {
        case VarType::integer: return "integer";
        case VarType::real: return "real";
        case VarType::text: return "text (" + std::to_string(d.length) + ")";
    }
    return "?";
}

std::string shape_of(const CaseVariable& d) {
    if (d.rank == 0) return "scalar";
    if (d.rank == 1) return std::to_string(d.rows);
    return std::to_string(d.rows) + " \xc3\x97 " + std::to_string(d.cols);  // "4 × 32"
}

// The start value as the manual writes it: a text without its padding of
// blanks or NULs, in apostrophes.
std::string visible_text(const std::string& s) {
    // The length 2 is needed: without it the string would end at the NUL and hold only the blank.
    const auto end = s.find_last_not_of(std::string(" \0", 2));
    return "'" + (end == std::string::npos ? std::string() : s.substr(0, end + 1)) + "'";
}

// Whether the documented default is the code's start value.
bool same_start(const StartValue& start, const std::string& documented) {
    if (const auto* text = std::get_if<std::string>(&start)) return documented == visible_text(*text);
    char* end = nullptr;
    const double value = std::strtod(documented.c_str(), &end);
    // The number must fill the whole cell: "256" passes, "256 terms" does not. For an empty cell
    // strtod stops at the terminator, which alone would pass as 0.
    if (documented.empty() || *end != '\0') return false;
    // Compared as doubles, so "8.0" also matches an integer 8, but "8.5" does not.
    if (const auto* integer = std::get_if<int>(&start)) return value == *integer;
    return value == std::get<double>(start);
}

// For the failure message only. Reals show six significant digits, so two values that differ may
// print alike; same_start() compares them in full.
std::string start_as_text(const StartValue& start) {
    if (const auto* text = std::get_if<std::string>(&start)) return visible_text(*text);
    std::ostringstream out;
    if (const auto* integer = std::get_if<int>(&start)) out << *integer;
    else out << std::get<double>(start);
    return out.str();
}

TEST(CaseFileManual, DocumentsEveryVariableOnceWithTheTypeShapeAndDefaultOfTheCode) {
    const std::map<std::string, Row> rows = documented_variables(manual_lines());
    for (const CaseVariable& d : case_variable_table()) {
        const std::string name(d.name);
        const auto it = rows.find(name);
        if (it == rows.end()) {
            ADD_FAILURE() << name << " has no row in a variable table of " << SKYRT_CASE_FILE_MANUAL;
            continue;
        }
        const Row& row = it->second;
        EXPECT_EQ(row.type, type_of(d)) << name << ", line " << row.line;
        EXPECT_EQ(row.shape, shape_of(d)) << name << ", line " << row.line;
        EXPECT_TRUE(same_start(d.start, row.start))
            << name << ", line " << row.line << ": the manual gives the default " << row.start << ", the code "
            << start_as_text(d.start);
    }
    // The other direction: a row left behind for a name the code's table does not have.
    for (const auto& [name, row] : rows)
        EXPECT_NE(find_case_variable(name), nullptr) << "line " << row.line << " documents " << name
                                                     << ", which is not a case variable";
}

// Fenced blocks that hold a group: each must read, group by group, from the
// start values.
TEST(CaseFileManual, EverySnippetIsAGroupTheReaderAccepts) {
    const std::vector<std::string> lines = manual_lines();
    int snippets = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!is_fence(lines[n])) continue;
        std::string block;
        const std::size_t first = n + 1;
        // Ends on the closing fence, which the outer loop then steps over; otherwise it would be
        // taken as opening the next block.
        for (++n; n < lines.size() && !is_fence(lines[n]); ++n) block += lines[n] + "\n";
        if (block.find("&PFUNCS") == std::string::npos) continue;
        ++snippets;
        std::istringstream in(block);
        CaseFileReader reader(in, "the snippet on line " + std::to_string(first + 1));
        // Fresh for each snippet, while the groups within one snippet build on each other.
        CaseVariables v = rt::layerbuild::testing::start_values();
        int groups = 0;
        try {
            while (reader.read_group(v)) ++groups;
        } catch (const std::exception& e) {
            // Reported rather than passed on, so that the remaining snippets are still read.
            ADD_FAILURE() << e.what();
        }
        EXPECT_GT(groups, 0) << "the snippet on line " << first + 1;
    }
    // Keeps the test from passing when no fenced block has a group.
    EXPECT_GT(snippets, 0) << "no case-file snippet found";
}

}  // namespace
