#include "layerbuild/case_file_writer.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "layerbuild/case_variable_table.hpp"

namespace rt::layerbuild {

namespace {

constexpr std::size_t LINE_WIDTH = 80;

// 0.1 -> "0.1", 256 -> "256.0", 1e30 -> "1.0E+30": the shortest digits that
// read back to the same double, always with a decimal point.
std::string real_text(double x) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, res.ptr);
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    std::string exponent = e == std::string::npos ? "" : s.substr(e + 1);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    return exponent.empty() ? mantissa : mantissa + "E" + exponent;
}

// 'it''s' : apostrophes inside are doubled; every character is kept.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// A text value as text: a NUL written as a blank. A value of NULs alone is
// one no case has set (an unset PHASETAB selects no Hapke ground): it is
// written as a null value, which leaves the variable as it is, unset.
constexpr const char* UNSET = "";

std::string text_value(const std::string& s) {
    if (s.find_first_not_of('\0') == std::string::npos) return UNSET;
    return quoted(as_text(s));
}

std::string value_text(const Element& e) {
    if (auto p = std::get_if<int*>(&e)) return std::to_string(**p);
    if (auto p = std::get_if<double*>(&e)) return real_text(**p);
    return text_value(*std::get<std::string*>(e));
}

// The values of one variable, runs of equal values as r*value.
std::vector<std::string> value_items(CaseVariables& v, const CaseVariable& d) {
    std::vector<std::string> items;
    int k = 1;
    while (k <= d.elements()) {
        const std::string text = value_text(element(v, d, k));
        int run = 1;
        while (k + run <= d.elements() && value_text(element(v, d, k + run)) == text) ++run;
        // A null value is r* alone, 1* for one.
        items.push_back(run > 1 || text == UNSET ? std::to_string(run) + "*" + text : text);
        k += run;
    }
    return items;
}

void put(text::Sink& out, const std::string& line) { text::write(out, "(A)", {line}); }

bool at_start(CaseVariables& v, const CaseVariable& d) {
    for (int k = 1; k <= d.elements(); ++k)
        if (*std::get<double*>(element(v, d, k)) != std::get<double>(d.start)) return false;
    return true;
}

}  // namespace

void write_group(text::Sink& out, const CaseVariables& values, bool every_variable) {
    CaseVariables v = values;  // element() hands out pointers into a mutable block
    put(out, " &PFUNCS");
    for (const CaseVariable& d : case_variable_table()) {
        if (!every_variable && !d.echoed_at_start && at_start(v, d)) continue;
        std::string line = " " + std::string(d.name) + " =";
        const std::vector<std::string> items = value_items(v, d);
        for (std::size_t n = 0; n < items.size(); ++n) {
            const std::string item = " " + items[n] + (n + 1 < items.size() ? "," : "");
            if (line.size() + item.size() > LINE_WIDTH && line.size() > d.name.size() + 3) {
                put(out, line);
                line = "  ";
            }
            line += item;
        }
        put(out, line);
    }
    put(out, " /");
}

}  // namespace rt::layerbuild
