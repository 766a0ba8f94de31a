#include "particles/bessel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/check.hpp"

namespace rt::particles {

namespace {

// Miller's algorithm (Olver 1967; Sookne 1973) for the minimal solution of
// the three-term recurrence b_{n-1} = (2n/Z) b_n - s b_{n+1}, s = +1 for J_n
// and -1 for I_n. The backward recurrence started at order M with
// b_{M+1} = 0, b_M = 1 is in error by a multiple of the dominant solution
// (Y_n or K_n), about the reciprocal of the growth, from the order nearest
// |Z| up to M, of a trial solution run upward by the same recurrence.
// A growth of 2e8 gives 8 significant digits for arguments up to about 1e4
// but only 7.8 at 1e6 (the error grows like |Z|^0.4); 2e16 keeps every
// argument at the rounding level of double precision for a few more orders
// of recurrence (about 1200 more at |Z| = 1e6, 7 more at |Z| = 1).
constexpr double TRIAL_TEST = 2e16;
// Recurrence values beyond this are brought back by RESCALE.
constexpr double BIG = 1e66;
constexpr double RESCALE = 1e-74;
// Smallest magnitude that still carries 8 significant digits: values below
// it are denormal or zero in double precision.
constexpr double TINY = std::numeric_limits<double>::min() * 1e8;

bool accepted(double Z, int NB, int KODE) {
    const double X = std::fabs(Z);
    if (!(std::trunc(X) <= B2SLRI_MAX_ARGUMENT)) return false;  // a NaN is refused too
    if (NB <= 0) return false;
    if (KODE == 0) return true;
    return KODE == 1 && X <= B2SLRI_MAX_ARGUMENT_I;
}

// Number of leading orders held to 8 significant digits: the orders above
// |Z| fall off like (Z/2)^n / n! and at last drop below double precision.
int accurate_orders(std::span<const double> BB, int NB, double Z) {
    if (Z == 0.0) return NB;  // J_n(0) = I_n(0) = 0 for n > 0 is exact
    for (int n = 0; n < NB; ++n)
        if (!(std::fabs(BB[n]) >= TINY)) return n;
    return NB;
}

// (Z/2)^n / n! (1 - s Z^2 / (4 (n + 1))): the first two terms of the power
// series, exact to 8 digits while Z^4 < 1e-8.
void power_series(double Z, int NB, double s, std::span<double> BB) {
    BB[0] = 1.0 - s * Z * Z / 4.0;
    double term = 1.0;  // (Z/2)^n / n!, built by products so that n! never overflows
    for (int n = 1; n < NB; ++n) {
        term = term * (Z / 2.0) / n;
        BB[n] = term * (1.0 - s * Z * Z / (4.0 * (n + 1)));
    }
}

// Starting order M of the backward recurrence: the trial solution
// p_{N0-1} = 0, p_{N0} = 1 with N0 = trunc(|Z|) + 1 runs upward until it
// exceeds the test value, and at least to the highest order wanted, NB - 1;
// orders above N0 raise the test to 2e8 times the trial value there. For
// I_n of small argument the test is relaxed by 1.585^trunc(|Z|): the
// dominant K_n falls off against I_n towards the low orders.
int starting_order(double X, int NB, int KODE, double s) {
    const int MAGX = static_cast<int>(X);
    double test = TRIAL_TEST;
    if (KODE == 1 && 2 * MAGX <= 40) test = test / std::pow(1.585, MAGX);
    const int N0 = MAGX + 1;
    const int top = NB - 1;
    double threshold = top <= N0 ? test : std::numeric_limits<double>::infinity();
    double pold = 0.0, p = 1.0;  // trial values at orders n - 1 and n
    // Beyond order 2|Z| the trial grows at least geometrically, so this bound
    // is never reached; it only turns a broken invariant into an error.
    const long long last_order = 2LL * N0 + NB + 100000;
    for (int n = N0;; ++n) {
        if (n == top) threshold = test * p;
        if (n >= top && p > threshold) return n;
        RT_CHECK_LE(n, last_order, "B2SLRI: no starting order found for Z = " + std::to_string(X));
        const double pnew = (2.0 * n / X) * p - s * pold;
        pold = p;
        p = pnew;
        if (p > BIG) {
            p *= RESCALE;
            pold *= RESCALE;
            threshold *= RESCALE;
        }
    }
}

// Backward recurrence from order M down to 0 into BB[0 .. NB - 1]; returns
// the normalising sum b_0 + 2 (b_2 + b_4 + ...) over all orders up to M.
double backward_recurrence(double Z, int NB, double s, int M, std::span<double> BB) {
    double bnext = 0.0, b = 1.0;  // b_{m+1}, b_m
    double sum = 0.0;
    for (int m = M; m >= 1; --m) {
        if (m < NB) BB[m] = b;
        if (m % 2 == 0) sum += 2.0 * b;
        const double bprev = (2.0 * m / Z) * b - s * bnext;
        bnext = b;
        b = bprev;
        if (std::fabs(b) > BIG) {
            b *= RESCALE;
            bnext *= RESCALE;
            sum *= RESCALE;
            for (int k = m; k < NB; ++k) BB[k] *= RESCALE;
        }
    }
    BB[0] = b;
    return sum + b;
}

}  // namespace

void B2SLRI(double Z, int NB, int KODE, std::span<double> BB, int& NCALC) {
    if (!accepted(Z, NB, KODE)) {
        NCALC = std::min(NB, 0) - 1;
        return;
    }
    RT_CHECK_GE(BB.size(), static_cast<std::size_t>(NB), "B2SLRI: the orders asked for and the room for them");
    const double s = KODE == 0 ? 1.0 : -1.0;
    if (Z * Z * Z * Z < 1e-8) {
        power_series(Z, NB, s, BB);
    } else {
        const int M = starting_order(std::fabs(Z), NB, KODE, s);
        const double sum = backward_recurrence(Z, NB, s, M, BB);
        // J_0 + 2 (J_2 + J_4 + ...) = 1 and I_0 + 2 (I_2 + I_4 + ...) = cosh Z.
        const double divisor = KODE == 0 ? sum : sum / std::cosh(Z);
        for (int n = 0; n < NB; ++n) BB[n] = BB[n] / divisor;
    }
    NCALC = accurate_orders(BB, NB, Z);
}

void BESSEL(double Z, int N, double& BJ, int& IER, text::Sink& console) {
    IER = 0;
    if (N > BESSEL_MAX_ORDER) {
        text::write(console, "(' IN BESJR, N OUT OF RANGE')");
        IER = 2;
        BJ = 0.0;
        return;
    }
    std::array<double, BESSEL_MAX_ORDER + 1> BB{};
    int NCALC = 0;
    B2SLRI(Z, N + 1, 0, std::span<double>(BB), NCALC);
    if (NCALC == N + 1) {
        BJ = BB[static_cast<std::size_t>(N)];
        return;
    }
    if (NCALC < 0) {
        BJ = 0.0;
        if (N < 0) {
            text::write(console, "(' IN BESJR, N OUT OF RANGE')");
            IER = 2;
        } else {
            text::write(console, "(' IN BESJR, X OUT OF RANGE')");
            IER = 1;
        }
        return;
    }
    BJ = BB[static_cast<std::size_t>(N)];
    text::write(console, "(' IN BESJR, ACCURACY LOST FOR SOME ORDERS')");
    IER = NCALC + 2;
}

}  // namespace rt::particles
