#pragma once
// Composite Simpson rule on the 271-angle grid for the tests: 0 to 10 deg in
// steps of 0.1 (100 intervals) and 10 to 180 deg in steps of 1 (170
// intervals, the second block starting at the 10-degree entry).
#include <cmath>

#include "numerics/fixed_array.hpp"

namespace rt::testing {

// Half-integral over 0 .. pi of P(theta) sin(theta) (mean of P over the sphere).
inline double half_integral_sin(const PhaseTable& P) {
    const double deg = 3.14159265358979323846 / 180.0;
    auto theta = [](int i) { return i <= 101 ? 0.1 * (i - 1) : i - 91.0; };
    auto block = [&](int first, int last, double h) {
        double s = 0.0;
        for (int i = first; i <= last; ++i) {
            const double w = (i == first || i == last) ? 1.0 : ((i - first) % 2 == 1 ? 4.0 : 2.0);
            s += w * P(i) * std::sin(theta(i) * deg);
        }
        return s * h * deg / 3.0;
    };
    return 0.5 * (block(1, 101, 0.1) + block(101, 271, 1.0));
}

}  // namespace rt::testing
