// Output side of the text-layout engine: every expected string below is
// derived by hand from the layout rules (field widths counted, digits
// rounded on paper), never copied from the engine's output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "text/layout_parse.hpp"
#include "text/text_layout.hpp"
#include "support/test_support.hpp"

namespace {

using rt::text::render;
using rt::text::Value;

// A run of n blanks for expected lines too wide to count by eye. n must not be negative, because
// the cast to an unsigned size would turn it into an enormous length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One layout that takes one value and gives one line. Layouts that use no value, several values or
// several lines go into RecordCase instead.
struct FieldCase {
    const char* layout;
    // Keeps the kind it is written with: 3 stays an integer and 3.0 a real. Tables therefore use a
    // bare integer on purpose where the conversion for F, E or G fields is being tested.
    Value value;
    // The complete line, blanks on both sides included. For a single field its length equals the
    // field width, so "(I5)" with 42 needs three blanks before the digits.
    std::string expected;
};

// Renders each case on its own with a one-element value list and compares the single line that
// comes back. A mismatch in the text is recorded and the loop goes on, while a wrong line count
// ends the table early.
void expect_fields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        // The comparison alone would report only the two strings, so the trace adds the layout and
        // shows which row of the table failed.
        SCOPED_TRACE(c.layout);
        const std::vector<std::string> lines = render(c.layout, {c.value});
        // Must be the fatal form, since lines[0] below would read past the end of an empty result.
        // A failure leaves this helper only, and the rows after it stay unchecked.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected);
    }
}

// One call with any number of values and the full list of lines it should give. An empty value
// list is meaningful: it shows how far a layout gets on literals and positions alone.
struct RecordCase {
    const char* layout;
    std::vector<Value> values;
    // One entry per record, without line terminators, since those are added by the sinks. An empty
    // string stands for a record that exists but holds nothing, as in "(/, /)", where two slashes
    // separate three empty records.
    std::vector<std::string> expected;
};

// Compares the whole vector of lines at once, so a missing or surplus empty record fails just as a
// wrong character does. No separate size check is needed because nothing is indexed.
void expect_records(const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(render(c.layout, c.values), c.expected);
    }
}

// ---------------------------------------------------------------- parsing

