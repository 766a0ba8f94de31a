// Input side of the text-layout engine: fixed-column reads through a layout
// and free-form reads, from files written into a scratch folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "text/text_layout.hpp"
#include "support/test_support.hpp"

namespace {

using rt::InputError;
using rt::text::LineReader;
using rt::text::TextTarget;

// Used to put fields in their columns: a three-column number followed by blanks(21) makes the next
// field start in column 25.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A file with the given content and a reader on it.
class InputFile {
public:
    // The members are initialised in the order of their declaration, so dir_ exists when path_ is
    // formed from it. The reader is created in the body because the content must be on disk before
    // the file is opened.
    explicit InputFile(const std::string& content, const std::string& name = "input.dat")
        : path_(dir_.file(name).string()) {
        dir_.write(name, content);
        reader_.emplace(path_);
    }
    // Hands out the same reader at each call, so successive reads carry on from the line where the
    // previous one stopped.
    LineReader& in() { return *reader_; }
    const std::string& path() const { return path_; }

private:
    rt::testing::ScratchDir dir_;
    std::string path_;
    std::optional<LineReader> reader_;
};

// Reads one real from a single line. The added newline makes an empty string an empty line rather
// than an empty file, and the start value -999 shows whether a blank field really stored its 0.
double read_real(const char* layout, const std::string& line) {
    InputFile file(line + "\n");
    double x = -999.0;
    EXPECT_TRUE(rt::text::read(file.in(), layout, {&x}));
    return x;
}

// ------------------------------------------------------- fixed columns

TEST(TextInputFixed, StructureFileServesBothColumnLayouts) {
    // Layer number in columns 1-3, pressures in 25-33 and 35-43, blanks in
    // columns 4, 24, 34 and 44.
    const std::string content = "STRUCTURE OF THE MODEL\n"
                                " N  ....  PTOP      PBOT\n"
                                "  1" + blanks(21) + "    100.0" + " " + "   1500.5\n" +
                                " 12" + blanks(21) + "   1500.5" + " " + "    12345\n";
    // The first layout takes the pressures from columns 25-34 and 35-44, the second from 24-33 and
    // 34-43. The windows differ by one column, and the blanks in 24, 34 and 44 make both give the
    // same numbers. In the last line, a trailing blank taken as a zero would turn 12345 into
    // 123450 under the first layout.
    for (const char* layout : {"(I4, T25, F10.0, T35, F10.0)", "(I3, 20X, 2F10.0)"}) {
        SCOPED_TRACE(layout);
        InputFile file(content);
        // A read without targets still uses up a line, which is how the two headings are skipped.
        ASSERT_TRUE(rt::text::read(file.in(), "(A)", {}));
        ASSERT_TRUE(rt::text::read(file.in(), "(A)", {}));
        std::vector<int> numbers;
        std::vector<double> tops, bottoms;
        int n = 0;
        double top = 0.0, bottom = 0.0;
        while (rt::text::read(file.in(), layout, {&n, &top, &bottom})) {
            numbers.push_back(n);
            tops.push_back(top);
            bottoms.push_back(bottom);
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 12}));
        EXPECT_EQ(tops, (std::vector<double>{100.0, 1500.5}));
        EXPECT_EQ(bottoms, (std::vector<double>{1500.5, 12345.0}));
        // Two headings and two data lines: the read that met the end of the file did not advance
        // the count.
        EXPECT_EQ(file.in().line_number(), 4);
    }
}

