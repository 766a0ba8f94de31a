#include "particles/analytic_distribution.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "particles/stop_messages.hpp"
#include "base/stop.hpp"

namespace rt::particles {

double SIZDIS(double R, double A, double B) {
    if (B < 0.3333333333333333) {
        const double c = 1.0 - 3.0 * B;
        return std::exp(2.302585092994046 *
                        ((c / B) * std::log10(R * 2.718282 / (A * c)) - 0.4342945 * R / (A * B)));
    }
    return std::pow(R, (1.0 - 3.0 * B) / B) * std::exp(-R / (A * B));
}

namespace {

// Newton steps that have not settled by then never do: the shape is concave
// in R, so a search that converges does so in a few tens of steps.
constexpr int MAX_NEWTON_STEPS = 100;

[[noreturn]] void unsettled(const char* which, double A, double B) {
    throw stop_message(std::string(" INTEGRATION LIMITS NOT FOUND: the search for the ") + which +
                       " radius limit of the size distribution with A = " + number(A) + ", B = " + number(B) +
                       " does not settle within " + std::to_string(MAX_NEWTON_STEPS) +
                       " Newton steps (B too large for its R^2 n(R) to fall to 1E-4 of the peak).");
}

// Newton search for the root of log10 of R^2 n(R) / peak + 4 from R, with
// the relative step test 0.001; `floor` bounds the iterate from below
// (0 for none).
double limit_search(double A, double B, double R, double floor, const char* which) {
    const double c = 1.0 - B;
    for (int step = 1; step <= MAX_NEWTON_STEPS; ++step) {
        const double f = (c / B) * std::log10(2.7182818 * R / (A * c)) - 0.4342945 * R / (A * B) + 4.0;
        const double fp = (0.4342945 / B) * (c / R - 1.0 / A);
        const double Rnew = R - f / fp;
        if (std::fabs(Rnew - R) / R <= 0.001) return Rnew;
        R = floor > 0.0 ? std::max(Rnew, floor) : Rnew;
    }
    unsettled(which, A, B);
}

}  // namespace

void SIZPARMH(double A, double B, double WAVL, double& XMIN, double& XMAX, double& XMODE, text::Sink& console) {
    const double k = 6.28318530717958 / WAVL;
    // Peak of R^2 n(R), the cross-section weighting of the gamma distribution.
    const double RM = A * (1.0 - B);
    const double RMIN = limit_search(A, B, std::pow(10.0, std::log10(RM) - 1.0), 1e-10, "lower");
    const double RMAX = limit_search(A, B, std::pow(10.0, std::log10(RM) + 0.5), 0.0, "upper");
    text::write(console, "(' INTEGRATION LIMITS:  RMIN = ', G13.6, ' RMAX = ', G13.6)", {RMIN, RMAX});
    XMIN = RMIN * k;
    XMAX = RMAX * k;
    XMODE = RM * k;
}

double SIZDIS(double R, double A, double B, const TabulatedDistribution& file) {
    if (A != 0.0) return SIZDIS(R, A, B);
    RT_CHECK(file.sd != nullptr, "SIZDIS: A = 0 without a tabulated distribution");
    return SIZVAL(*file.sd, R);
}

void SIZPARMH(double A, double B, double WAVL, double& XMIN, double& XMAX, double& XMODE, text::Sink& console,
              const TabulatedDistribution& file) {
    if (A != 0.0) {
        SIZPARMH(A, B, WAVL, XMIN, XMAX, XMODE, console);
        return;
    }
    RT_CHECK(file.sd != nullptr, "SIZPARMH: A = 0 without a tabulated distribution");
    const double k = 6.28318530717958 / WAVL;
    double R1 = 0, R2 = 0, R3 = 0;
    SIZLIMH(*file.sd, file.range, R1, R2, R3);
    XMIN = R1 * k;
    XMAX = R2 * k;
    XMODE = R3 * k;
}

}  // namespace rt::particles
