// The cases of a case file read all at once, resolved as the run carries
// the variables over, and the checks made on them before any output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "case_file_helpers.hpp"
#include "layerbuild/case_checks.hpp"
#include "layerbuild/case_sequence.hpp"
#include "base/stop.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::start_values;

// Reads a whole text as a case file, starting from the run's start values. A fault in any group
// leaves as an InputError, and the caller then gets no cases at all.
std::vector<CaseInput> cases_of(const std::string& text) {
    std::istringstream in(text);
    CaseFileReader reader(in, "namlist.int");
    return read_cases(reader, start_values());
}

TEST(CaseSequence, EveryGroupIsResolvedAsTheRunCarriesItOver) {
    const auto cases = cases_of(
        "! three cases\n"
        "&PFUNCS NCOEFS=300 WAVL=0.5 ABSCOEF=1,2,3,4 TAUHG(2)=0.3 /\n"
        "\n"
        "&PFUNCS WAVL=0.6 /\n"
        "&PFUNCS NCOEFS=12 ABSCOEF(2)=5 /\n");
    // Fatal, because the lines below index three cases.
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0].line, 2);
    EXPECT_EQ(cases[1].line, 4);
    EXPECT_EQ(cases[2].line, 5);
    // The case that sets NCOEFS above 256 has it, to be limited and
    // reported when it runs; the next case inherits the limited value.
    EXPECT_EQ(cases[0].vars.NCOEFS, 300);
    EXPECT_EQ(cases[1].vars.NCOEFS, 256);
    EXPECT_EQ(cases[2].vars.NCOEFS, 12);
    // ABSCOEF does not carry over; everything else does.
    EXPECT_EQ(cases[0].vars.ABSCOEF(4), 4.0);
    EXPECT_EQ(cases[1].vars.ABSCOEF(4), 0.0);
    // The third group names only ABSCOEF(2), so element 1 is 0 and not the 1 that the first group
    // gave it.
    EXPECT_EQ(cases[2].vars.ABSCOEF(1), 0.0);
    EXPECT_EQ(cases[2].vars.ABSCOEF(2), 5.0);
    EXPECT_EQ(cases[1].vars.WAVL, 0.6);
    EXPECT_EQ(cases[2].vars.WAVL, 0.6);
    EXPECT_EQ(cases[2].vars.TAUHG(2), 0.3);
    CaseVariables second = cases[1].vars;
    // The second case already has the limited NCOEFS and a cleared ABSCOEF, so a further
    // carry_over must find nothing left to change. The comparison covers the whole set of
    // variables, not just those named here.
    carry_over(second);
    second.WAVL = 0.6;
    EXPECT_TRUE(second == cases[1].vars) << "a group that names nothing else changes nothing else";
}

TEST(CaseSequence, AFaultInALaterGroupIsRaisedBeforeAnyCase) {
    try {
        cases_of("&PFUNCS WAVL=0.5 /\n&PFUNCS WAVL=0.6 /\n&PFUNCS WAVL=0.7.1 /\n");
        ADD_FAILURE() << "accepted";
    } catch (const rt::InputError& e) {
        EXPECT_EQ(e.line(), 3);
    }
    // A text without any group is an empty list of cases here, not an error.
    EXPECT_TRUE(cases_of("").empty());
}

// A case that passes, changed in one place.
CaseVariables sound_case() {
    CaseVariables v = start_values();
    // The start values alone would not pass, as the checks need a positive solar flux.
    v.F0 = 1;
    v.WAVL = 0.5;
    v.TAURAY(1) = 0.2;
    // Marks slot 2 as the ground, which leaves slot 1 as the only layer.
    v.SPABND(2) = -1;
    v.GR = 0.3;
    return v;
}

TEST(CaseChecks, BoundsAreInclusiveAndFlagsKeepTheirMeaning) {
    rt::text::StringSink console;
    CaseChecker checker(console);
    CaseVariables v = sound_case();
    // The two albedos and GR take the limits 0 and 1 themselves; GR is tried at both ends, one in
    // each call of check.
    v.WP(1) = 1.0;
    v.WMIE(1) = 0.0;
    v.GR = 1.0;
    v.TAURAY(1) = -1;  // counts as 0
    v.TAUHG(1) = 0.5;
    v.AMU2(1) = 0.0;
    EXPECT_NO_THROW(checker.check(v));
    v.GR = 0.0;
    v.WP(3) = 5;       // below the ground slot: never read
    v.TAUMIE(3) = -1;
    EXPECT_NO_THROW(checker.check(v));
    // Covers both calls: accepted values must not cause a remark on the console either.
    EXPECT_TRUE(console.lines.empty());
}

TEST(CaseChecks, RefusedValuesNameTheVariableAndTheLayer) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(CaseVariables&);
        // A part of the expected message. Values appear there in rounded form, so 1.0000001 is
        // expected as 1. The leading blank in some entries makes sure the name is matched from its
        // first letter.
        const char* message;
    } faults[] = {
        {"albedo just above 1", [](CaseVariables& v) { v.WP(1) = 1.0000001; }, "Layer 1: WP(1) = 1 lies outside"},
        {"negative albedo", [](CaseVariables& v) { v.WAGG(1) = -0.5; }, "Layer 1: WAGG(1) = -0.5"},
        {"ground albedo", [](CaseVariables& v) { v.GR = -0.1; }, " GR = -0.1 lies outside [0, 1]"},
        {"no solar flux", [](CaseVariables& v) { v.F0 = -2; }, " F0 = -2: the solar flux"},
        {"negative wavelength", [](CaseVariables& v) { v.WAVL = -0.5; }, " WAVL = -0.5: a wavelength cannot"},
        {"no Fourier term", [](CaseVariables& v) { v.NCOEFS = 0; }, " NCOEFS = 0"},
        {"a title like the end record", [](CaseVariables& v) { v.TITLE.replace(0, 10, "end of run"); },
         "would read as the end of the layer database"},
        {"not a finite number", [](CaseVariables& v) { v.MRABSORB(2, 7) = 1.0 / 0.0; },
         " MRABSORB(2, 7) = inf is not a finite number"},
    };
    for (const auto& f : faults) {
        rt::text::StringSink console;
        CaseChecker checker(console);
        // Built anew for each fault, so a refusal can come only from the one change made to it.
        CaseVariables v = sound_case();
        f.change(v);
        try {
            checker.check(v);
            // Not fatal, so the remaining faults are still tried after one is wrongly accepted.
            ADD_FAILURE() << f.what << ": accepted";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(s.status(), 1);
            EXPECT_NE(std::string(s.what()).find(f.message), std::string::npos) << f.what << ": " << s.what();
        }
    }
}

}  // namespace