// The comparison is exact, so an implied decimal point or an exponent must lead to the same double
// as the literal in the table.
TEST(TextInputFixed, RealFields) {
    struct Case {
        const char* layout;
        std::string line;
        double expected;
    };
    // Where a field has no point, the implied one is set before the exponent applies: 12345E-2
    // under E10.4 is 1.2345 times 0.01, or 0.012345.
    const std::vector<Case> cases = {
        {"(F10.0)", "      1234", 1234.0},
        {"(F10.2)", "      1234", 12.34},   // last d digits are the fraction
        {"(F10.2)", "     12.5 ", 12.5},    // a written point wins
        {"(F3.0)", "1.5", 1.5},
        {"(F5.2)", " 1 2 ", 0.12},          // blanks are ignored
        {"(F8.3)", "-1 2 3 4", -1.234},
        {"(F10.0)", "   1.5E+03", 1500.0},
        {"(F10.0)", "     1.5D3", 1500.0},
        {"(F10.0)", "    2.5e-2", 0.025},
        {"(F10.0)", "     1.5+3", 1500.0},  // signed exponent without a letter
        {"(F10.0)", "     1.5-3", 0.0015},
        {"(E10.4)", "12345E-2  ", 0.012345},
        {"(G10.3)", "   2.5e1  ", 25.0},
        {"(F10.0)", "       -.5", -0.5},
        {"(F10.0)", "        +7", 7.0},
        {"(F10.0)", "          ", 0.0},     // all blank
        {"(F10.0)", "", 0.0},               // beyond the end of a short line
        {"(F5.0)", "  0.1234567", 0.1},     // only five columns belong to the field
        {"(2X, F4.1)", "9912.5", 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " \"" + c.line + "\"");
        EXPECT_EQ(read_real(c.layout, c.line), c.expected);
    }
}