TEST(TextLayoutParse, AcceptsEveryLayoutOfTheReports) {
    // These layouts only have to parse; no values are supplied, so a wrong field width here would
    // go unnoticed. The characters that many of them produce are pinned in TextLayoutReportLines
    // further down.
    const char* layouts[] = {
    R"L(('     MIN     MAX     CTR     SPH    GEOM'))L",
    R"L((' # OF LAYERS was not found in file ', A))L",
    R"L((' # VOL BINS was not found in file ', A))L",
    R"L((' BEGINNING WAVELENGTH INTERVAL ', F10.7, ' TO ', F10.7))L",
    R"L((' BEGINNING WAVELENGTH INTERVAL ', F6.3, ' TO ', F6.3))L",
    R"L((' ERROR ', I3, ' OPENING INTENSI.ALB'))L",
    R"L((' ERROR ', I3, ' OPENING INTENSI.OUT'))L",
    R"L((' ERROR ', I3, ' OPENING TAPE10I.DAT'))L",
    R"L((' ERROR ', I3, ' OPENING namlist.int'))L",
    R"L((' Error ', I3, 'opening file ', A))L",
    R"L((' File ', A, ' was not read completely.  Read ', /, 1X, A, /, ' when end was expected.  Run aborted.'))L",
    R"L((' GROUND IS A HAPKE SURFACE WITH W = ', F5.3, ' B0 = ', 1P, G11.3, ' B = ', 1P, G11.3, ' C = ', 1P, G11.3, ' AND H = ', 1P, G11.3, ' AT WAVELENGTH ', 0P, F6.4))L",
    R"L((' I = ', I2, '  J = ', I2, '  TAU = ', G15.5, /, 1X, 5E15.5, /, 1X, 2E15.5))L",
    R"L((' IN BESJR, ACCURACY LOST FOR SOME ORDERS'))L",
    R"L((' IN BESJR, N OUT OF RANGE'))L",
    R"L((' IN BESJR, X OUT OF RANGE'))L",
    R"L((' INTEGRATION LIMITS:  RMIN = ', G13.6, ' RMAX = ', G13.6))L",
    R"L((' NCOEFS set to ', I3, 'by program.'))L",
    R"L((' PHASE INTEGRAL = ', F8.5))L",
    R"L((' Phase function for layer ', I2, 'consists of:', /, ' Type                Weight    Parameters', /, ' Rayleigh           ', F8.3, 2X, /, ' Henyey-Greenstein  ', F8.3, 2X, 'F1 = ', F5.3, '  G1 = ', F5.3, '  G2 = ', F6.3, /, ' Mie                ', F8.3, 2X, 'A = ', F7.3, '  B = ', F8.5, '  AMU1 = ', F6.4, '  AMU2 = ', G12.5, /, ' Tabular            ', F8.3, 2X, 'File = ', A, /, ' Aggregate = ', F8.3))L",
    R"L((' Program stopped by divergent series in DOUBL:'))L",
    R"L((' Run aborted.'))L",
    R"L((' Scat Ang       P'))L",
    R"L((' Specified layer number exceeds those in ', 'structure file ', A, '.  LAYER1 = ', I2, ' and LAYER2 = ', I2))L",
    R"L((' THE RENORMALIZATION FACTORS LIE BETWEEN ', F9.6, ' AND ', F9.6, '.  ', I4, 'ITERATIONS WERE REQUIRED.'))L",
    R"L((' Too many entries in file ', A, '.  Max is 361.', '  Run aborted.'))L",
    R"L((' Too many layers in structure file ', A))L",
    R"L((' WAVELENGTH = ', F11.7, ' MICRONS', ' GROUND REFLECTIVITY = ', F9.6, /, ' NUMBER OF LAYERS = ', I5, /, ' SOLAR ZENITH ANGLE = ', F8.4, /, ' EARTH SOLAR FLUX = ', F11.5, '     (WATTS/SQ METER)'))L",
    R"L((' XMIN = ', F9.5, '   X0 = ', F9.5, '   XMAX = ', F9.5))L",
    R"L(('0'))L",
    R"L(('0', 128('='), /, /, '  LAYER ', I2))L",
    R"L(('1', 58X, 'N(R) =', E13.6, /, /))L",
    R"L(('Could not open ', A20))L",
    R"L(('Could not open file ', A, '.'))L",
    R"L(('Error opening file ', A))L",
    R"L(('GROUND IS A LAMBERT SURFACE OF REFLECTIVITY ', F5.3, ' AT WAVELENGTH ', F6.4))L",
    R"L(('Layer      Rayleigh      Mie  Aggregate        H-G    ', 'Tabular    Absorption       Layer'))L",
    R"L((/, '    TAU(R)    TAU(MIE)   TAU(AGG)   TAU(HG)', '   TAU(TAB)   TAU(ABS)   W(MIE) W(AGG) W(HG)  W(TAB) FG', '     WL     TAU'))L",
    R"L((/, 'Combined phase function for layer ', I2))L",
    R"L((/, /))L",
    R"L((/, /, ' LEVEL', 5X, '  ALT', 7X, 'TAUA', 9X, 'DFD', 10X, 'FD', 10X, 'FU', 8X, 'FNET', 32X, 'W', 7X, 'TAU', 1X, 'UNIT', /))L",
    R"L((/, /, ' UI', /, (1X, 1P, 11E11.4)))L",
    R"L((/, /, /))L",
    R"L((/, /, /, 10X, I2, ' GAUSSIAN POINTS AND WEIGHTS', /, /, /, 12X, 'I', 23X, 'MU', 23X, 'WT', 13X, 'THETA', 19X, 'HWTOMU', 19X, 'QWTOMU', /))L",
    R"L((/, /, /, 9X, 'INTENSITIES (WATTS/SQ.M./STERADIAN) USING', I3, ' FOURIER TERMS AT LEVEL ', I2, /, 10X, 'OPTICAL DEPTH = ', F10.4, 5X, 'SOLAR ZENITH ANGLE =', F8.4, /, /, 10X, 'UPWARD INTENSITIES', /, /))L",
    R"L((/, /, 10X, 'DOWNWARD INTENSITIES', /, /))L",
    R"L((/, /, 7X, 'N(R) =', E13.6, /, /))L",
    R"L((/, 10X, 'RENORMALIZATION FAILS TO CONVERGE AFTER ', I3, /))L",
    R"L((/, 10X, 3I5, 3(2X, E13.6)))L",
    R"L((/, 10X, I2, 2X, I2, 5X, E13.6, /, 10X, 7E15.5, /, /))L",
    R"L((10X, I3, 2(5X, 0P, E20.13), 10X, F8.4, 2(5X, E20.13)))L",
    R"L((11X, 'THETA', 9X, 'P(THETA)', 6X, 'ID(THETA)', 6X, 'IR(THETA)', 6X, 'IT(THETA)', 6X, 'CP(THETA)', 4X, 'LOG(CP(THETA))'))L",
    R"L((11X, 51F11.4, /))L",
    R"L((12X, 'G =', E13.6, /, /))L",
    R"L((1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4))L",
    R"L((1X))L",
    R"L((1X, 'Irregular particle scatttering run for: ', /, ' LAMBDA = ', F6.4, '  A = ', F6.3, '  B = ', F6.4, /, ' AMU1 = ', F6.4, '  AMU2 = ', F7.5, /, ' X0 = ', F6.4, /, ' R = ', F6.4, /, ' G = ', F7.3))L",
    R"L((1X, 'Mie scattering run for: ', /, ' LAMBDA = ', G13.6, '  A = ', G13.6, '  B = ', G13.6, /, ' AMU1 = ', G13.6, '  AMU2 = ', G13.6))L",
    R"L((1X, 1P, 6G11.3, 0P, 7F7.3))L",
    R"L((1X, A))L",
    R"L((1X, A9, 1X, A8))L",
    R"L((1X, F4.0, 12E9.2))L",
    R"L((1X, F8.2, 2X, 1P, G13.6))L",
    R"L((1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3))L",
    R"L((1X, I5, F15.6, F15.4))L",
    R"L((2X, 3I5, 1P, 4E16.8))L",
    R"L((2X, F6.2, 1P, 2E13.3))L",
    R"L((2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3))L",
    R"L((3X, 'FOR X = ', 1P, E11.3, 2X, 'MORE TERMS NEEDED'))L",
    R"L((3X, 'THETA', 9X, 'P', 10X, 'LOG P'))L",
    R"L((5(2X, F6.4)))L",
    R"L((57X, 'K(EXT) =', E13.6, /, /))L",
    R"L((57X, 'K(SCA) =', E13.6, /, /))L",
    R"L((58X, 'GTEST =', E13.6))L",
    R"L((5X, 'R', 10X, 'X', 8X, 'QEXT', 8X, 'QSCA', 8X, 'QABS', 8X, 'ALBEDO', 4X, 'N(R)', 4X, 'N(R)*PI*R**2', 3X, 'ABS', 8X, 'SCA', 8X, 'XINT'))L",
    R"L((5X, 'R', 10X, 'X', 8X, 'QEXT', 8X, 'QSCA', 8X, 'QABS', 8X, 'ALBEDO', 4X, 'XNR', 7X, 'TEMP', 8X, 'EXT', 8X, 'SCA', 8X, 'XINT'))L",
    R"L((5X, 1P, 7E15.6))L",
    R"L((62X, 'G =', E13.6, /, /))L",
    R"L((62X, 'W =', E13.6, /, /))L",
    R"L((7X, 'CD =', E13.6, 2X, 'CR =', E13.6, 2X, 'CT =', E13.6, /, /))L",
    R"L((7X, 'K(ABS) =', E13.6, /, /))L",
    R"L((7X, 'K(SCA) =', E13.6, /, /))L",
    R"L((7X, 'KST(ABS) =', E13.6, /, /))L",
    R"L((7X, 'KST(EXT) =', E13.6, /, /))L",
    R"L((7X, 'KST(SCA) =', E13.6, /, /))L",
    R"L((7X, 'PI*R*R*N(R) =', E13.6, /, /))L",
    R"L((7X, 'Q(ABS) =', E13.6, /, /))L",
    R"L((7X, 'Q(SCA) =', E13.6, /, /))L",
    R"L((7X, 'QD =', E13.6, 2X, 'QR =', E13.6, 2X, 'QT =', E13.6, /, /))L",
    R"L((7X, 'QST(ABS) =', E13.6, /, /))L",
    R"L((7X, 'QST(EXT) =', E13.6, /, /))L",
    R"L((7X, 'QST(SCA) =', E13.6, /, /))L",
    R"L((7X, 'W =', E13.6, /, /))L",
    R"L((8X, 'GTEST =', E13.6))L",
    R"L((A))L",
    R"L((I3, 20X, 2F10.0))L",
    R"L((I3, 2X, 'TAU: ', 1P, 6G11.3, 4X, 1P, G11.3, /, I3, 2X, 'W  : ', 1P, 6G11.3, 4X, 1P, 4G11.3))L",
    R"L((I4, '  GR, TAU, SO, T, SSO, T for Lambert'))L",
    R"L((I4, '  Hapke B0, B, C, and H'))L",
    R"L((I4, '  P'))L",
    R"L((I4, '  P(Lambert)'))L",
    R"L((I4, '  TITLE'))L",
    R"L((I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO'))L",
    R"L((I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO'))L",
    R"L((I4, '  WOTRU, TAU, S, T, SS, TS for Hapke'))L",
    R"L((I4, '  WOTRU, TAUREQ, S, T, SS, TS'))L",
    R"L((I4, '  end of run'))L",
    R"L((I4, ' P(Hapke)'))L",
    R"L((I4, T25, F10.0, T35, F10.0))L",
    };
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        // The non-fatal form lets the loop visit the remaining layouts after a rejection, so one
        // run lists each layout that a parser change has broken.
        EXPECT_NO_THROW(rt::text::layout::parse_layout(layout));
    }
}

