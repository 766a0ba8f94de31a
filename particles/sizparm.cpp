#include "particles/sizparm.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "particles/stop_messages.hpp"
#include "base/stop.hpp"

namespace rt::particles {

namespace {

// Lower bounds of the iterates of the lower and the upper search, um.
constexpr double LOWER_FLOOR = 1e-10;
constexpr double UPPER_FLOOR = 0.0001;

std::string distribution(double A, double B) { return "A = " + number(A) + ", B = " + number(B); }

// The gamma distribution in logarithms: h(r) = ln(n(r) / n(r_m)) + ln 1e4,
// zero where n(r) is 1e-4 of its mode value; concave in r with its maximum
// at r_m, so Newton steps approach each root from the outside.
struct LogShape {
    double A, B, c, rm;
    double h(double r) const {
        return (c / B) * (1.0 - std::log(rm) + std::log(r)) - r / (A * B) + 9.210340371976182;
    }
    double hprime(double r) const { return (c / B) / r - 1.0 / (A * B); }
    double newton(double r) const { return r - h(r) / hprime(r); }
};

double lower_limit(const LogShape& s) {
    const bool falls_both_ways = s.B < 0.3333333333333333;
    double r = s.rm > 0.0 ? std::exp(2.302585092994046 * (std::log10(s.rm) - 1.0)) : LOWER_FLOOR;
    for (int step = 1; step <= SIZPARM_LOWER_STEPS; ++step) {
        const double rnew = falls_both_ways ? s.newton(r) : r;
        if (std::fabs(rnew - r) / r <= 0.001) return r;
        // Held at the floor: the distribution reaches 1e-4 of its mode only
        // below 1e-10 um, and the floor is the limit (every further step
        // would return to it).
        if (r == LOWER_FLOOR && rnew < LOWER_FLOOR) return r;
        r = std::max(rnew, LOWER_FLOOR);
    }
    return r;  // the search ends after its last step with the radius it reached
}

// B >= 1/3: a step on n(r) - 1e-4 with n(r) = Q E, Q = r^(c/B),
// E = exp(-r/(A B)), and the slope (c/B) E - (r/(A B)) Q. Deliberate oddity:
// that slope is not the derivative of n, so the steps are shorter than
// Newton's and the 0.1 % test may end the search short of the root; the
// upper limit of these distributions is defined by this search as it stands.
double unscaled_step(const LogShape& s, double r) {
    const double E = std::exp(-r / (s.A * s.B));
    const double Q = std::pow(r, s.c / s.B);
    return r - (Q * E - 0.0001) / ((s.c / s.B) * E - (r / (s.A * s.B)) * Q);
}

double upper_limit(const LogShape& s, int L) {
    const bool falls_both_ways = s.B < 0.3333333333333333;
    double r = falls_both_ways ? std::exp(2.302585092994046 * (std::log10(s.rm) + 0.05)) : s.A;
    for (int step = 1; step <= SIZPARM_UPPER_STEPS; ++step) {
        const double rnew = falls_both_ways ? s.newton(r) : unscaled_step(s, r);
        if (std::fabs(rnew - r) / r <= 0.001) return rnew;
        if (r == UPPER_FLOOR && rnew < UPPER_FLOOR)
            layer_stop(L, "the size distribution " + distribution(s.A, s.B) +
                              " falls to 1E-4 of its mode below the smallest upper radius limit, 0.0001 um; "
                              "particles this small are outside the irregular-particle integration.");
        r = std::max(rnew, UPPER_FLOOR);
    }
    layer_stop(L, "the upper radius limit of the size distribution " + distribution(s.A, s.B) +
                      " was not found: its search did not settle within " + std::to_string(SIZPARM_UPPER_STEPS) +
                      " steps (last radius " + number(r) + " um).");
}

}  // namespace

void check_sizparm_inputs(double A, double B, int L) {
    if (!(A >= 0.0))
        layer_stop(L, "the size-distribution parameter A = " + number(A) +
                          " must be positive (or 0 for the size-distribution file).");
    if (A > 0.0 && !(B > 0.0))
        layer_stop(L, "the size-distribution parameter B = " + number(B) + " must be positive.");
}

void SIZPARM(double A, double B, double WAVL, double& XMIN, double& XMAX, SizeDistribution& sd,
             const SizeRange& range, int L) {
    check_sizparm_inputs(A, B, L);
    const double k = 6.28318530717958 / WAVL;
    double RMIN = 0.0, RMAX = 0.0;
    if (A == 0.0) {
        SIZLIM(sd, range, RMIN, RMAX);
    } else {
        const double c = 1.0 - 3.0 * B;
        const LogShape shape{A, B, c, A * c};
        RMIN = lower_limit(shape);
        RMAX = upper_limit(shape, L);
    }
    XMIN = RMIN * k;
    XMAX = RMAX * k;
}

}  // namespace rt::particles