TEST(TextInputFixed, IntegerFields) {
    struct Case {
        const char* layout;
        std::string line;
        int expected;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int,
    // and the minus sign is applied only after the literal has its type.
    const std::vector<Case> cases = {
        {"(I5)", "  -42", -42}, {"(I5)", " 4 2 ", 42}, {"(I3)", "   ", 0},
        {"(I3)", "+7", 7},      {"(I2)", "123", 12},   {"(I11)", "-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " \"" + c.line + "\"");
        InputFile file(c.line + "\n");
        int n = -999;
        ASSERT_TRUE(rt::text::read(file.in(), c.layout, {&n}));
        EXPECT_EQ(n, c.expected);
    }
}

// The length in TextTarget acts as that of a fixed-length variable. A plain A takes its width from
// it, so abcdef into 2 gives ab. With A5 and a length of 3, the field abcde is read first and its
// last three characters, cde, are kept.
TEST(TextInputFixed, CharacterFieldsFitTheVariable) {
    struct Case {
        const char* layout;
        std::string line;
        std::size_t length;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"(A)", "abc", 10, "abc       "},       // padded
        {"(A)", "abcdef", 2, "ab"},            // cut
        {"(1X, A)", " name.dat  ", 8, "name.dat"},
        {"(A5)", "abcdefgh", 10, "abcde     "},  // w < length: padded
        {"(A5)", "abcdefgh", 3, "cde"},          // w > length: rightmost characters
        {"(A4)", "ab", 6, "ab    "},             // short line reads as blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " \"" + c.line + "\"");
        InputFile file(c.line + "\n");
        // Old content that must be replaced completely, in its length as well as its characters.
        std::string text = "old";
        ASSERT_TRUE(rt::text::read(file.in(), c.layout, {TextTarget{&text, c.length}}));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TextInputFixed, PositionsSlashesAndReversion) {
    InputFile file("12  34\n 1\n 2\n  1.5  2.5\n  3.5  9.9\n  7.0\n");
    int a = 0, b = 0;
    // T5 jumps ahead to 34 and T1 goes back to the start of the same line, so the targets are
    // filled in the order of the layout and not of the columns.
    ASSERT_TRUE(rt::text::read(file.in(), "(T5, I2, T1, I2)", {&a, &b}));
    EXPECT_EQ(a, 34);
    EXPECT_EQ(b, 12);
    ASSERT_TRUE(rt::text::read(file.in(), "(I2, /, I2)", {&a, &b}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(file.in().line_number(), 3);
    // Two fields per line: the third value comes from a new line, and the
    // rest of that line is skipped.
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(rt::text::read(file.in(), "(2F5.1)", {&x, &y, &z}));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.5);
    EXPECT_EQ(z, 3.5);
    ASSERT_TRUE(rt::text::read(file.in(), "(F5.1)", {&x}));
    EXPECT_EQ(x, 7.0);
    // At the end of the file the read returns false and leaves the target as it was.
    EXPECT_FALSE(rt::text::read(file.in(), "(F5.1)", {&x}));
    EXPECT_EQ(x, 7.0);
}

TEST(TextInputFixed, CarriageReturnsAreNotPartOfALine) {
    InputFile file("  1\r\n  2.5\r\nname\r\n");
    int n = 0;
    double x = 0.0;
    std::string name;
    ASSERT_TRUE(rt::text::read(file.in(), "(I3)", {&n}));
    ASSERT_TRUE(rt::text::read(file.in(), "(F5.0)", {&x}));
    // The field is wider than the word, so a carriage return left in the line would show up as its
    // fifth character. The two numeric fields above end just before theirs.
    ASSERT_TRUE(rt::text::read(file.in(), "(A)", {TextTarget{&name, 6}}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(name, "name  ");
}

TEST(TextInputFixed, MalformedFieldNamesFileLineColumnsAndText) {
    // The number and the blanks take 24 columns, so the malformed field fills columns 25-34. The
    // message must quote all ten characters, blanks included.
    InputFile file("heading\n   7" + blanks(20) + "   1.2.3  \n  1.5\n99999999999\n", "struct.dat");
    ASSERT_TRUE(rt::text::read(file.in(), "(A)", {}));
    int n = 0;
    double p = 0.0;
    try {
        rt::text::read(file.in(), "(I4, T25, F10.0)", {&n, &p});
        FAIL() << "no error for a malformed number";
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), file.path());
        EXPECT_EQ(e.line(), 2);
        const std::string what = e.what();
        EXPECT_NE(what.find("columns 25-34"), std::string::npos) << what;
        EXPECT_NE(what.find("\"   1.2.3  \""), std::string::npos) << what;
    }
    try {
        rt::text::read(file.in(), "(I5)", {&n});
        FAIL() << "no error for a real in an integer field";
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_NE(std::string(e.what()).find("columns 1-5"), std::string::npos) << e.what();
    }
    EXPECT_THROW(rt::text::read(file.in(), "(I11)", {&n}), InputError);  // out of range
}

TEST(TextInputFixed, EndOfFile) {
    {
        InputFile empty("");
        int n = 5;
        // An end of file before the first line is a normal result, reported by false with the
        // target untouched. It becomes an error only once a read has begun, as in the next two
        // blocks.
        EXPECT_FALSE(rt::text::read(empty.in(), "(I3)", {&n}));
        EXPECT_EQ(n, 5);
        EXPECT_FALSE(rt::text::read(empty.in(), "(A)", {}));
    }
    {
        InputFile one("  1\n");
        int a = 0, b = 0;
        try {
            // The slash asks for a second line that does not exist. The error carries the number
            // of the last line that was read.
            rt::text::read(one.in(), "(I3, /, I3)", {&a, &b});
            FAIL() << "no error for an end inside a read";
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), one.path());
            EXPECT_EQ(e.line(), 1);
        }
    }
    {
        InputFile one("  1\n");
        int a = 0, b = 0;
        // The layout has one field for two targets, so it is started again on a new line.
        EXPECT_THROW(rt::text::read(one.in(), "(I3)", {&a, &b}), InputError);  // reversion past the end
    }
}

TEST(TextInputFixed, DescriptorAndTargetOfDifferentKindsAreAProgrammingError) {
    // One line for each call, so that running out of input cannot be the reason for an exception.
    InputFile file("  1\n  1\n  1\n");
    double x = 0.0;
    int n = 0;
    EXPECT_THROW(rt::text::read(file.in(), "(I3)", {&x}), std::logic_error);
    EXPECT_THROW(rt::text::read(file.in(), "(F3.0)", {&n}), std::logic_error);
    // Literal text in a layout is refused on input as well, even though the integer field matches
    // its target.
    EXPECT_THROW(rt::text::read(file.in(), "('x', I3)", {&n}), std::logic_error);
}