// The counterpart of the acceptance list: a layout with a mistake must be refused as a whole, not
// rendered up to the point where it goes wrong.
TEST(TextLayoutParse, RejectsMalformedLayouts) {
    // Seventeen nested groups, which become eighteen levels once the table wraps them in the outer
    // parentheses. This pins that such depth is refused, but not the exact depth at which refusal
    // starts.
    const std::string too_deep = std::string(17, '(') + "I3" + std::string(17, ')');
    // Covers missing or unbalanced parentheses, absent widths or decimals, zero counts and widths,
    // empty list items and repeated literals. Forms such as I3.2, TL4, D10.3 and E10.3E2 are legal
    // Fortran but outside the accepted subset. "(1P 2 X I3)" fails for want of a comma after 2X,
    // although P itself needs none. "(2())" is refused even though a bare "()" is accepted and
    // gives one empty line.
    const std::vector<std::string> malformed = {
        "",          "I3",       "(I3",       "(I3))",      "(I3 I4)",    "(I)",        "(F8)",
        "(F8.)",     "(E10.3E2)", "(Q5)",     "('abc)",     "(0I3)",      "(2(I3)",     "(I3,)",
        "(,I3)",     "(I3,,I4)", "(X)",       "(T)",        "(T0)",       "(0X)",       "(-1X)",
        "(I3) x",    "(2())",    "(G10.0)",   "(I0)",       "(F0.2)",     "(3'ab')",    "(I3.2)",
        "(TL4)",     "(D10.3)",  "(1P 2 X I3)", "(+2I3)",   "(" + too_deep + ")",
    };
    for (const std::string& layout : malformed) {
        SCOPED_TRACE(layout);
        EXPECT_THROW(rt::text::layout::parse_layout(layout), std::logic_error);
        // Rendering must pass the parser's refusal on to the caller. The error type is
        // std::logic_error because a layout is part of the program text, not input.
        EXPECT_THROW(render(layout, {1}), std::logic_error);
    }
}

TEST(TextLayoutParse, BlanksAndLetterCaseOutsideLiteralsAreInsignificant) {
    const std::vector<Value> values{30.0, 0.0123456789};
    // The reference is itself an engine result, so this test shows only that the spellings agree.
    // The actual characters for the same layout and values are pinned among the report lines.
    const auto expected = render("(1X,F8.2,2X,1P,G13.6)", values);
    // Blanks may even split a descriptor: "f 8 . 2" reads as F8.2 and "1 p" as 1P. Lower-case
    // letters serve for descriptors as well.
    EXPECT_EQ(render("( 1 X , f 8 . 2 , 2x, 1 p , g13.6 )", values), expected);
    EXPECT_EQ(render("(1X, F8.2, 2X, 1P, G13.6)", values), expected);
    // A blank inside a literal is kept.
    EXPECT_EQ(render("(' a  b ')", {}), std::vector<std::string>{" a  b "});
}

TEST(TextLayoutParse, ParsesALayoutOnceAndKeepsIt) {
    using rt::text::layout::cached_layout;
    // Held by reference across the later calls, which add another layout to the cache. Entries
    // must therefore stay at their address when the cache grows, or the address comparison and the
    // read of first.items below would use a dangling reference.
    const auto& first = cached_layout("(1X, I5, F10.3)");
    // The same characters in a different buffer. A cache keyed by the pointer of the literal, not
    // by its text, would fail the next check.
    const std::string same_text = "(1X, I5, F10.3)";
    // Compares addresses, not contents: parsing the text a second time into an equal object would
    // not be enough.
    EXPECT_EQ(&first, &cached_layout(same_text));
    EXPECT_NE(&first, &cached_layout("(1X, I5, F10.4)"));
    // 1X, I5, F10.3: three items, no groups.
    EXPECT_EQ(first.items.size(), 3u);
}

// ------------------------------------------------------------- one field

TEST(TextLayoutFields, Integer) {
    // Numbers are right-justified and the minus sign counts towards the width. -99 just fills I3,
    // while -100 needs four characters, so the whole field turns into asterisks and no digit is
    // cut off. The last row fills eleven columns with the lowest 32-bit value, whose magnitude
    // does not fit into a signed 32-bit integer.
    expect_fields({
        {"(I5)", 42, "   42"},
        {"(I5)", -42, "  -42"},
        {"(I3)", -99, "-99"},
        {"(I3)", -100, "***"},
        {"(I3)", 1000, "***"},
        {"(I1)", 0, "0"},
        {"(I11)", -2147483648LL, "-2147483648"},
    });
}

