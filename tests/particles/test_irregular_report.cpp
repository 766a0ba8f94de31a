// The report of IRRSCATR in SINGLE.OUT, line by line: the texts and column
// positions derived by hand from the layouts, the numbers read back and
// compared with the run's own results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "particles/irrscatr.hpp"

namespace rt::particles {
namespace {

// Runs IRRSCATR once on a small population and checks its report from the first line to the last,
// both the fixed texts and the printed numbers. ReportWalk hands out the lines in order and keeps
// the only position, so the checks must be called in the order of the report; one line too many or
// too few shifts whatever follows. check_range consumes the table and totals of one size range,
// and the final comparison of the position with the line count shows that nothing is left over.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Fw.d of a positive value that fits: what printf's %w.df gives.
std::string fixed(double v, int w, int d) {
    char buf[64];
    // printf widens the field for a value that is too long, where a Fortran F format prints
    // asterisks, so callers pass only values that fit: fixed(4.0, 9, 5) is two blanks and 4.00000.
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
    return buf;
}

// Offsets count from zero. The cut to the column's width keeps a neighbouring number out, because
// strtod skips leading blanks and reads as far as the text still forms a number; a column without
// one reads as 0.
double field(const std::string& line, std::size_t from, std::size_t width) {
    return std::strtod(line.substr(from, width).c_str(), nullptr);
}

// Keeps a reference to the lines, and next() returns references into them, so the report must
// outlive the walk and stay unchanged meanwhile.
class ReportWalk {
public:
    explicit ReportWalk(const std::vector<std::string>& lines) : lines_(lines) {}
    const std::string& next() {
        if (at_ >= lines_.size()) {
            ADD_FAILURE() << "report ends early";
            static const std::string none;
            return none;
        }
        return lines_[at_++];
    }
    void empty(int n) {
        // next() has already advanced when the message is built, so at_ is the line's number
        // counted from 1.
        for (int k = 0; k < n; ++k) EXPECT_EQ(next(), "") << "line " << at_;
    }
    // A labelled E13.6 value followed by two empty lines.
    void total(const std::string& label, double value) {
        const std::string& line = next();
        // A failed ASSERT leaves only this function: the two empty lines stay unread and the
        // caller carries on two lines out of step, so only the first failure is telling.
        ASSERT_EQ(line.size(), label.size() + 13) << line;
        EXPECT_EQ(line.substr(0, label.size()), label);
        // E13.6 prints 12 characters for a positive value, such as 0.100000E+01, which leaves one
        // blank in front; a negative value would fail here.
        EXPECT_EQ(line.substr(label.size(), 3), " 0.") << line;
        // Six significant digits: half a unit of the sixth is at most 5e-6.
        EXPECT_NEAR(field(line, label.size(), 13), value, 5e-6 * std::fabs(value)) << line;
        empty(2);
    }
    std::size_t at() const { return at_; }

private:
    const std::vector<std::string>& lines_;
    std::size_t at_ = 0;
};

const std::string range_header = blanks(5) + "R" + blanks(10) + "X" + blanks(8) + "QEXT" + blanks(8) + "QSCA" +
                                 blanks(8) + "QABS" + blanks(8) + "ALBEDO" + blanks(4) + "N(R)" + blanks(4) +
                                 "N(R)*PI*R**2" + blanks(3) + "ABS" + blanks(8) + "SCA" + blanks(8) + "XINT";

// One range: its table (rows of 2 x 11 + 3 x 12 + 9 + 4 x 11 + 12 = 123
// columns) and its totals; returns the XINT column of the last row.
std::string check_range(ReportWalk& walk, const SimpsonRange& sr, const RangeTotals& t, double k,
                        const std::string& first_xint) {
    walk.empty(4);
    EXPECT_EQ(walk.next(), range_header);
    std::string xint;
    for (int j = 1; j <= sr.n; ++j) {
        const std::string& row = walk.next();
        EXPECT_EQ(row.size(), 123u) << row;
        const double x = sr.start + (j - 1) * sr.step;
        // The columns show four significant digits, so rounding costs at most 5e-4 of the value.
        // The first column is R, and k * R must give the same x.
        EXPECT_NEAR(field(row, 11, 11), x, 5e-4 * x) << row;
        EXPECT_NEAR(field(row, 0, 11) * k, x, 5e-4 * x) << row;
        // ALBEDO follows 2 x 11 + 3 x 12 = 58 columns, and F9.6 puts its point after two more, at
        // offset 60.
        EXPECT_EQ(row[60], '.') << "ALBEDO in F9.6: " << row;
        if (j == 1) {
            EXPECT_EQ(row.substr(111), first_xint) << "the first point adds nothing to XINT";
        }
        xint = row.substr(111);
    }
    walk.empty(2);
    walk.total(blanks(7) + "N(R) =", t.NSUM);
    walk.total(blanks(7) + "PI*R*R*N(R) =", t.GSUM);
    walk.total(blanks(7) + "K(SCA) =", t.KSCA);
    walk.total(blanks(7) + "Q(SCA) =", t.QSCA);
    walk.total(blanks(7) + "K(ABS) =", t.KABS);
    walk.total(blanks(7) + "Q(ABS) =", t.QABS);
    return xint;
}

TEST(IrregularReport, EveryLineOfTheRun) {
    ParticleInputs in;
    in.L = 2;
    in.A = 1.0;
    in.B = 0.1;
    in.AMU1 = 1.5;
    in.AMU2 = 0.001;
    in.XLARGE = 4.0;
    in.RSURFACE = 1.0;
    in.G = 2.0;
    in.THETA_MIN = 120.0;
    in.WAVL = 0.5;
    // Seven points make DX a sixth of the whole range, so neither part is longer than 6 DX and
    // both get exactly 7 points, wherever XMIN and XMAX fall around XLARGE.
    in.NMIEPTS = 7;
    auto work = std::make_unique<IrrscatrWork>();
    auto sd = std::make_unique<SizeDistribution>();
    PopulationOptics out;
    text::StringSink report, console;
    IRRSCATR(in, *sd, SizeRange{}, out, *work, report, console);
    const IrrscatrWork& w = *work;
    const double k = 6.28318530717958 / in.WAVL;
    const int n1 = w.ranges.small.n, n2 = w.ranges.large.n;
    ASSERT_EQ(n1, 7);
    ASSERT_EQ(n2, 7);

    // Header 6, range line 1, per range 4 + 1 + n + 5 + 5 x 3, totals
    // 9 x 3, angle table 4 + 1 + 271, asymmetry 4 + 3, GTEST 1.
    EXPECT_EQ(report.lines.size(), static_cast<std::size_t>(7 + (25 + n1) + (25 + n2) + 27 + 276 + 7 + 1));

    ReportWalk walk(report.lines);
    EXPECT_EQ(walk.next(), " Irregular particle scatttering run for: ");
    EXPECT_EQ(walk.next(), " LAMBDA = 0.5000  A =  1.000  B = 0.1000");
    EXPECT_EQ(walk.next(), " AMU1 = 1.5000  AMU2 = 0.00100");
    EXPECT_EQ(walk.next(), " X0 = 4.0000");
    EXPECT_EQ(walk.next(), " R = 1.0000");
    EXPECT_EQ(walk.next(), " G =   2.000");
    EXPECT_EQ(walk.next(), " XMIN = " + fixed(w.XMIN, 9, 5) + "   X0 =   4.00000   XMAX = " + fixed(w.XMAX, 9, 5));

    // XINT is a running integral over both ranges: it starts at zero here, and the large range
    // must open with the value the small one ended on.
    const std::string last_small = check_range(walk, w.ranges.small, w.small, k, "  0.0000E+00");
    // Counted from zero: 7 opening lines, 5 lines of blanks and column titles, then the seventh
    // row. This holds only for n1 = 7.
    EXPECT_EQ(report.lines[7 + 5 + 6].substr(11, 11), "  4.000E+00") << "range 1 ends at XLARGE";
    check_range(walk, w.ranges.large, w.large, k, last_small);

    // KSCA is a mean cross section per particle; times NSUM / GSUM, the inverse of the mean
    // projected area, it becomes an efficiency.
    walk.total(blanks(7) + "QST(SCA) =", out.KSCA * (w.small.NSUM + w.large.NSUM) / (w.small.GSUM + w.large.GSUM));
    walk.total(blanks(7) + "QST(ABS) =", out.KABSC * (w.small.NSUM + w.large.NSUM) / (w.small.GSUM + w.large.GSUM));
    walk.total(blanks(7) + "QST(EXT) =", out.KEXT * (w.small.NSUM + w.large.NSUM) / (w.small.GSUM + w.large.GSUM));
    walk.total(blanks(7) + "KST(SCA) =", out.KSCA);
    walk.total(blanks(7) + "KST(ABS) =", out.KABSC);
    walk.total(blanks(7) + "KST(EXT) =", out.KEXT);
    walk.total(blanks(7) + "W =", out.W);
    const std::string& c = walk.next();
    ASSERT_EQ(c.size(), 7u + 3 * 17 + 2 * 2);
    // Each item is a 4-character label and 13 columns of number, with two blanks between items, so
    // the numbers start at 7 + 4 = 11, then 30 and 49.
    EXPECT_EQ(c.substr(0, 11), blanks(7) + "CD =");
    EXPECT_EQ(c.substr(24, 6), "  CR =");
    EXPECT_EQ(c.substr(43, 6), "  CT =");
    EXPECT_NEAR(field(c, 11, 13), w.CD, 5e-6 * std::fabs(w.CD));
    EXPECT_NEAR(field(c, 30, 13), w.CR, 5e-6 * std::fabs(w.CR));
    EXPECT_NEAR(field(c, 49, 13), w.CT, 5e-6 * std::fabs(w.CT));
    walk.empty(2);
    const std::string& q = walk.next();
    EXPECT_EQ(q.substr(0, 30), blanks(7) + "QD = 0.100000E+01  QR =");
    EXPECT_EQ(q.substr(43, 6), "  QT =");
    EXPECT_NEAR(field(q, 30, 13), w.QR, 5e-6 * std::fabs(w.QR));
    EXPECT_NEAR(field(q, 49, 13), w.QT, 5e-6 * std::fabs(w.QT));
    walk.empty(2);

    walk.empty(4);
    EXPECT_EQ(walk.next(), blanks(11) + "THETA" + blanks(9) + "P(THETA)" + blanks(6) + "ID(THETA)" + blanks(6) +
                               "IR(THETA)" + blanks(6) + "IT(THETA)" + blanks(6) + "CP(THETA)" + blanks(4) +
                               "LOG(CP(THETA))");
    for (int i = 1; i <= NANG; ++i) {
        const std::string& row = walk.next();
        ASSERT_EQ(row.size(), 5u + 7 * 15) << row;
        // The angle grid changes its step at entry 101: tenths of a degree up to 10, whole degrees
        // after that, so entry 102 is 11 and entry 271 is 180.
        const char* angle = i == 1 ? "0.000000E+00" : i == 101 ? "1.000000E+01" : i == 102 ? "1.100000E+01"
                          : i == NANG ? "1.800000E+02" : nullptr;
        if (angle != nullptr) {
            EXPECT_EQ(row.substr(0, 20), blanks(8) + angle);
        }
        // Columns start at 5 + 15 c with c from 0, so 50 is IR(THETA) and 80 is CP(THETA), the
        // combined function held in out.P.
        EXPECT_NEAR(field(row, 50, 15), w.IR(i), 1e-6 * w.IR(i)) << row;
        EXPECT_NEAR(field(row, 80, 15), out.P(i), 1e-6 * out.P(i)) << row;
        // The tolerance is absolute because the logarithm passes through zero where P = 1.
        EXPECT_NEAR(field(row, 95, 15), std::log10(out.P(i)), 1e-6) << row;
    }
    walk.empty(4);
    walk.total(blanks(12) + "G =", out.GASYM);
    // No empty lines follow GTEST, so total() would read past the end.
    const std::string& gtest = walk.next();
    EXPECT_EQ(gtest.substr(0, 15), blanks(8) + "GTEST =");
    EXPECT_NEAR(field(gtest, 15, 13), w.GTEST, 5e-6);
    EXPECT_EQ(walk.at(), report.lines.size());
    EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace rt::particles
