// How a run's end becomes the exit status and the text of both programs: a
// broken internal check is an internal error (status 1, its text on
// standard error), kept apart from bad input and documented stops, and the
// files are closed on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/check.hpp"
#include "base/stop.hpp"
#include "program/program_exit.hpp"

namespace {

struct Ending {
    int status;
    std::string out, err;
    bool closed;
};

Ending end_of(const std::function<int()>& body) {
    const rt::cli::Program program{"probe", "", "", "", {}};
    const char* const argv[] = {"probe"};
    bool closed = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = rt::run_program(program, 1, argv, body, [&] { closed = true; });
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr(), closed};
}

TEST(ProgramExit, EachKindOfEndHasItsStatusAndItsStream) {
    const int N = 12, NMU = 11;
    struct Case {
        const char* name;
        std::function<int()> body;
        int status;
        std::string out, err_start;
    };
    const std::vector<Case> cases = {
        {"a normal end", [] { return 0; }, 0, "", ""},
        {"a broken check", [=] { RT_CHECK_LE(N, NMU, "RENORMG"); return 0; }, 1, "",
         " probe: internal error: check failed at command_line/test_program_exit.cpp:"},
        {"bad input", [] () -> int { throw rt::InputError("namlist.int", 3, "unknown variable"); }, 1, "",
         " probe: namlist.int, line 3: unknown variable"},
        {"a stop code", [] () -> int { throw rt::stop_code(16); }, 16, "", "16"},
    };
    for (const Case& c : cases) {
        const Ending e = end_of(c.body);
        EXPECT_EQ(e.status, c.status) << c.name;
        EXPECT_EQ(e.out, c.out) << c.name;
        EXPECT_EQ(e.err.substr(0, c.err_start.size()), c.err_start) << c.name << ": " << e.err;
        EXPECT_TRUE(e.closed) << c.name;
    }
    const std::string err = end_of(cases[1].body).err;
    EXPECT_NE(err.find("N <= NMU with N = 12, NMU = 11 (RENORMG)\n"), std::string::npos) << err;
}

}  // namespace
