// The case-file reader, with the echo round trip: every group read is
// written by the echo writer, and reading the echo back must give the same
// case variables. A false return (end of file) must leave the variables as
// they were.
#include <sstream>

#include "fuzz/fuzz_support.hpp"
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
    if (!(back == v)) rt::fuzz::finding("reading the echo back gives other values:\n" + echo);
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
            check_echo(v);
        }
    });
    return 0;
}
