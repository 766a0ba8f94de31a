#pragma once
// The product of two layers' matrices in S-function form, for one Fourier
// term.
#include "shared/fixed_array.hpp"

namespace rt::doubling {

// (A (x) B)(i, j) = f sum_l A(i, l) C(l) B(l, j), C(l) = WT(l) / XMU(l). f is
// 1/2 for the azimuth mean and 1/4 for the other terms (the azimuth integral
// of a product of two cosine terms gives the extra 1/2).
inline double product(const Matrix11& A, const Matrix11& B, const Cosines& C, double f, int i, int j) {
    double sum = 0.0;
    for (int l = 1; l <= NMU; ++l) sum += A(i, l) * C(l) * B(l, j);
    return f * sum;
}

}  // namespace rt::doubling