TEST(TextLayoutFields, FixedPoint) {
    // Rounding comes before the width check: 9.96 in F4.1 becomes 10.0 and fits, but in F3.1 it
    // overflows. The zero before the point is optional and goes first when room is short, except
    // that F1.0 cannot print a lone point. A negative value that rounds to zero keeps its minus,
    // whereas -0.0 prints without one, so neither the rounded digits nor the sign bit alone
    // decides the sign. Scaling precedes rounding: 0.04 under 1P is 0.4, not ten times 0.0. 1e20
    // needs more digits than a 64-bit integer holds.
    expect_fields({
        {"(F5.3)", -0.25, "-.250"},   // no room for the leading 0
        {"(F6.3)", -0.25, "-0.250"},  // room for it
        {"(F4.3)", 0.25, ".250"},
        {"(F5.3)", 0.25, "0.250"},
        {"(F5.3)", 0.99996, "1.000"},  // carry into the integer part
        {"(F4.3)", 0.99996, "****"},
        {"(F4.1)", 9.96, "10.0"},      // carry into a new digit
        {"(F3.1)", 9.96, "***"},
        {"(F8.2)", 123.456, "  123.46"},
        {"(F10.3)", 12.5, "    12.500"},
        {"(F6.2)", 1234.5, "******"},
        {"(F7.2)", -1234.5, "*******"},
        {"(F25.1)", 1e20, "  100000000000000000000.0"},
        {"(F10.0)", 1e20, "**********"},
        {"(F8.2)", -0.001, "   -0.00"},  // rounds to zero: the sign stays
        {"(F5.1)", -0.0, "  0.0"},
        {"(F3.0)", 0.3, " 0."},
        {"(F2.0)", 0.3, "0."},
        {"(F1.0)", 0.3, "*"},
        {"(F4.0)", -2.7, " -3."},
        {"(F5.1)", 3, "  3.0"},  // an integer value is converted
        {"(F9.6)", 0.987654321, " 0.987654"},
        // The digits of the binary value: 0.005 lies above the tie, 0.015
        // and 2.675 below it.
        {"(F5.2)", 0.005, " 0.01"},
        {"(F5.2)", 0.015, " 0.01"},
        {"(F4.2)", 2.675, "2.67"},
        // kP multiplies by 10^k.
        {"(1P, F8.3)", 1.5, "  15.000"},
        {"(1P, F6.1)", 0.04, "   0.4"},
        {"(1P, F6.3)", -0.00001, "-0.000"},  // rounds to zero: one 0 before the point
        {"(-1P, F6.1)", 25.0, "   2.5"},
        {"(-2P, F6.1)", 26.0, "   0.3"},
    });
}

TEST(TextLayoutFields, Exponent) {
    // Without a scale factor the mantissa is 0.ddd, so 12.5 in E11.3 is 0.125E+02. 1P moves one
    // digit before the point and keeps d after it, giving one more significant digit: 1.250E+01. A
    // carry has to raise the exponent, as 9.9996 becoming 1.000E+01 shows. With 2P and d = 4 there
    // are two digits before the point and three after, 12.500E+00; with -1P one zero and three
    // digits follow it, 0.0125E+03. Dropping the E keeps the exponent part four characters wide
    // for 1.25e102.
    expect_fields({
        {"(E13.6)", 12.5, " 0.125000E+02"},
        {"(E11.3)", -12.5, " -0.125E+02"},
        {"(E9.3)", -12.5, "-.125E+02"},  // leading 0 dropped for room
        {"(E8.3)", -12.5, "********"},
        {"(E10.3)", 0.99996, " 0.100E+01"},
        {"(E11.4)", 0.1, " 0.1000E+00"},
        {"(E12.4)", 0.0, "  0.0000E+00"},
        {"(E11.3)", 3, "  0.300E+01"},
        {"(E20.13)", 0.0625, " 0.6250000000000E-01"},
        {"(1P, E11.3)", 12.5, "  1.250E+01"},
        {"(1P, E11.3)", 9.9996, "  1.000E+01"},
        {"(1P, E11.3)", -9.9996, " -1.000E+01"},
        {"(1P, E11.4)", 0.1, " 1.0000E-01"},
        {"(1P, E12.4)", 0.0, "  0.0000E+00"},
        // Exponents of three digits lose the letter E.
        {"(E10.3)", 1.25e102, " 0.125+103"},
        {"(E9.3)", 1.25e102, "0.125+103"},
        {"(E8.3)", 1.25e102, ".125+103"},
        {"(1P, E10.3)", 1.25e102, " 1.250+102"},
        {"(1P, E11.3)", -2.5e-105, " -2.500-105"},
        // Other scale factors: k digits before the point for 0 < k < d + 2,
        // |k| zeros after it for -d < k <= 0.
        {"(2P, E12.4)", 12.5, "  12.500E+00"},
        {"(-1P, E12.4)", 12.5, "  0.0125E+03"},
    });
}

