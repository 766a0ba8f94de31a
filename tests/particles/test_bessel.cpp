// Bessel functions of integer order: B2SLRI against independent
// evaluations (the C++17 special functions, a long-double power series and
// Hankel's asymptotic expansion written here), the identities the functions
// obey, the meaning of NCALC, and BESSEL's codes and console lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "particles/bessel.hpp"

namespace rt::particles {
namespace {

constexpr long double PI_L = 3.141592653589793238462643383279502884L;

// J_n(x) (s = +1) or I_n(x) (s = -1) by the power series in long double,
// sum of (x/2)^(n+2k) / (k! (n+k)!) (-s)^k: free of cancellation for I, and
// for J while x stays below about 10.
long double series(int n, long double x, int s) {
    long double term = std::exp(n * std::log(x / 2) - std::lgamma(static_cast<long double>(n + 1)));
    long double sum = term;
    for (int k = 1; k < 400; ++k) {
        term *= -s * (x / 2) * (x / 2) / (k * static_cast<long double>(n + k));
        sum += term;
        if (std::fabs(term) < 1e-24L * std::fabs(sum)) break;
    }
    return sum;
}

// Hankel's asymptotic expansion of J_n(x) for x >> n^2 (Abramowitz & Stegun
// 9.2.5), summed in long double until its terms stop decreasing.
long double hankel(int n, long double x) {
    const long double mu = 4.0L * n * n;
    long double P = 0, Q = 0, a = 1;
    for (int k = 0; k < 60; ++k) {
        if (k > 0) {
            const long double next = a * (mu - (2.0L * k - 1) * (2.0L * k - 1)) / (k * 8.0L * x);
            if (std::fabs(next) > std::fabs(a)) break;
            a = next;
        }
        switch (k % 4) {
            case 0: P += a; break;
            case 1: Q += a; break;
            case 2: P -= a; break;
            default: Q -= a; break;
        }
        if (std::fabs(a) < 1e-25L) break;
    }
    const long double w = x - (0.5L * n + 0.25L) * PI_L;
    return std::sqrt(2.0L / (PI_L * x)) * (P * std::cos(w) - Q * std::sin(w));
}

// J_n(z) of either sign of z from an independent evaluation.
double reference_j(int n, double z) {
    const double x = std::fabs(z);
    const double sign = (z < 0 && n % 2 == 1) ? -1.0 : 1.0;
    if (x >= 1000.0) return sign * static_cast<double>(hankel(n, x));
    return sign * std::cyl_bessel_j(static_cast<double>(n), x);
}

double reference_i(int n, double z) {
    const double sign = (z < 0 && n % 2 == 1) ? -1.0 : 1.0;
    return sign * std::cyl_bessel_i(static_cast<double>(n), std::fabs(z));
}

// Eight significant digits; near a zero of J_n the envelope sqrt(2/(pi x))
// sets the scale instead.
void expect_eight_digits(double got, double ref, double envelope, const std::string& what) {
    EXPECT_NEAR(got, ref, 5e-9 * std::fabs(ref) + 1e-13 * envelope) << what;
}

struct Case {
    double Z;
    int NB;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << "Z = " << c.Z << ", NB = " << c.NB; }

class BesselJ : public ::testing::TestWithParam<Case> {};

TEST_P(BesselJ, AgreesWithIndependentEvaluationToEightDigits) {
    const Case c = GetParam();
    std::vector<double> BB(static_cast<std::size_t>(c.NB));
    int NCALC = -99;
    B2SLRI(c.Z, c.NB, 0, BB, NCALC);
    ASSERT_EQ(NCALC, c.NB);
    const double envelope = std::min(1.0, std::sqrt(2.0 / (3.14159265358979 * std::fabs(c.Z))));
    for (int n = 0; n < c.NB; ++n)
        expect_eight_digits(BB[static_cast<std::size_t>(n)], reference_j(n, c.Z), envelope,
                            "J_" + std::to_string(n));
}

// Tiny arguments (the power series), the boundary Z^4 = 1e-8 on both sides,
// moderate and large ones, orders well above the argument (values down to
// 1e-120) and negative arguments.
INSTANTIATE_TEST_SUITE_P(SmallModerateLarge, BesselJ,
                         ::testing::Values(Case{1e-3, 30}, Case{0.005, 12}, Case{0.0099, 12}, Case{0.01, 12},
                                           Case{0.0101, 12}, Case{0.3, 40}, Case{1.0, 40}, Case{3.7, 25},
                                           Case{10.0, 50}, Case{25.3, 60}, Case{-7.3, 20}, Case{100.0, 130},
                                           Case{180.0, 40}, Case{999.9, 12}, Case{1234.5, 6}, Case{1e4, 6},
                                           Case{-54321.0, 4}, Case{99999.9, 6}, Case{1e6, 4},
                                           Case{1000000.9, 2}));

class BesselI : public ::testing::TestWithParam<Case> {};

TEST_P(BesselI, AgreesWithIndependentEvaluationToEightDigits) {
    const Case c = GetParam();
    std::vector<double> BB(static_cast<std::size_t>(c.NB));
    int NCALC = -99;
    B2SLRI(c.Z, c.NB, 1, BB, NCALC);
    ASSERT_EQ(NCALC, c.NB);
    for (int n = 0; n < c.NB; ++n) {
        const double ref = reference_i(n, c.Z);
        EXPECT_NEAR(BB[static_cast<std::size_t>(n)], ref, 5e-9 * std::fabs(ref)) << "I_" << n;
    }
}

// Both sides of the relaxed test for 2 trunc(|Z|) <= 40, and the largest
// argument accepted, 180.
INSTANTIATE_TEST_SUITE_P(SmallModerateLarge, BesselI,
                         ::testing::Values(Case{1e-3, 20}, Case{0.005, 10}, Case{0.02, 10}, Case{0.5, 30},
                                           Case{2.5, 30}, Case{-7.3, 20}, Case{19.9, 40}, Case{20.5, 40},
                                           Case{21.0, 40}, Case{100.0, 60}, Case{180.0, 60}));

TEST(BesselSeries, SmallArgumentsAgreeWithLongDoubleSeries) {
    for (double Z : {0.002, 0.5, 2.0, 6.0}) {
        for (int KODE : {0, 1}) {
            std::vector<double> BB(50);
            int NCALC = 0;
            B2SLRI(Z, 50, KODE, BB, NCALC);
            ASSERT_EQ(NCALC, 50);
            for (int n = 0; n < 50; ++n) {
                const double ref = static_cast<double>(series(n, Z, KODE == 0 ? 1 : -1));
                EXPECT_NEAR(BB[static_cast<std::size_t>(n)], ref, 5e-9 * std::fabs(ref))
                    << "KODE " << KODE << ", Z = " << Z << ", order " << n;
            }
        }
    }
}

TEST(BesselIdentities, NeumannSumOfSquaresOfJIsOne) {
    // J_0^2 + 2 sum J_n^2 = 1 (A&S 9.1.76): independent of the even-order
    // normalisation the recurrence uses.
    for (double Z : {0.7, 50.0, 4321.0}) {
        const int NB = static_cast<int>(Z) + 200;
        std::vector<double> BB(static_cast<std::size_t>(NB));
        int NCALC = 0;
        B2SLRI(Z, NB, 0, BB, NCALC);
        double s = BB[0] * BB[0];
        for (int n = 1; n < NCALC; ++n) s += 2.0 * BB[static_cast<std::size_t>(n)] * BB[static_cast<std::size_t>(n)];
        EXPECT_NEAR(s, 1.0, 1e-12) << "Z = " << Z;
    }
}

TEST(BesselIdentities, GeneratingFunctionOfIGivesExp) {
    // I_0 + 2 sum I_n = exp(Z) (A&S 9.6.37 at t = 0), while the recurrence
    // normalises with the even orders only, to cosh Z.
    for (double Z : {0.3, 12.0, 150.0}) {
        const int NB = static_cast<int>(Z) + 100;
        std::vector<double> BB(static_cast<std::size_t>(NB));
        int NCALC = 0;
        B2SLRI(Z, NB, 1, BB, NCALC);
        double s = BB[0];
        for (int n = 1; n < NCALC; ++n) s += 2.0 * BB[static_cast<std::size_t>(n)];
        EXPECT_NEAR(s / std::exp(Z), 1.0, 1e-13) << "Z = " << Z;
    }
}

TEST(BesselIdentities, NegativeArgumentFlipsTheOddOrdersExactly) {
    for (int KODE : {0, 1}) {
        for (double Z : {0.004, 3.3, 77.7}) {
            Vec<double, 30> plus{}, minus{};
            int n1 = 0, n2 = 0;
            B2SLRI(Z, 30, KODE, plus, n1);
            B2SLRI(-Z, 30, KODE, minus, n2);
            EXPECT_EQ(n1, n2);
            for (int n = 1; n <= 30; ++n) EXPECT_EQ(minus(n), (n % 2 == 0 ? -1.0 : 1.0) * plus(n)) << "BB(" << n << ")";
        }
    }
}

TEST(BesselSeries, TinyArgumentUsesTheTwoTermSeries) {
    const double Z = 0.005;
    Vec<double, 3> BB{};
    int NCALC = 0;
    B2SLRI(Z, 3, 0, BB, NCALC);
    EXPECT_EQ(NCALC, 3);
    EXPECT_DOUBLE_EQ(BB(1), 1.0 - Z * Z / 4.0);
    EXPECT_DOUBLE_EQ(BB(2), Z / 2.0 - Z * Z * Z / 16.0);
    // What the series leaves out is its third term, Z^5 / 384.
    EXPECT_NEAR(std::cyl_bessel_j(1.0, Z) - BB(2), std::pow(Z, 5) / 384.0, 1e-3 * std::pow(Z, 5) / 384.0);

    // At Z^4 = 1e-8 the recurrence takes over, far better than the series
    // (whose J_0 would be off by Z^4 / 64).
    B2SLRI(0.01, 3, 0, BB, NCALC);
    EXPECT_NEAR(BB(1), std::cyl_bessel_j(0.0, 0.01), 1e-15);
    EXPECT_GT(std::fabs((1.0 - 0.01 * 0.01 / 4.0) - BB(1)), 1e-11);
}

TEST(BesselNcalc, ZeroArgument) {
    Vec<double, 5> BB{};
    BB.fill(7.0);
    for (int KODE : {0, 1}) {
        int NCALC = 0;
        B2SLRI(0.0, 5, KODE, BB, NCALC);
        EXPECT_EQ(NCALC, 5);
        EXPECT_EQ(BB(1), 1.0);
        for (int n = 2; n <= 5; ++n) EXPECT_EQ(BB(n), 0.0);
    }
}

TEST(BesselNcalc, RefusedCallsWriteNothing) {
    struct Refused {
        double Z;
        int NB, KODE, NCALC;
    };
    const Refused cases[] = {
        {1.0, 0, 0, -1},         {1.0, -3, 0, -4},     {1000001.5, 4, 0, -1}, {-1000001.0, 4, 0, -1},
        {180.5, 4, 1, -1},       {-200.0, 4, 1, -1},   {1.0, 4, 2, -1},       {1.0, 4, -1, -1},
        {std::nan(""), 4, 0, -1},
    };
    for (const Refused& c : cases) {
        Vec<double, 4> BB{};
        BB.fill(7.0);
        int NCALC = 99;
        B2SLRI(c.Z, c.NB, c.KODE, BB, NCALC);
        EXPECT_EQ(NCALC, c.NCALC) << "Z = " << c.Z << ", NB = " << c.NB << ", KODE = " << c.KODE;
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(BB(n), 7.0);
    }
}

TEST(BesselNcalc, CountsTheOrdersAboveDoublePrecisionRange) {
    // J_n(Z) and I_n(Z) fall like (Z/2)^n / n!; the orders that drop below
    // about 1e-300 cannot carry 8 digits and end the count. Both branches:
    // the series (Z = 0.005) and the recurrence (0.5, 3).
    const double floor = std::numeric_limits<double>::min() * 1e8;
    for (int KODE : {0, 1}) {
        for (double Z : {0.005, 0.5, 3.0}) {
            const int NB = 400;
            std::vector<double> BB(NB);
            int NCALC = 0;
            B2SLRI(Z, NB, KODE, BB, NCALC);
            ASSERT_GT(NCALC, 50);
            ASSERT_LT(NCALC, NB);
            for (int n = 0; n < NCALC; ++n) {
                const double ref = static_cast<double>(series(n, Z, KODE == 0 ? 1 : -1));
                EXPECT_NEAR(BB[static_cast<std::size_t>(n)], ref, 5e-9 * std::fabs(ref)) << "order " << n;
            }
            // The first order not counted is too small, the last counted is not.
            EXPECT_LT(std::fabs(series(NCALC, Z, KODE == 0 ? 1 : -1)), 1.001L * floor) << "Z = " << Z;
            EXPECT_GE(std::fabs(series(NCALC - 1, Z, KODE == 0 ? 1 : -1)), 0.999L * floor) << "Z = " << Z;
        }
    }
}

TEST(BesselNcalc, ShortArrayIsAProgrammingError) {
    std::vector<double> BB(3);
    int NCALC = 0;
    EXPECT_THROW(B2SLRI(1.0, 4, 0, BB, NCALC), std::logic_error);
}

TEST(BesselCodes, MessagesAndErrorCodes) {
    struct Expect {
        double Z;
        int N;
        int IER;  // -1: NCALC + 2 of the call B2SLRI(Z, N + 1, 0)
        const char* line;
    };
    const Expect cases[] = {
        {3.7, 1, 0, nullptr},
        {-3.7, 0, 0, nullptr},
        {1.0, -1, 2, " IN BESJR, N OUT OF RANGE"},
        {1.0, -5, 2, " IN BESJR, N OUT OF RANGE"},
        {1.0, BESSEL_MAX_ORDER + 1, 2, " IN BESJR, N OUT OF RANGE"},
        {2e6, 1, 1, " IN BESJR, X OUT OF RANGE"},
        {0.01, 100, -1, " IN BESJR, ACCURACY LOST FOR SOME ORDERS"},
    };
    for (const Expect& c : cases) {
        text::StringSink console;
        double BJ = 99.0;
        int IER = 99;
        BESSEL(c.Z, c.N, BJ, IER, console);
        const std::string what = "Z = " + std::to_string(c.Z) + ", N = " + std::to_string(c.N);
        if (c.line == nullptr) {
            EXPECT_EQ(IER, 0) << what;
            EXPECT_TRUE(console.lines.empty()) << what;
            EXPECT_NEAR(BJ, reference_j(c.N, c.Z), 1e-14) << what;
            continue;
        }
        ASSERT_EQ(console.lines.size(), 1u) << what;
        EXPECT_EQ(console.lines[0], c.line) << what;
        if (c.IER >= 0) {
            EXPECT_EQ(IER, c.IER) << what;
            EXPECT_EQ(BJ, 0.0) << what;
        } else {
            std::vector<double> BB(static_cast<std::size_t>(c.N + 1));
            int NCALC = 0;
            B2SLRI(c.Z, c.N + 1, 0, BB, NCALC);
            ASSERT_GE(NCALC, 0);
            ASSERT_LT(NCALC, c.N + 1);
            EXPECT_EQ(IER, NCALC + 2) << what;
            EXPECT_EQ(BJ, BB.back()) << what;
        }
    }
}

}  // namespace
}  // namespace rt::particles
