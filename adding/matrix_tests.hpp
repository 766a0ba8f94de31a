#pragma once
// Element-wise tests of a matrix that decide the early outs of the adding
// series: a block or slab that reflects nothing needs no multiple bounces.
#include <cmath>

#include "numerics/fixed_array.hpp"

namespace rt::sky {

template <class Pred>
bool every_element(const Matrix11& m, Pred pred) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i)
            if (!pred(m(i, j))) return false;
    return true;
}

inline bool all_exactly_zero(const Matrix11& m) {
    return every_element(m, [](double x) { return x == 0.0; });
}

inline bool any_exactly_zero(const Matrix11& m) {
    return !every_element(m, [](double x) { return x != 0.0; });
}

// Below 1e-15 in magnitude everywhere: the matrix does not reflect. Higher
// Fourier terms may be negative, so the test is on magnitudes.
inline bool negligible(const Matrix11& m) {
    return every_element(m, [](double x) { return std::fabs(x) < 1.0e-15; });
}

}  // namespace rt::sky