TEST(TextLayoutFields, GeneralChoosesFixedOrExponentAfterRounding) {
    // The value is first rounded to d significant digits. If the result lies from 0.1 up to but
    // not including 10^d, it is printed in a fixed field four columns narrower, followed by four
    // blanks. With s digits before the point, d - s decimals remain: 99.9 in G11.3 has s = 2, so
    // it prints as F7.1 plus the blanks. Zero takes d - 1 decimals, hence 0.00. Those trailing
    // blanks belong to the field and must survive in the line. When the fixed part is too narrow,
    // only that part becomes asterisks, as in G5.1.
    expect_fields({
        {"(G11.3)", 0.0, "   0.00    "},
        {"(1P, G11.3)", 0.0, "   0.00    "},
        {"(G11.3)", 0.5, "  0.500    "},
        {"(1P, G11.3)", 0.5, "  0.500    "},  // no scale factor in the fixed form
        {"(G11.3)", -0.5, " -0.500    "},
        {"(G11.3)", 99.9, "   99.9    "},
        {"(G11.3)", -99.9, "  -99.9    "},
        {"(G11.3)", 5, "   5.00    "},
        {"(G11.3)", 123.4, "   123.    "},
        {"(G11.3)", 999.4, "   999.    "},
        // 999.6 rounds to 1.00E+03 with three digits: exponent form, which
        // with 1P shows four digits.
        {"(G11.3)", 999.6, "  0.100E+04"},
        {"(1P, G11.3)", 999.6, "  9.996E+02"},
        {"(G11.3)", 1000.0, "  0.100E+04"},
        {"(G11.3)", 1.0e5, "  0.100E+06"},
        {"(1P, G11.3)", 2.5e5, "  2.500E+05"},
        // 0.99996 rounds to 1.00: s = 1.
        {"(G11.3)", 0.99996, "   1.00    "},
        // The lower boundary 0.1: 0.09996 rounds up to it, 0.0999 does not.
        {"(G11.3)", 0.1, "  0.100    "},
        {"(G11.3)", 0.09996, "  0.100    "},
        {"(G11.3)", 0.0999, "  0.999E-01"},
        {"(1P, G11.3)", 0.0999, "  9.990E-02"},
        {"(G11.3)", 0.0123, "  0.123E-01"},
        {"(G12.5)", 1.5, "  1.5000    "},
        {"(G13.6)", 12.5, "  12.5000    "},
        {"(G15.5)", 1.0e-3, "    0.10000E-02"},
        {"(G6.1)", 0.5, ".5    "},
        {"(G5.1)", 0.5, "*    "},  // the F(w-4) part does not fit
    });
}

TEST(TextLayoutFields, Characters) {
    // A without a width takes the length of the value. With a width, shorter text is moved to the
    // right, so "ab" in A5 gets three blanks in front, and longer text keeps its leftmost
    // characters. Text that is too long is cut, never replaced by asterisks as a number would be.
    expect_fields({
        {"(A)", "abc  ", "abc  "},  // trailing blanks kept
        {"(A5)", "ab", "   ab"},
        {"(A3)", "abc", "abc"},
        {"(A2)", "abcdef", "ab"},
        {"(A)", std::string("x"), "x"},
    });
}

TEST(TextLayoutFields, NotANumberAndInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The decimals are ignored and the word is right-justified. The long form needs eight columns,
    // or nine with a minus, so -inf just fits F9.2; in the narrower fields here it shrinks to Inf.
    // If even the short form with its sign does not fit, asterisks fill the field: -Inf needs four
    // columns and F3.1 has three.
    expect_fields({
        {"(F10.3)", inf, "  Infinity"},
        {"(F9.2)", -inf, "-Infinity"},
        {"(F5.3)", inf, "  Inf"},
        {"(F4.1)", -inf, "-Inf"},
        {"(F3.1)", -inf, "***"},
        {"(E11.3)", nan, "        NaN"},
        {"(G11.3)", nan, "        NaN"},
        {"(F2.1)", nan, "**"},
    });
}

TEST(TextLayoutFields, ValueOfTheWrongKindIsAProgrammingError) {
    // Conversion works in one direction only: an integer may go into a real field, but a real is
    // not silently cut to fit an integer one.
    EXPECT_THROW(render("(I3)", {1.5}), std::logic_error);
    EXPECT_THROW(render("(F5.1)", {"x"}), std::logic_error);
    EXPECT_THROW(render("(A)", {3}), std::logic_error);
    // Here the value is of the right kind and the scale factor is at fault. A positive k must stay
    // below d + 2, so with three decimals 4P is the highest possible and 5P is refused.
    EXPECT_THROW(render("(5P, E10.3)", {1.0}), std::logic_error);
}

// ------------------------------------------------------- format control

TEST(TextLayoutRecords, PositionsSlashesAndLiterals) {
    // X and T only move the position; blanks appear once something is written beyond them. That is
    // why "('abc', T10)" ends after abc while "('abc', 3X, 'd')" has a gap, and why "(1X, A)" with
    // an empty string gives an empty line. Moving back with T overwrites just the columns written:
    // 'a' lands in column 6, then T2 puts 'b' in column 2 and leaves it there. A doubled quote
    // stands for one. In "1P2E10.2" the 2 is a repeat count.
    expect_records({
        {"('0', 128('='), /, /, '  LAYER ', I2)", {3}, {"0" + std::string(128, '='), "", "  LAYER  3"}},
        {"(1X)", {}, {""}},
        {"(/, /)", {}, {"", "", ""}},
        {"(/, /, /)", {}, {"", "", "", ""}},
        {"(1X, A)", {""}, {""}},
        {"('abc', T10)", {}, {"abc"}},
        {"('abc', 3X, 'd')", {}, {"abc   d"}},
        {"(T5, 'x')", {}, {"    x"}},
        {"(5X, 'a', T2, 'b')", {}, {" b   a"}},
        {"('ab', T1, 'X')", {}, {"Xb"}},
        {"('it''s')", {}, {"it's"}},
        {"(\"say \"\"hi\"\"\")", {}, {"say \"hi\""}},
        {"(I3, /)", {5}, {"  5", ""}},
        {"(I1, 2/, I1)", {1, 2}, {"1", "", "2"}},
        {"(I1/I1)", {1, 2}, {"1", "2"}},
        {"('a'I1'b')", {1}, {"a1b"}},
        {"(1PE12.5)", {1.25}, {" 1.25000E+00"}},
        {"(1P2E10.2)", {12.3, 0.5}, {"  1.23E+01  5.00E-01"}},
        {"()", {}, {""}},
    });
}

TEST(TextLayoutRecords, StopsAtTheFirstDataDescriptorWithoutAValue) {
    // Literals and slashes take effect until a descriptor needs a value that is not there, and
    // what follows it is dropped. With one value, ' b=' is still printed but its number is not. In
    // "('x', /, I3, 'y')" the slash has already begun a second record, which therefore comes out
    // empty. The stop may also fall inside a repeat count, as with two values for 6G11.3.
    expect_records({
        {"(' a=', I2, ' b=', I2)", {1}, {" a= 1 b="}},
        {"(' Run aborted.')", {}, {" Run aborted."}},
        {"(I3, ' x')", {}, {""}},
        {"('x', /, I3, 'y')", {}, {"x", ""}},
        {"(6G11.3)", {0.5, 99.9}, {"  0.500       99.9    "}},
    });
}

