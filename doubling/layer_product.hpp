#pragma once
// The product of two layers' matrices in S-function form, for one Fourier
// term: (A (x) B)(i, j) = f sum_l A(i, l) C(l) B(l, j), C(l) = WT(l) / XMU(l),
// formed as f times the sum over l in increasing order of (A(i, l) C(l))
// B(l, j). f is 1/2 for the azimuth mean and 1/4 for the other terms (the
// azimuth integral of a product of two cosine terms gives the extra 1/2).
// The sums come from the matrix products of numerics/matrix_products; these
// apply the factor f.
#include "numerics/fixed_array.hpp"

namespace rt::doubling {

// out = f P, element by element.
inline void scaled(Matrix11& out, const Matrix11& P, double f) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) out(i, j) = f * P(i, j);
}

// out(i, j) = out(j, i) = f P(i, j) for i <= j: a symmetric product from its
// upper triangle.
inline void symmetric_scaled(Matrix11& out, const Matrix11& P, double f) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= j; ++i) out(i, j) = out(j, i) = f * P(i, j);
}

}  // namespace rt::doubling
