#include "phase/peak_truncation.hpp"

#include <algorithm>
#include <cmath>

#include "phase/angular_tables.hpp"
#include "phase/phasd.hpp"

namespace rt::phase {

namespace {

// Grid angle i in radians.
double grid_radians(int i) { return (0.1 * std::min(i - 1, 100) + std::max(i - 101, 0)) * RAD; }

// P_0 .. P_22 at x by the three-term recurrence.
Moments legendre_polynomials(double x) {
    Moments p{};
    p[0] = 1.0;
    p[1] = x;
    for (int l = 2; l <= KEPT_MOMENTS; ++l) p[l] = ((2 * l - 1) * x * p[l - 1] - (l - 1) * p[l - 2]) / l;
    return p;
}

}  // namespace

Moments legendre_moments(const PhaseTable& P) {
    Moments chi{};
    Vec<double, NANG> A;
    for (int l = 0; l <= KEPT_MOMENTS; ++l) {
        for (int i = 1; i <= NANG; ++i) {
            const double theta = grid_radians(i);
            A(i) = P(i) * legendre_polynomials(std::cos(theta))[l] * std::sin(theta);
        }
        chi[l] = SIMP(A) / 2.0;
    }
    const double norm = chi[0];
    for (double& c : chi) c /= norm;
    return chi;
}

PeakTruncation truncate_forward_peak(const PhaseTable& P) {
    PeakTruncation t;
    const Moments chi = legendre_moments(P);
    // A moment of 1 or more belongs to no phase function that is positive
    // everywhere (|chi_l| <= 1 for those): such a table is doubled as it is.
    if (!(chi[KEPT_MOMENTS] > F_TRUNCATE && chi[KEPT_MOMENTS] < 1.0)) {
        t.P = P;
        return t;
    }
    t.f = chi[KEPT_MOMENTS];
    for (int i = 1; i <= NANG; ++i) {
        const Moments p = legendre_polynomials(std::cos(grid_radians(i)));
        double sum = 0.0;
        for (int l = 0; l < KEPT_MOMENTS; ++l) sum += (2 * l + 1) * (chi[l] - t.f) / (1.0 - t.f) * p[l];
        t.P(i) = sum;
    }
    return t;
}

}  // namespace rt::phase