TEST(TextInputFixed, FilesThatCannotBeOpened) {
    rt::testing::ScratchDir dir;
    const std::string missing = dir.file("missing.dat").string();
    try {
        LineReader reader(missing);
        FAIL() << "no error for a missing file";
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), missing);
        EXPECT_EQ(e.line(), 0);
    }
    int error = 0;
    // Unlike the constructor, try_open reports a missing file by an empty optional and an error
    // number instead of an exception.
    EXPECT_FALSE(LineReader::try_open(missing, &error).has_value());
    EXPECT_EQ(error, ENOENT);
    dir.write("present.dat", "x\n");
    auto present = LineReader::try_open(dir.file("present.dat").string(), &error);
    ASSERT_TRUE(present.has_value());
    std::string line;
    EXPECT_TRUE(present->next(line));
    EXPECT_EQ(line, "x");
    EXPECT_FALSE(present->next(line));
}

// ------------------------------------------------------------ free form

TEST(FreeFormRead, BlanksCommasAndLineEndsSeparateValues) {
    // A comma with blanks around it counts as one separator, so "3e2 ,4" holds two values with no
    // empty place between them.
    InputFile file("1 2.5, 3e2 ,4\n  5 6\n7 99\n8\n");
    int a = 0, d = 0;
    double b = 0, c = 0;
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b, &c, &d}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2.5);
    EXPECT_EQ(c, 300.0);
    EXPECT_EQ(d, 4);
    // Continues over a line end; the rest of the last line used is skipped.
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(rt::text::read_free(file.in(), {&x, &y, &z}));
    EXPECT_EQ(x, 5.0);  // an integer read into a real
    EXPECT_EQ(y, 6.0);
    EXPECT_EQ(z, 7.0);
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a}));
    EXPECT_EQ(a, 8);
    EXPECT_FALSE(rt::text::read_free(file.in(), {&a}));
    EXPECT_EQ(a, 8);
}

TEST(FreeFormRead, NumberForms) {
    // The same exponent forms as in fixed columns: D for E, and a signed exponent without a
    // letter, so 1.5+3 is 1500.
    InputFile file("1.5D3 2.5e-2 -.5 +7 1.5+3 1E2\n");
    std::vector<double> v(6, 0.0);
    ASSERT_TRUE(rt::text::read_free(file.in(), {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]}));
    EXPECT_EQ(v, (std::vector<double>{1500.0, 0.025, -0.5, 7.0, 1500.0, 100.0}));
}

TEST(FreeFormRead, RepeatsAndNullValues) {
    InputFile file("3*1.5 2* 7\n1,,3\n,5\n2*, 4\n5*2\n");
    // Null values leave their targets alone, so the start value -1 marks the places that were
    // skipped.
    std::vector<double> v(6, -1.0);
    // 3*1.5 fills the first three targets, 2* followed by a blank skips two, and 7 goes to the
    // sixth.
    ASSERT_TRUE(rt::text::read_free(file.in(), {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]}));
    EXPECT_EQ(v, (std::vector<double>{1.5, 1.5, 1.5, -1.0, -1.0, 7.0}));
    int a = -1, b = -1, c = -1;
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b, &c}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);  // empty place between two commas
    EXPECT_EQ(c, 3);
    a = b = -1;
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b}));
    EXPECT_EQ(a, -1);  // a leading comma is a null value
    EXPECT_EQ(b, 5);
    a = b = c = -1;
    // 2* stands for two null values, and the comma after it only ends that item. It does not add a
    // third null, so 4 reaches c.
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b, &c}));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, 4);
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b}));  // more copies than targets
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

