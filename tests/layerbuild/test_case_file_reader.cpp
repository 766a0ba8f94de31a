/*
 * Pins down how a PFUNCS group in a case file turns into values of CaseVariables. Two tests first
 * fix the table of names and the start values, since later checks judge "unchanged" against those
 * start values. Two tables of short texts then drive two parameterized tests: accepted forms go
 * through read_first_group and end in a check of the variables, while refused ones must end in an
 * InputError whose file, line and message are compared. The tests between the tables read several
 * groups, or none, and show what the variables hold after each read.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "case_file_helpers.hpp"
#include "base/stop.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::padded;
using rt::layerbuild::testing::read_first_group;
using rt::layerbuild::testing::read_one;
using rt::layerbuild::testing::start_values;

TEST(CaseVariableTable, DeclaresTheFiftyThreeVariablesInGroupOrder) {
    const char* expected[] = {
        "PLANET",   "NCOEFS",   "WAVL",    "DELTAP",    "SPABND",  "NMIE",     "F1",       "G1",
        "G2",       "WP",       "A",       "B",         "AMU1",    "AMU2",     "WMIE",     "MRABSORB",
        "OUTPUT",   "TITLE",    "REGION",  "ABSCOEF",   "LAT",     "TAURAY",   "TAUHG",    "TAUMIE",
        "TAUABS",   "NMIEPTS",  "RSURFACE", "XLARGE",   "G",       "THETA_MIN", "TAUTAB",  "WTAB",
        "PHASETAB", "SIZFN",    "STRUCFN", "LAYERDEF",  "WAVLMIN", "WAVLMAX",  "GR",       "F0",
        "CH4FAC",   "HAPKE_B0", "HAPKE_B", "HAPKE_C",   "HAPKE_H", "AGG_FN",   "TAUAGG",   "WAGG",
        "RAINLAYER", "KABS",    "NTES",    "IES",      "EMISANG"};
    const auto table = case_variable_table();
    // Has to be fatal: the loop below runs to table.size() and indexes expected with the same k,
    // so a longer table would read past the 53 names.
    ASSERT_EQ(table.size(), 53u);
    for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].name, expected[k]) << "entry " << k + 1;
}

TEST(CaseVariableTable, StartValuesOfTheRun) {
    const CaseVariables v = start_values();
    EXPECT_EQ(v.PLANET, "titan   ");
    EXPECT_EQ(v.NCOEFS, 256);
    // The text is 255 characters long: the 10 of the name and 245 NULs. The unset part is NUL
    // here, while texts read from a group are padded with blanks, so the two kinds of filling must
    // not be mixed up in a comparison.
    EXPECT_EQ(v.OUTPUT, "SINGLE.OUT" + std::string(245, '\0'));
    EXPECT_EQ(v.TITLE, std::string(132, '\0'));
    EXPECT_EQ(v.REGION, std::string(3, '\0'));
    EXPECT_EQ(v.AGG_FN, std::string(255, '\0'));
    // SIZFN and STRUCFN start as blanks, unlike TITLE, REGION and AGG_FN, which start as NULs.
    EXPECT_EQ(v.SIZFN, std::string(20, ' '));
    EXPECT_EQ(v.STRUCFN, std::string(20, ' '));
    EXPECT_EQ(v.CH4FAC, 1.0);
    for (int L = 1; L <= NSLOTS; ++L) {
        // This start value is not zero, which lets the null-value case further down tell a kept
        // element from one that was overwritten with 0.
        EXPECT_EQ(v.THETA_MIN(L), 1.0E30);
        EXPECT_EQ(v.PHASETAB(L), NOTAB);
        EXPECT_EQ(v.TAUHG(L), 0.0);
        EXPECT_EQ(v.MRABSORB(4, L), 0.0);
    }
    // LAYERDEF holds two entries for each slot, so its last valid subscript is 64 where TAUHG ends
    // at 32.
    for (int k = 1; k <= 2 * NSLOTS; ++k) EXPECT_EQ(v.LAYERDEF(k), 0);
    EXPECT_EQ(v.WAVL, 0.0);
    EXPECT_EQ(v.RAINLAYER, 0);
}

// ---- every syntax form: a group and what it must leave in the variables ----

struct SyntaxCase {
    const char* what;
    const char* text;
    // Runs only after the group was read successfully; it gets the variables as the group left
    // them.
    std::function<void(const CaseVariables&)> check;
};

// GoogleTest prints a parameter through this operator, found by argument-dependent lookup because
// it stands in the same namespace as SyntaxCase. Without it a failing case would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const SyntaxCase& c) { return o << c.what; }

class CaseFileSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(CaseFileSyntax, ReadsTheValues) {
    const SyntaxCase& c = GetParam();
    // Each row begins with fresh start values, so no row depends on an earlier one and an element
    // the text does not name can be compared with its start value.
    CaseVariables v = start_values();
    // A fatal assertion, because the checks would mean nothing on variables that no group has
    // filled.
    ASSERT_TRUE(read_first_group(c.text, v)) << c.what;
    c.check(v);
}

const SyntaxCase syntax_cases[] = {
    {"ampersand marker, slash end", "&PFUNCS NCOEFS=16 /\n", [](const CaseVariables& v) { EXPECT_EQ(v.NCOEFS, 16); }},
    {"dollar marker in lower case, $end", "$pfuncs\n ncoefs = 16\n$end\n",
     [](const CaseVariables& v) { EXPECT_EQ(v.NCOEFS, 16); }},
    {"&END in mixed case", "&PfUnCs WAVL=0.5 &End", [](const CaseVariables& v) { EXPECT_EQ(v.WAVL, 0.5); }},
    {"separators: commas, blanks and line ends",
     "&PFUNCS WAVL=0.5,WAVLMIN = 0.4\n  WAVLMAX=\n0.6 , GR=0.3\n/",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.WAVL, 0.5);
         EXPECT_EQ(v.WAVLMIN, 0.4);
         // The line end between the equals sign and 0.6 counts as a blank, so a value may stand on
         // the line after its name.
         EXPECT_EQ(v.WAVLMAX, 0.6);
         EXPECT_EQ(v.GR, 0.3);
     }},
    {"whole array in storage order, the rest unchanged", "&PFUNCS TAUHG = 0.1, 0.2 0.3 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.TAUHG(1), 0.1);
         EXPECT_EQ(v.TAUHG(2), 0.2);
         EXPECT_EQ(v.TAUHG(3), 0.3);
         // Three values for 32 elements are accepted: a list shorter than the array leaves the
         // tail alone.
         EXPECT_EQ(v.TAUHG(4), 0.0);
     }},
    {"4 x 32 array: the absorber index runs fastest", "&PFUNCS MRABSORB = 1, 2, 3, 4, 5 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.MRABSORB(1, 1), 1.0);
         EXPECT_EQ(v.MRABSORB(4, 1), 4.0);
         // Values 1 to 4 fill the four absorbers of layer 1, so the fifth lands on absorber 1 of
         // layer 2.
         EXPECT_EQ(v.MRABSORB(1, 2), 5.0);
         EXPECT_EQ(v.MRABSORB(2, 2), 0.0);
     }},
    {"subscripted start element", "&PFUNCS TAUHG(3) = 0.7, 0.8 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.TAUHG(2), 0.0);
         EXPECT_EQ(v.TAUHG(3), 0.7);
         EXPECT_EQ(v.TAUHG(4), 0.8);
         EXPECT_EQ(v.TAUHG(5), 0.0);
     }},
    {"two subscripts, the list going on into the next layer", "&PFUNCS TAUABS( 4 , 5 ) = 7, 8 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.TAUABS(4, 5), 7.0);
         // (4, 5) is the last absorber of layer 5, so the next element in storage order is (1, 6)
         // and not (4, 6).
         EXPECT_EQ(v.TAUABS(1, 6), 8.0);
         EXPECT_EQ(v.TAUABS(3, 5), 0.0);
     }},
    {"last element by subscript", "&PFUNCS TAUHG(32) = 9 LAYERDEF(64) = 3 /",
     [](const CaseVariables& v) {
         // Both subscripts are the last valid ones. The name LAYERDEF after the 9 also ends the
         // value list of TAUHG, with only a blank between them.
         EXPECT_EQ(v.TAUHG(32), 9.0);
         EXPECT_EQ(v.LAYERDEF(64), 3);
     }},
    {"repeat counts", "&PFUNCS TAUHG = 2*0.1, 3*0.5 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.TAUHG(1), 0.1);
         EXPECT_EQ(v.TAUHG(2), 0.1);
         // 2*0.1 takes elements 1 and 2, so 3*0.5 covers 3 to 5 and element 6 is not reached.
         for (int L = 3; L <= 5; ++L) EXPECT_EQ(v.TAUHG(L), 0.5);
         EXPECT_EQ(v.TAUHG(6), 0.0);
     }},
    {"r* alone and empty places keep elements",
     "&PFUNCS THETA_MIN = 1.0, 2*, 4.0 ,, 6.0\n G = , 2.0 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.THETA_MIN(1), 1.0);
         // Trace of the list: 1.0 goes to element 1, 2* passes over 2 and 3, 4.0 goes to 4, the
         // empty place between the two commas passes over 5, and 6.0 goes to 6.
         EXPECT_EQ(v.THETA_MIN(2), 1.0E30);
         EXPECT_EQ(v.THETA_MIN(3), 1.0E30);
         EXPECT_EQ(v.THETA_MIN(4), 4.0);
         EXPECT_EQ(v.THETA_MIN(5), 1.0E30);
         EXPECT_EQ(v.THETA_MIN(6), 6.0);
         // A comma straight after the equals sign is already an empty place, so the 2.0 belongs to
         // element 2.
         EXPECT_EQ(v.G(1), 0.0);
         EXPECT_EQ(v.G(2), 2.0);
     }},
    {"texts in apostrophes and quotation marks, padded with blanks",
     "&PFUNCS PLANET='SATURN' SIZFN = \"dist.dat\" REGION='N' /",
     [](const CaseVariables& v) {
         // PLANET is 8 characters wide, so the six letters are followed by two blanks. The width
         // is part of the value, and a comparison with the bare word would fail.
         EXPECT_EQ(v.PLANET, "SATURN  ");
         EXPECT_EQ(v.SIZFN, padded("dist.dat", 20));
         EXPECT_EQ(v.REGION, "N  ");
     }},
    {"a long text is cut, a doubled delimiter stands for itself",
     "&PFUNCS PLANET='JUPITER-LIKE' TITLE='Titan''s haze' STRUCFN=\"a \"\"b\"\"\" /",
     [](const CaseVariables& v) {
         // The text has 12 characters and PLANET keeps the first 8, hyphen included; the excess is
         // dropped without an error.
         EXPECT_EQ(v.PLANET, "JUPITER-");
         EXPECT_EQ(v.TITLE, padded("Titan's haze", 132));
         // Of the three quotation marks at the end of the input, the first two give one mark in
         // the text and the third closes it.
         EXPECT_EQ(v.STRUCFN, padded("a \"b\"", 20));
     }},
    {"a text may hold separators and the end marker", "&PFUNCS TITLE='a, b / c ! d &END' /",
     [](const CaseVariables& v) { EXPECT_EQ(v.TITLE, padded("a, b / c ! d &END", 132)); }},
    {"repeated text in an array", "&PFUNCS PHASETAB(2) = 2*'tab.dat' /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.PHASETAB(1), NOTAB);
         EXPECT_EQ(v.PHASETAB(2), padded("tab.dat", 20));
         // The repeat count starts at the subscripted element, so 2* fills 2 and 3 while 1 and 4
         // on either side keep NOTAB.
         EXPECT_EQ(v.PHASETAB(3), padded("tab.dat", 20));
         EXPECT_EQ(v.PHASETAB(4), NOTAB);
     }},
    {"real forms", "&PFUNCS F1 = 1.5E3, 1.5d-2, .5, 3, -2., +4, 1e+2, -0.25E-1 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.F1(1), 1500.0);
         // A d marks an exponent just as E does. The exact comparison holds only if 1.5d-2 is
         // converted to the same double as the literal 0.015.
         EXPECT_EQ(v.F1(2), 0.015);
         EXPECT_EQ(v.F1(3), 0.5);
         // A number without a decimal point is accepted for a real variable. The reverse is
         // refused: 16.0 for the integer NCOEFS is one of the bad cases.
         EXPECT_EQ(v.F1(4), 3.0);
         EXPECT_EQ(v.F1(5), -2.0);
         EXPECT_EQ(v.F1(6), 4.0);
         EXPECT_EQ(v.F1(7), 100.0);
         EXPECT_EQ(v.F1(8), -0.025);
     }},
    {"integers with signs", "&PFUNCS LAYERDEF = -1, +2, 3 NTES=-7 /",
     [](const CaseVariables& v) {
         EXPECT_EQ(v.LAYERDEF(1), -1);
         EXPECT_EQ(v.LAYERDEF(2), 2);
         EXPECT_EQ(v.LAYERDEF(3), 3);
         EXPECT_EQ(v.NTES, -7);
     }},
    {"names in either case, last assignment wins", "&PFUNCS wavl=0.1 Wavl=0.2 tauHG(2)=1 /",
     [](const CaseVariables& v) {
         // Both spellings reach the same variable, and a repeated name is no error: the later 0.2
         // replaces 0.1.
         EXPECT_EQ(v.WAVL, 0.2);
         EXPECT_EQ(v.TAUHG(2), 1.0);
     }},
    {"comments after an exclamation mark, blank lines before the group",
     "\n! a Titan case\n\n&PFUNCS ! start\n WAVL=0.5 ! wavelength\n/ trailing words are ignored\n",
     [](const CaseVariables& v) { EXPECT_EQ(v.WAVL, 0.5); }},
    {"CR LF line ends", "&PFUNCS\r\n PLANET='TITAN'\r\n WAVL=0.5\r\n/\r\n",
     [](const CaseVariables& v) {
         // The carriage return must count as part of the line end; left in place, it would be
         // taken for a character of the group.
         EXPECT_EQ(v.PLANET, "TITAN   ");
         EXPECT_EQ(v.WAVL, 0.5);
     }},
    {"a name with no values changes nothing", "&PFUNCS WAVL= GR=0.2 /",
     [](const CaseVariables& v) {
         // GR is followed by an equals sign and so opens a new assignment instead of being read as
         // a value of WAVL, which keeps its start value.
         EXPECT_EQ(v.WAVL, 0.0);
         EXPECT_EQ(v.GR, 0.2);
     }},
    {"a text going on over a line end", "&PFUNCS TITLE='first\n second' /",
     [](const CaseVariables& v) { EXPECT_EQ(v.TITLE, padded("first second", 132)); }},
};

// Makes one test of each row of the table; without it the TEST_P body above would run for no text
// at all.
INSTANTIATE_TEST_SUITE_P(Forms, CaseFileSyntax, ::testing::ValuesIn(syntax_cases));

TEST(CaseFileReader, GroupsFollowOneAnotherAndCarryOver) {
    std::istringstream in(
        "&PFUNCS WAVL=0.5 TAUHG=3*0.2 ABSCOEF=1,2 /\n"
        "&PFUNCS WAVL=0.6 WAVLMIN=0.55 WAVLMAX=0.65 /\n");
    CaseFileReader reader(in, "namlist.int");
    // One set of variables serves every read below. That is what makes the carry-over visible, as
    // read_group changes only what a group names.
    CaseVariables v = start_values();
    ASSERT_TRUE(reader.read_group(v));
    EXPECT_EQ(v.ABSCOEF(2), 2.0);
    ASSERT_TRUE(reader.read_group(v));
    EXPECT_EQ(v.WAVL, 0.6);
    EXPECT_EQ(v.WAVLMIN, 0.55);
    EXPECT_EQ(v.TAUHG(3), 0.2) << "a variable the second group does not name keeps its value";
    EXPECT_FALSE(reader.read_group(v)) << "end of file after the last group";
}

TEST(CaseFileReader, AGroupMayFollowTheEndMarkerOnItsLineAndARemarkIsSkipped) {
    std::istringstream in(
        "&PFUNCS WAVL=0.5 / &PFUNCS WAVL=0.6 &END\n"
        "&PFUNCS WAVL=0.7 / the third case, at 0.7 um\n");
    CaseFileReader reader(in, "namlist.int");
    CaseVariables v = start_values();
    // The first two groups share a line, so the reader must go on right after the first slash. The
    // words after the third slash start no group and are passed over, which the final false result
    // confirms.
    for (double wavl : {0.5, 0.6, 0.7}) {
        ASSERT_TRUE(reader.read_group(v)) << wavl;
        EXPECT_EQ(v.WAVL, wavl);
    }
    EXPECT_FALSE(reader.read_group(v));
}

TEST(CaseFileReader, EndOfFileWithoutGroupLeavesTheVariables) {
    for (const char* text : {"", "\n\n", "! only a comment\n   \n"}) {
        CaseVariables v = start_values();
        // Differs from the start value 0.0, so a reader that reset the variables at the end of the
        // file would be noticed as well as one that assigned to them.
        v.WAVL = 0.7;
        EXPECT_FALSE(read_first_group(text, v)) << '"' << text << '"';
        EXPECT_EQ(v.WAVL, 0.7);
    }
}

// ---- bad input: every fault names the file and the line ----

struct BadCase {
    const char* what;
    const char* text;
    long line;
    const char* message;  // a part of the message
};

std::ostream& operator<<(std::ostream& o, const BadCase& c) { return o << c.what; }

class BadCaseFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCaseFile, IsAnInputErrorNamingFileAndLine) {
    const BadCase& c = GetParam();
    CaseVariables v = start_values();
    // A mark that no text in the table assigns. Some texts set WAVL=0.5 before their fault, so a
    // reader that stored values as it went would destroy the mark.
    v.WAVL = 0.123;
    try {
        read_first_group(c.text, v);
        // Reached only if nothing was thrown; FAIL then leaves the test at once.
        FAIL() << c.what << ": no error";
    } catch (const rt::InputError& e) {
        EXPECT_EQ(e.file(), "namlist.int") << c.what;
        EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        // rfind with position 0 can match only at the very beginning, so this demands that the
        // message starts with the file name and line number.
        EXPECT_EQ(std::string(e.what()).rfind("namlist.int, line " + std::to_string(c.line) + ": ", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(v.WAVL, 0.123) << c.what << ": a group that fails changes nothing";
}

// Array limits are tried just past the edge: 30*0.1 and three more values make 33 for the 32
// elements of TAUHG, and 5* passes over one place more than the four of ABSCOEF, so skipped places
// count towards the bound as well.
const BadCase bad_cases[] = {
    {"missing equals sign", "&PFUNCS\n WAVL 0.5 /", 2, "'=' expected after WAVL"},
    {"unknown variable", "&PFUNCS\n WAVL=0.5\n NCOEF=3 /", 3, "unknown variable NCOEF"},
    {"subscript above the bound", "&PFUNCS TAUHG(33)=1 /", 1, "subscript out of bounds in TAUHG(33)"},
    {"subscript zero", "&PFUNCS\n\n TAUHG(0)=1 /", 3, "subscript out of bounds in TAUHG(0)"},
    {"first subscript of a 4 x 32 array", "&PFUNCS MRABSORB(5, 1)=1 /", 1, "subscript out of bounds in MRABSORB(5, 1)"},
    {"second subscript of a 4 x 32 array", "&PFUNCS TAUABS(1, 33)=1 /", 1, "subscript out of bounds in TAUABS(1, 33)"},
    {"one subscript for a 4 x 32 array", "&PFUNCS MRABSORB(3)=1 /", 1, "MRABSORB takes 2 subscripts"},
    {"subscript on a scalar", "&PFUNCS WAVL(1)=1 /", 1, "WAVL is not an array"},
    {"malformed subscript", "&PFUNCS TAUHG(x)=1 /", 1, "malformed subscript of TAUHG"},
    {"too many values for an array", "&PFUNCS\n TAUHG = 30*0.1,\n 0.2, 0.3, 0.4 /", 3, "too many values for TAUHG"},
    {"too many values from a start element", "&PFUNCS TAUHG(31) = 1, 2, 3 /", 1, "too many values for TAUHG"},
    {"too many values for a scalar", "&PFUNCS NCOEFS = 16, 17 /", 1, "too many values for NCOEFS"},
    {"repeat past the end", "&PFUNCS LAYERDEF = 65*1 /", 1, "too many values for LAYERDEF"},
    {"null values past the end", "&PFUNCS ABSCOEF = 5* /", 1, "too many values for ABSCOEF"},
    // Counts as large as an int holds must not wrap around the bound check.
    {"largest repeat from a start element", "&PFUNCS TAUHG(2) = 2147483647*0.1 /", 1, "too many values for TAUHG"},
    {"largest null repeat from a start element", "&PFUNCS TAUHG(2) = 2147483647*, 5.0 /", 1,
     "too many values for TAUHG"},
    {"malformed real", "&PFUNCS WAVL = 0.5.1 /", 1, "malformed number '0.5.1' for WAVL"},
    {"exponent without digits", "&PFUNCS F1(2) = 1.0E /", 1, "malformed number '1.0E' for F1(2)"},
    {"word for a number", "&PFUNCS WAVL = half /", 1, "malformed number 'half' for WAVL"},
    {"real for an integer", "&PFUNCS NCOEFS = 16.0 /", 1, "malformed integer '16.0' for NCOEFS"},
    {"number out of range", "&PFUNCS WAVL = 1.0E999 /", 1, "out of range"},
    {"integer out of range", "&PFUNCS NCOEFS = 99999999999 /", 1, "malformed integer"},
    {"zero repeat count", "&PFUNCS TAUHG = 0*1.0 /", 1, "repeat count"},
    {"text without delimiters", "&PFUNCS PLANET = SATURN /", 1, "must be a text in apostrophes"},
    {"number for a text", "&PFUNCS SIZFN = 3 /", 1, "must be a text in apostrophes"},
    {"text for a number", "&PFUNCS WAVL = '0.5' /", 1, "WAVL takes numbers"},
    {"unterminated text", "&PFUNCS TITLE = 'open\n WAVL=0.5 /\n", 2, "ends inside the text value that starts on line 1"},
    {"group without end marker", "&PFUNCS\n WAVL=0.5\n", 2, "no end marker"},
    {"text outside a group", "PFUNCS WAVL=0.5 /", 1, "text outside a group"},
    {"another group name", "\n&OTHER WAVL=0.5 /", 2, "'&OTHER' found where a group"},
    {"&END outside a group", "&END", 1, "'&END' found where a group"},
    {"stray word inside a group", "&PFUNCS WAVL=0.5 &STOP", 1, "'&STOP' found inside group PFUNCS"},
    {"stray character", "&PFUNCS\n (3) = 1 /", 2, "unexpected character '('"},
};

// As with the forms above, each row becomes its own test, so one wrong message does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(Faults, BadCaseFile, ::testing::ValuesIn(bad_cases));

}  // namespace
