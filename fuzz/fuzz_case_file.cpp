// The case-file reader, with the echo round trip and the value checks:
// every group read is checked as the run checks it before any output (a
// refusal must be a documented stop or an input error), written by the echo
// writer, and reading the echo back must give the same case variables, NULs
// in texts as blanks. A false return (end of file) must leave the variables
// as they were.
#include <sstream>

#include "fuzz/fuzz_support.hpp"
#include "layerbuild/case_checks.hpp"
#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_file_writer.hpp"
#include "layerbuild/case_variable_table.hpp"

namespace {

using rt::layerbuild::CaseFileReader;
using rt::layerbuild::CaseVariables;

// The echo as SINGLE.OUT holds it, lines ending in CR LF.
std::string echo_of(const CaseVariables& v) {
    rt::text::StringSink sink;
    rt::layerbuild::write_group(sink, v);
    std::string text;
    for (const std::string& line : sink.lines) text += line + "\r\n";
    return text;
}

// The values the echo gives back into the start values: NULs in texts as
// blanks, and a text of NULs alone, written as a null value, as it starts.
CaseVariables as_echoed(CaseVariables v) {
    CaseVariables start;
    rt::layerbuild::set_start_values(start);
    for (const rt::layerbuild::CaseVariable& d : rt::layerbuild::case_variable_table())
        for (int k = 1; k <= d.elements(); ++k) {
            const rt::layerbuild::Element e = rt::layerbuild::element(v, d, k);
            auto* s = std::get_if<std::string*>(&e);
            if (!s) continue;
            const rt::layerbuild::Element from = rt::layerbuild::element(start, d, k);
            **s = (*s)->find_first_not_of('\0') == std::string::npos ? **std::get_if<std::string*>(&from)
                                                                     : rt::layerbuild::as_text(**s);
        }
    return v;
}

void check_echo(const CaseVariables& v) {
    const std::string echo = echo_of(v);
    std::istringstream in(echo);
    CaseFileReader reader(in, "echo");
    CaseVariables back;
    rt::layerbuild::set_start_values(back);
    try {
        if (!reader.read_group(back)) rt::fuzz::finding("the echo holds no group:\n" + echo);
    } catch (const rt::InputError& e) {
        rt::fuzz::finding(std::string("the echo cannot be read back: ") + e.what() + "\n" + echo);
    }
    if (!(back == as_echoed(v))) rt::fuzz::finding("reading the echo back gives other values:\n" + echo);
}

// The checks the run makes of every case before it opens an output.
void check_values(const CaseVariables& v) {
    rt::text::DiscardSink console;
    rt::layerbuild::CaseChecker checker(console);
    try {
        checker.check(v);
    } catch (const rt::Stop& s) {
        if (s.status() != 1) rt::fuzz::finding(std::string("a case check stopped with another status: ") + s.what());
    } catch (const rt::InputError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(rt::fuzz::as_text(data, size))};
    CaseFileReader reader(in, "namlist.int");
    CaseVariables v;
    rt::layerbuild::set_start_values(v);
    rt::fuzz::documented_outcome([&] {
        for (;;) {
            const CaseVariables before = v;
            if (!reader.read_group(v)) {
                if (!(v == before)) rt::fuzz::finding("the end of the file changed the case variables");
                return;
            }
            check_values(v);
            check_echo(v);
        }
    });
    return 0;
}
