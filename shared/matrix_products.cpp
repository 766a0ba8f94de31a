#include "shared/matrix_products.hpp"

#include <cstring>

namespace rt {

namespace {

constexpr int N = NMU;
constexpr int PAIRS = (N + 1) / 2;  // a column of 11 in 6 pairs, the last lane unused

// Rows 1 .. rows of column j of the product, from the first `pairs` pairs of
// lanes (a fixed count, so that the sums stay in registers).
template <int pairs>
void column(Matrix11& out, const LeftFactor& A, const Matrix11& b, int j, int rows) {
    Lanes acc[pairs] = {};
    for (int k = 1; k <= N; ++k) {
        const double bkj = b(k, j);
#pragma GCC unroll 6
        for (int p = 0; p < pairs; ++p) acc[p] += A.c[k - 1][p] * bkj;
    }
    double values[2 * pairs];
    std::memcpy(values, acc, sizeof values);
    for (int i = 1; i <= rows; ++i) out(i, j) = values[i - 1];
}

using Column = void (*)(Matrix11&, const LeftFactor&, const Matrix11&, int, int);
// The kernel for the rows 1 .. i of a column: upto[(i + 1) / 2 - 1].
constexpr Column upto[PAIRS] = {column<1>, column<2>, column<3>, column<4>, column<5>, column<6>};

// Column k of the left factor from element (i, k) = left(i, k).
template <class Left>
void fill(LeftFactor& A, Left left) {
    for (int k = 1; k <= N; ++k) {
        double values[2 * PAIRS] = {};
        for (int i = 1; i <= N; ++i) values[i - 1] = left(i, k);
        std::memcpy(A.c[k - 1], values, sizeof values);
    }
}

}  // namespace

void weighted_columns(LeftFactor& A, const Matrix11& a, const Cosines& w) {
    fill(A, [&](int i, int k) { return a(i, k) * w(k); });
}

void multiply(Matrix11& out, const LeftFactor& A, const Matrix11& b) {
    for (int j = 1; j <= N; ++j) column<PAIRS>(out, A, b, j, N);
}

void multiply_upper(Matrix11& out, const LeftFactor& A, const Matrix11& b) {
    for (int j = 1; j <= N; ++j) upto[(j + 1) / 2 - 1](out, A, b, j, j);
}

void weighted_product(Matrix11& out, const Matrix11& a, const Cosines& w, const Matrix11& b) {
    LeftFactor A;
    weighted_columns(A, a, w);
    multiply(out, A, b);
}

void product(Matrix11& out, const Matrix11& a, const Matrix11& b) {
    LeftFactor A;
    fill(A, [&](int i, int k) { return a(i, k); });
    multiply(out, A, b);
}

void transposed_product(Matrix11& out, const Matrix11& a, const Matrix11& b) {
    LeftFactor A;
    fill(A, [&](int i, int k) { return a(k, i); });
    multiply(out, A, b);
}

}  // namespace rt
