#pragma once
// The 11 x 11 matrix products of the adding series. Every element is the sum
// over k = 1 .. 11, in increasing k, of a(i, k) w(k) b(k, j) formed as
// (a(i, k) w(k)) b(k, j), the bytes of the plain triple loop; the kernel runs
// down the columns of the result two elements at a time.
#include "shared/fixed_array.hpp"

namespace rt::sky {

// out(i, j) = sum_k a(i, k) w(k) b(k, j).
void weighted_product(Matrix11& out, const Matrix11& a, const Cosines& w, const Matrix11& b);
// out(i, j) = sum_k a(i, k) b(k, j).
void product(Matrix11& out, const Matrix11& a, const Matrix11& b);
// out(i, j) = sum_k a(k, i) b(k, j), the product of a transposed with b.
void transposed_product(Matrix11& out, const Matrix11& a, const Matrix11& b);

}  // namespace rt::sky
