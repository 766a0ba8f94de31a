#pragma once
// Phase functions of known shape on the 271-angle grid, for the tests of the
// phase-function quadrature, the Fourier decomposition and the doubling.
#include <cmath>

#include "phase/angular_tables.hpp"
#include "numerics/fixed_array.hpp"

namespace rt::testing {

// Grid angle i in radians, from the degree table 0.0, 0.1, ..., 10.0, 11, ..., 180.
inline double grid_angle(int i) {
    const double degrees = i <= 101 ? (i - 1) / 10.0 : static_cast<double>(i - 91);
    return degrees * phase::RAD;
}

inline double henyey_greenstein(double g, double theta) {
    return (1.0 - g * g) / std::pow(1.0 + g * g - 2.0 * g * std::cos(theta), 1.5);
}

inline double rayleigh(double theta) { return 0.75 * (1.0 + std::cos(theta) * std::cos(theta)); }

template <class Fn>
PhaseTable tabulate(Fn p) {
    PhaseTable t;
    for (int i = 1; i <= NANG; ++i) t(i) = p(grid_angle(i));
    return t;
}

inline PhaseTable isotropic(double value = 1.0) {
    PhaseTable t;
    t.fill(value);
    return t;
}

inline PhaseTable henyey_greenstein_table(double g, double scale = 1.0) {
    return tabulate([=](double th) { return scale * henyey_greenstein(g, th); });
}

}  // namespace rt::testing
