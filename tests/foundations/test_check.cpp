// The internal checks: a failed check is a bug, thrown as a logic error
// whose text names the source line, the condition as written, the values
// that broke it and what it is about; a check that holds does nothing and
// evaluates each argument once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/check.hpp"

namespace {

// A check that fails, and the line it stands on.
struct Failing {
    int line;
    std::function<void()> check;
};
#define FAILING(...) Failing{__LINE__, [=] { __VA_ARGS__; }}

// The text of the failure, with the check's line written as "LINE".
std::string failure_text(const Failing& f) {
    try {
        f.check();
    } catch (const std::logic_error& e) {
        std::string text = e.what();
        const std::string mark = ':' + std::to_string(f.line) + ':';
        if (const auto p = text.find(mark); p != std::string::npos) text.replace(p, mark.size(), ":LINE:");
        return text;
    }
    return "(no failure)";
}

TEST(InternalChecks, NameTheLineTheConditionAndTheValues) {
    const int N = 12, NMU = 11;
    const double tau = -0.25;
    const std::string name = "S";
    const std::size_t room = 3;
    struct Case {
        Failing fail;
        std::string text;
    };
    const std::vector<Case> cases = {
        {FAILING(RT_CHECK_LE(N, NMU, "RENORMG")),
         "check failed at foundations/test_check.cpp:LINE: N <= NMU with N = 12, NMU = 11 (RENORMG)"},
        {FAILING(RT_CHECK_GT(tau, 0.0)), "check failed at foundations/test_check.cpp:LINE: tau > 0.0 with tau = -0.25, 0.0 = 0"},
        {FAILING(RT_CHECK_GE(N - 12, 1)), "check failed at foundations/test_check.cpp:LINE: N - 12 >= 1 with N - 12 = 0"},
        {FAILING(RT_CHECK_EQ(name, std::string("T"))),
         "check failed at foundations/test_check.cpp:LINE: name == std::string(\"T\") with name = \"S\", "
         "std::string(\"T\") = \"T\""},
        {FAILING(RT_CHECK_NE(room, std::size_t{3})), "check failed at foundations/test_check.cpp:LINE: room != std::size_t{3} "
                                                   "with room = 3, std::size_t{3} = 3"},
        {FAILING(RT_CHECK_LT(0.1 + 0.2, 0.3)),
         "check failed at foundations/test_check.cpp:LINE: 0.1 + 0.2 < 0.3 with 0.1 + 0.2 = 0.30000000000000004, 0.3 = "
         "0.29999999999999999"},
        {FAILING(RT_CHECK(N < NMU && tau > 0, "the block " + std::to_string(N))),
         "check failed at foundations/test_check.cpp:LINE: N < NMU && tau > 0 (the block 12)"},
        {FAILING(RT_CHECK(N < NMU)), "check failed at foundations/test_check.cpp:LINE: N < NMU"},
        {FAILING(RT_FAIL("not a data descriptor")), "check failed at foundations/test_check.cpp:LINE: not a data descriptor"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_text(c.fail), c.text);
}

TEST(InternalChecks, AreBugsNotInputErrorsOrStops) {
    EXPECT_THROW(RT_CHECK_EQ(1, 2), rt::CheckFailure);
    EXPECT_THROW(RT_CHECK_EQ(1, 2), std::logic_error);
}

TEST(InternalChecks, ThatHoldEvaluateEachArgumentOnceAndBuildNoMessage) {
    int evaluated = 0, described = 0;
    const auto next = [&] { return ++evaluated; };
    const auto about = [&] { ++described; return std::string("about"); };
    RT_CHECK_EQ(next(), 1, about());
    RT_CHECK_LT(next(), 3, about());
    RT_CHECK(next() == 3, about());
    EXPECT_EQ(evaluated, 3);
    EXPECT_EQ(described, 0);
    EXPECT_THROW(RT_CHECK_GT(next(), 10, about()), rt::CheckFailure);
    EXPECT_EQ(evaluated, 4);
    EXPECT_EQ(described, 1);
}

}  // namespace