TEST(FreeFormRead, SlashEndsTheReadEarly) {
    InputFile file("1 / 2 3\n9\n");
    int a = 0, b = 0, c = 0;
    // The slash still counts as a successful read: b and c keep their values, and the 2 and 3
    // behind it are not seen by the next call.
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a, &b, &c}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    ASSERT_TRUE(rt::text::read_free(file.in(), {&a}));
    EXPECT_EQ(a, 9);
}

TEST(FreeFormRead, TextValuesQuotedOrNot) {
    // A doubled quote inside a quoted string stands for one quote. The last string runs over the
    // line end, and its two parts are joined with nothing between them.
    InputFile file("'it''s here' word \"dq x\" 'con\ntinued'\n");
    std::string s1, s2, s3, s4;
    ASSERT_TRUE(rt::text::read_free(file.in(), {TextTarget{&s1, 10}, TextTarget{&s2, 10}, TextTarget{&s3, 4},
                                                TextTarget{&s4, 9}}));
    EXPECT_EQ(s1, "it's here ");
    EXPECT_EQ(s2, "word      ");
    EXPECT_EQ(s3, "dq x");
    EXPECT_EQ(s4, "continued");
}

TEST(FreeFormRead, OneValuePerReadFromCrLfLines) {
    // The geometry file of the adding program: one angle per line, the rest
    // of each line ignored.
    InputFile file("30.0 extra words\r\n45.0\r\n\r\n");
    std::vector<double> angles;
    double theta = 0.0;
    while (rt::text::read_free(file.in(), {&theta})) angles.push_back(theta);
    // The last line is empty, so the final read meets the end of the file without a value and
    // stops the loop instead of throwing.
    EXPECT_EQ(angles, (std::vector<double>{30.0, 45.0}));
}

TEST(FreeFormRead, EndOfFileBeforeOrAfterTheFirstValue) {
    int a = 0, b = 0, c = 0;
    {
        InputFile empty("");
        EXPECT_FALSE(rt::text::read_free(empty.in(), {&a}));
    }
    {
        // Lines without a value do not count as the start of a read, so this ends like an empty
        // file, even with two targets.
        InputFile blank_lines("\n   \n\t\n");
        EXPECT_FALSE(rt::text::read_free(blank_lines.in(), {&a, &b}));
    }
    {
        InputFile short_file("1 2\n", "short.dat");
        try {
            // Two values are found before the file ends, so the missing third one is an error,
            // placed at the last line read.
            rt::text::read_free(short_file.in(), {&a, &b, &c});
            FAIL() << "no error for an end inside a read";
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), short_file.path());
            EXPECT_EQ(e.line(), 1);
        }
    }
    {
        // A read that stops where the file ends takes what is there.
        InputFile short_file("1 2\n");
        a = b = c = 0;
        // The same shortage gives false here instead of an exception. The values found are stored
        // and the remaining target keeps its 0.
        EXPECT_FALSE(rt::text::read_free_until_end(short_file.in(), {&a, &b, &c}));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(c, 0);
    }
}

TEST(FreeFormRead, MalformedValuesNameFileAndLine) {
    struct Case {
        std::string content;
        bool integer_target;
    };
    const std::vector<Case> cases = {
        {"1\n1.5\n", true},    // a real where an integer belongs
        {"1\n2e3\n", true},
        {"1\nabc\n", false},   // not a number
        {"1\n1.5x\n", false},
        {"1\n'1.5'\n", false}, // a quoted string is text
        {"1\n0*3\n", false},   // repeat count below 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        InputFile file(c.content, "table.dat");
        int n = 0;
        double x = 0.0;
        // Uses up the valid first line, which also shows that the fault further down does not
        // disturb an earlier read.
        ASSERT_TRUE(rt::text::read_free(file.in(), {&n}));
        try {
            if (c.integer_target)
                rt::text::read_free(file.in(), {&n});
            else
                rt::text::read_free(file.in(), {&x});
            FAIL() << "no error";
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), file.path());
            EXPECT_EQ(e.line(), 2);
        }
    }
}

}  // namespace