TEST(TextLayoutRecords, FormatReversion) {
    // When values remain at the closing parenthesis, a new record starts and control returns to
    // the last group directly inside the outer parentheses. In "(I1, 2(I1, (I1)))" that is the
    // group with the count 2, not the innermost one, so 6 and 7 share a line. Going back to the
    // very start would print the I2 field of the second layout again. With six values there, the x
    // after 6 still appears because it precedes the next I3.
    expect_records({
        // No group: back to the start.
        {"(I3)", {1, 2, 3}, {"  1", "  2", "  3"}},
        // Back to the last group of the first level, with its repeat count.
        {"(I2, 2(I3, 'x'))", {1, 2, 3, 4, 5, 6, 7}, {" 1  2x  3x", "  4x  5x", "  6x  7x"}},
        {"(I2, 2(I3, 'x'))", {1, 2, 3, 4, 5, 6}, {" 1  2x  3x", "  4x  5x", "  6x"}},
        {"(I1, (I2), I1, (I3))", {1, 2, 3, 4, 5}, {"1 23  4", "  5"}},
        {"(2(I1, 2(I2)))", {1, 2, 3, 4, 5, 6}, {"1 2 34 5 6"}},
        {"(I1, 2(I1, (I1)))", {1, 2, 3, 4, 5, 6, 7}, {"12345", "67"}},
        // The scale factor set before the group stays in force.
        {"('x', 1P, E10.2, (E10.2))", {12.3, 12.3, 12.3}, {"x  1.23E+01  1.23E+01", "  1.23E+01"}},
    });
}

TEST(TextLayoutRecords, ValuesThatNoDescriptorTakesAreAProgrammingError) {
    // There is no data descriptor to go back to, so repeating the layout would print x without end
    // and never use up the value. The error takes the place of that endless loop.
    EXPECT_THROW(render("('x')", {1}), std::logic_error);
    // The first value is taken by I1, but reversion returns to the group ('x'), which takes none.
    // Checking that the layout has some data descriptor is therefore not enough; one must lie in
    // the part that is repeated.
    EXPECT_THROW(render("(I1, ('x'))", {1, 2}), std::logic_error);
    EXPECT_THROW(render("()", {1}), std::logic_error);
}

// ------------------------------------------------ lines of the reports

