#pragma once
// The 11 x 11 matrix products of the doubling and of the adding series.
// Every element is the sum over k = 1 .. 11, in increasing k, of
// a(i, k) w(k) b(k, j) formed as (a(i, k) w(k)) b(k, j), the bytes of the
// plain triple loop; the kernel runs down the columns of the result two
// elements at a time, or four in its wide version (the same bytes).
#include "numerics/fixed_array.hpp"
#include "numerics/lanes.hpp"

namespace rt {

// The left factor of a product, a(i, k) w(k), column by column in pairs of
// lanes (the last lane of each column unused); formed once, it serves every
// product with the same left factor.
struct LeftFactor {
    Lanes c[NMU][(NMU + 1) / 2];
};
void weighted_columns(LeftFactor& A, const Matrix11& a, const Cosines& w);

// out(i, j) = sum_k A(i, k) b(k, j) for every element.
void multiply(Matrix11& out, const LeftFactor& A, const Matrix11& b, VectorWidth width = vector_width());
// The same for the elements on and above the diagonal, i <= j, the ones a
// symmetric result needs; those below are left as they are.
void multiply_upper(Matrix11& out, const LeftFactor& A, const Matrix11& b, VectorWidth width = vector_width());

// out(i, j) = sum_k a(i, k) w(k) b(k, j).
void weighted_product(Matrix11& out, const Matrix11& a, const Cosines& w, const Matrix11& b);
// out(i, j) = sum_k a(i, k) b(k, j).
void product(Matrix11& out, const Matrix11& a, const Matrix11& b);
// out(i, j) = sum_k a(k, i) b(k, j), the product of a transposed with b.
void transposed_product(Matrix11& out, const Matrix11& a, const Matrix11& b);

}  // namespace rt
