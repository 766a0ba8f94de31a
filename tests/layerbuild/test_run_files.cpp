/*
 * Checks the 18-character date and time stamp, and the step that clears an old output file before
 * a new one is written. The stamp is tested with fixed times and then with the current time, where
 * only its form can be checked. The removal tests look at both the disk and the console text,
 * which on failure must come with a stop of status 1.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "layerbuild/run_files.hpp"
#include "layerbuild_run_helpers.hpp"
#include "base/stop.hpp"

namespace {

using namespace rt::layerbuild;

TEST(DATETIME, DayMonthYearAndTimeWithLeadingZeros) {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 0;
    t.tm_year = 107;  // 2007
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 9;
    EXPECT_EQ(date_time_stamp(t), "05-JAN-07 03:04:09");
    // A tm year counts from 1900 and only its last two digits are printed, so 200 gives 00 and the
    // stamp keeps its width.
    t.tm_mday = 31;
    t.tm_mon = 11;
    t.tm_year = 200;  // 2100
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    EXPECT_EQ(date_time_stamp(t), "31-DEC-00 23:59:58");
    const std::string now = DATETIME();
    EXPECT_EQ(now.size(), 18u);
    EXPECT_TRUE(rt::layerbuild::testing::is_date_stamp(now)) << now;
}

TEST(RENEW, RemovesAnOldFileAndLeavesNone) {
    rt::testing::ScratchDir dir;
    dir.write("TAPE10I.DAT", "old contents");
    rt::text::StringSink console;
    RENEW(dir.file("TAPE10I.DAT").string(), console);
    EXPECT_FALSE(dir.exists("TAPE10I.DAT"));
    RENEW(dir.file("TAPE10I.DAT").string(), console);  // no file: nothing to remove
    EXPECT_FALSE(dir.exists("TAPE10I.DAT"));
    EXPECT_TRUE(console.lines.empty());
}

// The parent directories do not exist, so creating the file fails even though there is no old file
// to remove.
TEST(RENEW, AFileThatCannotBeCreatedStops) {
    rt::testing::ScratchDir dir;
    rt::text::StringSink console;
    const std::string name = dir.file("no/such/dir").string();
    try {
        RENEW(name, console);
        FAIL() << "no stop";
    } catch (const rt::Stop& s) {
        EXPECT_EQ(s.status(), 1);
        ASSERT_EQ(console.lines.size(), 1u);
        // ('Could not open ', A20): the name cut to its first 20 characters.
        EXPECT_EQ(console.lines[0], "Could not open " + name.substr(0, 20));
    }
    // Without this the first message would still stand at index 0.
    console.lines.clear();
    try {
        RENEW("missing/x", console);
        FAIL() << "no stop";
    } catch (const rt::Stop&) {
        EXPECT_EQ(console.lines.at(0), "Could not open            missing/x") << "right-justified in 20 columns";
    }
}

}  // namespace