TEST(TextLayoutReportLines, LinesOfBothProgramsComeOutCharacterForCharacter) {
    // Eleven fields of eleven columns each, every one a blank and ten characters such as
    // 1.0000E+00. Kept apart from the table because the ' UI' case needs it with one more blank in
    // front, from the 1X of its group.
    const std::string e11_1_to_11 =
        " 1.0000E+00 2.0000E+00 3.0000E+00 4.0000E+00 5.0000E+00 6.0000E+00 7.0000E+00 8.0000E+00"
        " 9.0000E+00 1.0000E+01 1.1000E+01";
    // Many expected lines are split into one literal per field so that widths can be checked piece
    // by piece; the compiler joins them. The second flux row ends right after its seventh value,
    // because 24X adds nothing without a field behind it. The 0P there matters: with 1P still in
    // force, 0.75 in F9.6 would print as 7.500000. In the ' UI' case thirteen values fill one line
    // of eleven, and reversion puts the last two on another without repeating the heading.
    expect_records({
        // Flux table row, and the last row without the layer columns.
        {"(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)",
         {3, 12.5, 0.0625, 1.25, 0.5, -0.25, 1536.0, 0.75, 2.0},
         {" " "    3" "    12.500" "     0.0625" " 1.25000E+00" " 5.00000E-01" "-2.50000E-01" " 1.53600E+03" +
          blanks(24) + " 0.750000" "     2.000"}},
        {"(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)",
         {4, 0.0, 0.0, 1.0, 0.25, 0.125, -0.0625},
         {" " "    4" "     0.000" "     0.0000" " 1.00000E+00" " 2.50000E-01" " 1.25000E-01" "-6.25000E-02"}},
        // Mie table row.
        {"(1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4)",
         {0.5, 2.5, 2.125, 2.0, 0.125, 0.9411764705882353, 1000.0, 0.75, 0.003, 123456.0, 6.02e23},
         {"  5.000E-01" "  2.500E+00" " 2.12500E+00" " 2.00000E+00" " 1.25000E-01" " 0.941176" "  1.000E+03"
          "  7.500E-01" "  3.000E-03" "  1.235E+05" "  6.0200E+23"}},
        // Renormalisation report: the count runs into the word.
        {"(' THE RENORMALIZATION FACTORS LIE BETWEEN ', F9.6, ' AND ', F9.6, '.  ', I4, 'ITERATIONS WERE REQUIRED.')",
         {0.998, 1.0025, 3},
         {" THE RENORMALIZATION FACTORS LIE BETWEEN  0.998000 AND  1.002500.     3ITERATIONS WERE REQUIRED."}},
        // Layer lines: optical depths, then albedos; 4G11.3 stops after one value.
        {"(I3, 2X, 'TAU: ', 1P, 6G11.3, 4X, 1P, G11.3, /, I3, 2X, 'W  : ', 1P, 6G11.3, 4X, 1P, 4G11.3)",
         {2, 0.0123, 1.5, 0.0, 0.5, 0.0, 1.0e-4, 2.0124, 2, 1.0, 0.96875, 0.0, 0.9, 0.0, 0.0, 0.99996},
         {"  2  TAU: " "  1.230E-02" "   1.50    " "   0.00    " "  0.500    " "   0.00    " "  1.000E-04"
          "    " "   2.01    ",
          "  2  W  : " "   1.00    " "  0.969    " "   0.00    " "  0.900    " "   0.00    " "   0.00    "
          "    " "   1.00    "}},
        {"(' NCOEFS set to ', I3, 'by program.')", {256}, {" NCOEFS set to 256by program."}},
        // Gauss report: heading and one row.
        {"(/, /, /, 10X, I2, ' GAUSSIAN POINTS AND WEIGHTS', /, /, /, 12X, 'I', 23X, 'MU', 23X, 'WT', 13X, "
         "'THETA', 19X, 'HWTOMU', 19X, 'QWTOMU', /)",
         {11},
         {"", "", "", blanks(10) + "11 GAUSSIAN POINTS AND WEIGHTS", "", "",
          blanks(12) + "I" + blanks(23) + "MU" + blanks(23) + "WT" + blanks(13) + "THETA" + blanks(19) + "HWTOMU" +
              blanks(19) + "QWTOMU",
          ""}},
        {"(10X, I3, 2(5X, 0P, E20.13), 10X, F8.4, 2(5X, E20.13))",
         {1, 0.5, 0.25, 60.0, 0.125, 0.0625},
         {blanks(10) + "  1" + blanks(5) + " 0.5000000000000E+00" + blanks(5) + " 0.2500000000000E+00" + blanks(10) +
          " 60.0000" + blanks(5) + " 0.1250000000000E+00" + blanks(5) + " 0.6250000000000E-01"}},
        // Intensity table: heading, angle row (one line: the slash is not
        // reached), data row.
        {"(/, /, /, 9X, 'INTENSITIES (WATTS/SQ.M./STERADIAN) USING', I3, ' FOURIER TERMS AT LEVEL ', I2, /, 10X, "
         "'OPTICAL DEPTH = ', F10.4, 5X, 'SOLAR ZENITH ANGLE =', F8.4, /, /, 10X, 'UPWARD INTENSITIES', /, /)",
         {64, 1, 0.0, 30.0},
         {"", "", "", blanks(9) + "INTENSITIES (WATTS/SQ.M./STERADIAN) USING 64 FOURIER TERMS AT LEVEL  1",
          blanks(10) + "OPTICAL DEPTH =     0.0000" + blanks(5) + "SOLAR ZENITH ANGLE = 30.0000", "",
          blanks(10) + "UPWARD INTENSITIES", "", ""}},
        {"(11X, 51F11.4, /)", {10.0, 45.5, 89.25}, {blanks(11) + "    10.0000    45.5000    89.2500"}},
        {"(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)",
         {5, 20.0, 0.0123, 1.5, 2.0e-7},
         {"   5  20.0   1.230E-02  1.500E+00  2.000E-07"}},
        {"(/, /, ' UI', /, (1X, 1P, 11E11.4))",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0},
         {"", "", " UI", " " + e11_1_to_11, "  1.2000E+01 1.3000E+01"}},
        // Divergence report of DOUBL.
        {"(' I = ', I2, '  J = ', I2, '  TAU = ', G15.5, /, 1X, 5E15.5, /, 1X, 2E15.5)",
         {3, 7, 0.015625, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
         {" I =  3  J =  7  TAU =     0.15625E-01",
          "     0.10000E+01    0.20000E+01    0.30000E+01    0.40000E+01    0.50000E+01",
          "     0.60000E+01    0.70000E+01"}},
        // PHAZE report; the 2X at the end of the Rayleigh line adds nothing.
        {"(' Phase function for layer ', I2, 'consists of:', /, ' Type                Weight    Parameters', /, "
         "' Rayleigh           ', F8.3, 2X, /, ' Henyey-Greenstein  ', F8.3, 2X, 'F1 = ', F5.3, '  G1 = ', F5.3, "
         "'  G2 = ', F6.3, /, ' Mie                ', F8.3, 2X, 'A = ', F7.3, '  B = ', F8.5, '  AMU1 = ', F6.4, "
         "'  AMU2 = ', G12.5, /, ' Tabular            ', F8.3, 2X, 'File = ', A, /, ' Aggregate = ', F8.3)",
         {1, 0.25, 0.5, 0.75, 0.65, -0.3, 0.25, 1.5, 0.1, 1.33, 0.001, 0.0, "phase_table.dat     ", 0.0},
         {" Phase function for layer  1consists of:",
          " Type                Weight    Parameters",
          " Rayleigh              0.250",
          " Henyey-Greenstein     0.500  F1 = 0.750  G1 = 0.650  G2 = -0.300",
          " Mie                   0.250  A =   1.500  B =  0.10000  AMU1 = 1.3300  AMU2 =  0.10000E-02",
          " Tabular               0.000  File = phase_table.dat     ",
          " Aggregate =    0.000"}},
        // Ground descriptions.
        {"(' GROUND IS A HAPKE SURFACE WITH W = ', F5.3, ' B0 = ', 1P, G11.3, ' B = ', 1P, G11.3, ' C = ', 1P, "
         "G11.3, ' AND H = ', 1P, G11.3, ' AT WAVELENGTH ', 0P, F6.4)",
         {0.5, 1.0, 0.25, 0.0025, 0.06, 0.6328},
         {" GROUND IS A HAPKE SURFACE WITH W = 0.500 B0 =    1.00     B =   0.250     C =   2.500E-03 AND H = "
          "  6.000E-02 AT WAVELENGTH 0.6328"}},
        {"('GROUND IS A LAMBERT SURFACE OF REFLECTIVITY ', F5.3, ' AT WAVELENGTH ', F6.4)",
         {0.3, 0.95},
         {"GROUND IS A LAMBERT SURFACE OF REFLECTIVITY 0.300 AT WAVELENGTH 0.9500"}},
        {"(1X, F8.2, 2X, 1P, G13.6)", {30.0, 0.0123456789}, {"    30.00   1.234568E-02"}},
        {"(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO')",
         {12},
         {"  12  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO"}},
        {"(5(2X, F6.4))",
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7},
         {"  0.1000  0.2000  0.3000  0.4000  0.5000", "  0.6000  0.7000"}},
        {"(' WAVELENGTH = ', F11.7, ' MICRONS', ' GROUND REFLECTIVITY = ', F9.6, /, ' NUMBER OF LAYERS = ', I5, /, "
         "' SOLAR ZENITH ANGLE = ', F8.4, /, ' EARTH SOLAR FLUX = ', F11.5, '     (WATTS/SQ METER)')",
         {0.6328, 0.3, 12, 45.0, 1361.5},
         {" WAVELENGTH =   0.6328000 MICRONS GROUND REFLECTIVITY =  0.300000", " NUMBER OF LAYERS =    12",
          " SOLAR ZENITH ANGLE =  45.0000", " EARTH SOLAR FLUX =  1361.50000     (WATTS/SQ METER)"}},
        {"(7X, 'QD =', E13.6, 2X, 'QR =', E13.6, 2X, 'QT =', E13.6, /, /)",
         {1.0, 0.5, 1.5},
         {"       QD = 0.100000E+01  QR = 0.500000E+00  QT = 0.150000E+01", "", ""}},
        {"('1', 58X, 'N(R) =', E13.6, /, /)", {2.5}, {"1" + blanks(58) + "N(R) = 0.250000E+01", "", ""}},
        {"(1X, 1P, 6G11.3, 0P, 7F7.3)",
         {1.5, 2.5e5, 0.0, 0.0123, 99.9, 1000.0, 0.125, 1.0, -0.5},
         {" " "   1.50    " "  2.500E+05" "   0.00    " "  1.230E-02" "   99.9    " "  1.000E+03" "  0.125"
          "  1.000" " -0.500"}},
        {"(' Error ', I3, 'opening file ', A)", {2, "namlist.int"}, {" Error   2opening file namlist.int"}},
        {"('Could not open ', A20)", {"abc.dat"}, {"Could not open " + blanks(13) + "abc.dat"}},
        {"(1X, A9, 1X, A8)", {"PHASE", "TABLE.DATXYZ"}, {"     PHASE TABLE.DA"}},
    });
}

