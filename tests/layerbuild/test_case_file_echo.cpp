#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "case_file_helpers.hpp"
#include "layerbuild/case_file_writer.hpp"
#include "layerbuild/case_variable_table.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::padded;
using rt::layerbuild::testing::start_values;

std::string echo_text(const CaseVariables& v) {
    rt::text::StringSink sink;
    write_group(sink, v);
    std::string text;
    for (const std::string& line : sink.lines) text += line + "\n";
    return text;
}

// Every element of every variable different from its start value and from
// its neighbours, with awkward reals and texts.
CaseVariables awkward_values() {
    CaseVariables v = start_values();
    v.PLANET = "SATURN  ";
    v.NCOEFS = -17;
    v.WAVL = 0.1;
    for (int L = 1; L <= NSLOTS; ++L) {
        v.DELTAP(L) = 1.0 / (3.0 * L);
        v.TAUHG(L) = L % 3 == 0 ? 0.5 : -1.0;  // runs and single values
        v.THETA_MIN(L) = std::pow(10.0, -300 + 19 * L);
        v.G2(L) = -std::nextafter(1.0, 0.0) / L;
        v.PHASETAB(L) = L % 2 ? padded("tab'" + std::to_string(L) + "\"x", 20) : NOTAB;
        for (int k = 1; k <= NABSORB; ++k) {
            v.MRABSORB(k, L) = k * 1000 + L + 0.25;
            v.TAUABS(k, L) = (k == 2) ? 5e-324 : std::numeric_limits<double>::max() / (k * L);
        }
    }
    for (int k = 1; k <= 2 * NSLOTS; ++k) v.LAYERDEF(k) = k % 5 - 2;
    v.ABSCOEF(3) = 123456789.0;
    v.TITLE = std::string(100, 'T') + std::string(1, '\0') + "  'quoted', \"too\" / ! &END" ;
    v.TITLE.resize(132, '\0');
    v.OUTPUT = padded("out.txt", 255);
    v.AGG_FN = padded("!", 255);
    v.GR = -0.0;
    v.RAINLAYER = 2147483647;
    v.IES = -2147483647 - 1;
    for (int k = 1; k <= NVIEWS; ++k) v.EMISANG(k) = k % 4 ? 5.5 * k : NO_VIEW;
    return v;
}

using rt::layerbuild::testing::as_echoed;

TEST(CaseFileEcho, ReadingTheEchoBackGivesTheSameValues) {
    for (const CaseVariables& original : {start_values(), awkward_values()}) {
        // Read into the start values and into a block that differs
        // everywhere: every element must come from the echo itself.
        CaseVariables from_start = start_values();
        CaseVariables from_other = awkward_values() == original ? start_values() : awkward_values();
        const std::string text = echo_text(original);
        ASSERT_TRUE(rt::layerbuild::testing::read_first_group(text, from_start)) << text;
        ASSERT_TRUE(rt::layerbuild::testing::read_first_group(text, from_other));
        EXPECT_TRUE(from_start == as_echoed(original)) << text;
        // An unset text is a null value, which keeps what the block held:
        // unset in a run, where every case starts from the one before.
        if (!(original == start_values())) {
            EXPECT_TRUE(from_other == as_echoed(original)) << text;
        }
        EXPECT_EQ(text.find('\0'), std::string::npos) << "the echo is text";
        EXPECT_TRUE(std::signbit(from_other.GR) == std::signbit(original.GR));
    }
}

TEST(CaseFileEcho, IsOneGroupWithOneAssignmentPerVariable) {
    rt::text::StringSink sink;
    write_group(sink, start_values());
    ASSERT_GE(sink.lines.size(), 54u);
    EXPECT_EQ(sink.lines.front(), " &PFUNCS");
    EXPECT_EQ(sink.lines.back(), " /");
    // Start values are short enough for one line each, in declaration order.
    ASSERT_EQ(sink.lines.size(), 54u);
    // The views, unset, are left out.
    std::size_t line = 1;
    for (const CaseVariable& d : case_variable_table()) {
        if (!d.echoed_at_start) continue;
        EXPECT_EQ(sink.lines[line].rfind(" " + std::string(d.name) + " = ", 0), 0u) << sink.lines[line];
        ++line;
    }
    EXPECT_EQ(line, sink.lines.size() - 1);
    EXPECT_EQ(sink.lines[2], " NCOEFS = 256");
    EXPECT_EQ(sink.lines[4], " DELTAP = 32*0.0");
    EXPECT_EQ(sink.lines[30], " THETA_MIN = 32*1.0E+30");
    EXPECT_EQ(sink.lines[34], " SIZFN = '" + std::string(20, ' ') + "'");
}

// A case with views echoes EMISANG, and the echo reads back to the case.
TEST(CaseFileEcho, ShowsTheViewsOnceOneIsSet) {
    CaseVariables v = start_values();
    v.EMISANG(2) = 30.0;
    rt::text::StringSink sink;
    write_group(sink, v);
    ASSERT_EQ(sink.lines.size(), 55u);
    EXPECT_EQ(sink.lines[53], " EMISANG = -1.0, 30.0, 14*-1.0");
    CaseVariables back = start_values();
    ASSERT_TRUE(rt::layerbuild::testing::read_first_group(echo_text(v), back));
    EXPECT_TRUE(back == as_echoed(v));
}

TEST(CaseFileEcho, LongListsAreWrappedBetweenValues) {
    const CaseVariables v = awkward_values();
    rt::text::StringSink sink;
    write_group(sink, v);
    for (const std::string& line : sink.lines) {
        if (line.find('\'') == std::string::npos) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

}  // namespace
