// The echo of the case file in SINGLE.OUT is a case file: on every bundled
// example, the echoes of its cases, run as namlist.int, give the same layer
// database, record for record up to the end record (the title stamps aside),
// and SINGLE.OUT holds text only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/layer_database.hpp"
#include "layerbuild_run_helpers.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using rt::testing::ScratchDir;
using rt::testing::unstamped;

// The records before the end record and its "end of run", title stamps
// blanked (the end record's tag of the kept case file differs with it).
std::string records_of(const std::string& database) {
    const std::size_t R = rt::db::RECORD_BYTES;
    for (std::size_t n = 1; n * R <= database.size(); ++n)
        if (database.compare((n - 1) * R, 10, "end of run") == 0) return unstamped(database.substr(0, (n - 1) * R + 10));
    return unstamped(database);
}

TEST(EchoOfExamples, RunAsTheCaseFileGivesTheSameDatabase) {
    const fs::path examples = fs::path(SKYRT_FIXTURES) / ".." / ".." / "examples";
    int seen = 0;
    for (const auto& example : fs::directory_iterator(examples)) {
        if (!fs::exists(example.path() / "namlist.int")) continue;
        ++seen;
        const std::string name = example.path().filename().string();
        ScratchDir first, second;
        for (const auto& f : fs::directory_iterator(example.path()))
            if (f.is_regular_file()) {
                fs::copy_file(f.path(), first.file(f.path().filename().string()));
                fs::copy_file(f.path(), second.file(f.path().filename().string()));
            }
        ASSERT_EQ(first.run(SKYRT_LAYERBUILD, {}).status, 0) << name;
        const std::string single_out = first.read("SINGLE.OUT");
        EXPECT_EQ(single_out.find('\0'), std::string::npos) << name << ": SINGLE.OUT holds a NUL";
        const std::string echo = rt::layerbuild::testing::echo_text(first.lines("SINGLE.OUT"));
        ASSERT_FALSE(echo.empty()) << name;
        second.write("namlist.int", echo);
        const auto again = second.run(SKYRT_LAYERBUILD, {});
        ASSERT_EQ(again.status, 0) << name << ": " << again.err;
        EXPECT_TRUE(records_of(second.read("TAPE10I.DAT")) == records_of(first.read("TAPE10I.DAT")))
            << name << ": the echo makes another database";
    }
    EXPECT_GE(seen, 6);
}

}  // namespace