// ------------------------------------------------------------ sinks

TEST(TextLayoutSinks, FileLinesEndWithCarriageReturnAndLineFeed) {
    // Declared before the sink, so it is destroyed after it and the directory outlives the open
    // file.
    rt::testing::ScratchDir dir;
    const std::string path = dir.file("report.out").string();
    rt::text::FileSink out(path);
    ASSERT_TRUE(out.is_open());
    rt::text::write(out, "(I3, /, ' x')", {5});
    // Without values, the lone 1X gives an empty record, which still has to reach the file as a
    // bare line ending.
    rt::text::write(out, "(1X)");
    // Has to come before the read, because the report appears under its own name only on closing.
    out.close();
    // The carriage returns show in the comparison, so the file must be read back byte for byte.
    // Every record ends with the pair, the last one included.
    EXPECT_EQ(dir.read("report.out"), "  5\r\n x\r\n\r\n");
}

// The earlier file stays whole until the new one is closed, and stays for
// good when the new one is abandoned or its sink goes without a close.
TEST(TextLayoutSinks, FileReplacesTheEarlierOneOnlyWhenClosed) {
    rt::testing::ScratchDir dir;
    const std::string path = dir.file("report.out").string();
    // Gives the sinks an earlier file to protect; without it the checks could not tell an
    // untouched report from a missing one.
    dir.write("report.out", "old\r\n");
    {
        rt::text::FileSink dropped(path);
        rt::text::write(dropped, "('new')");
        // Flushing may push the text out but must not publish it: the next line still finds the
        // old content while the sink is open.
        dropped.flush();
        EXPECT_EQ(dir.read("report.out"), "old\r\n");
    }
    rt::text::FileSink abandoned(path);
    rt::text::write(abandoned, "('new')");
    // Gives up the output explicitly, while the sink object itself lives on to the end of the
    // test. The next sink opens the same path in the meantime, so an abandoned one must no longer
    // act on that path.
    abandoned.abandon();
    EXPECT_EQ(dir.read("report.out"), "old\r\n");
    rt::text::FileSink replaced(path);
    rt::text::write(replaced, "('new')");
    replaced.close();
    EXPECT_EQ(dir.read("report.out"), "new\r\n");
    // The temporary file next to the report must be gone after a successful close, otherwise each
    // run would leave one behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(TextLayoutSinks, FileThatCannotBeCreatedNamesItAndTheReason) {
    rt::testing::ScratchDir dir;
    // Created without a path so that the failure comes from open() inside the try block and the
    // sink can still be examined afterwards.
    rt::text::FileSink out;
    try {
        // The parent directory is missing and is not created on demand, which makes the failure
        // certain without relying on file permissions.
        out.open(dir.file("no_such_dir/report.out").string());
        // Reached only if open() returns normally. It ends the test at once, so a missing
        // exception cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const rt::OutputError& e) {
        EXPECT_EQ(e.status(), 1);
        // Searches for a part of the message, since the path begins with a scratch directory that
        // differs between runs. The reason after the colon is the system's own text for a missing
        // path component.
        EXPECT_NE(std::string(e.what()).find("no_such_dir/report.out cannot be created: No such file or directory"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(out.is_open());
    // After a failed open the sink counts as never opened. Writing to it is a mistake in the
    // calling code, hence std::logic_error and not the OutputError used for the file system's
    // refusal.
    EXPECT_THROW(rt::text::write(out, "('x')"), std::logic_error);
}

TEST(TextLayoutSinks, ConsoleLinesEndWithLineFeed) {
    rt::text::ConsoleSink console;
    ::testing::internal::CaptureStdout();
    rt::text::write(console, "(' a', I2, /, ' b')", {7});
    // Pushes out what stdio still holds, so the comparison does not depend on whether the sink
    // flushes by itself. The console gets a plain line feed, unlike the pair used in files.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " a 7\n b\n");
}

TEST(TextLayoutSinks, ListDirectedLines) {
    // Collects the finished lines in memory without terminators, so the text can be compared apart
    // from any line-ending convention.
    rt::text::StringSink out;
    rt::text::write_list(out, {"NAMLIST read OK"});
    rt::text::write_list(out, {1, -2});
    // No layout is given, so each real chooses its own form with no more digits than it needs. A
    // decimal point with a digit after it is always present in these cases: 3.0 and -1.0E+20, not
    // 3 and -1E+20. Small and large magnitudes switch to an exponent of at least two digits.
    rt::text::write_list(out, {2.5, 3.0, 0.1, 1.5e-5, -1e20});
    rt::text::write_list(out, {"N =", 4});
    // Each line begins with one blank and its values are separated by one blank, with text and
    // numbers treated alike. A negative number gets no extra column, as " 1 -2" shows.
    EXPECT_EQ(out.lines, (std::vector<std::string>{" NAMLIST read OK", " 1 -2", " 2.5 3.0 0.1 1.5E-05 -1.0E+20",
                                                   " N = 4"}));
}

}  // namespace
