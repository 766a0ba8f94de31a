#include "numerics/matrix_products.hpp"

#include <cstring>

namespace rt {

namespace {

constexpr int N = NMU;
constexpr int PAIRS = (N + 1) / 2;  // a column of 11 in 6 pairs, the last lane unused
static_assert(sizeof(LeftFactor::c[0]) == 12 * sizeof(double), "a column: 12 doubles, as 6 pairs or 3 quads");

// Rows 1 .. rows of column j of the product, from the first `groups` groups
// of lanes V of each column (a fixed count, so that the sums stay in
// registers): every element sums over k in increasing order.
template <class V, int groups>
[[gnu::always_inline]] inline void column(Matrix11& out, const LeftFactor& A, const Matrix11& b, int j, int rows) {
    constexpr int W = sizeof(V) / sizeof(double);
    V acc[groups] = {};
    for (int k = 1; k <= N; ++k) {
        const double bkj = b(k, j);
        const double* a = reinterpret_cast<const double*>(A.c[k - 1]);
#pragma GCC unroll 6
        for (int g = 0; g < groups; ++g) {
            V x;
            std::memcpy(&x, a + g * W, sizeof x);
            acc[g] += x * bkj;
        }
    }
    double values[W * groups];
    std::memcpy(values, acc, sizeof values);
    for (int i = 1; i <= rows; ++i) out(i, j) = values[i - 1];
}

// Every column, or the rows 1 .. j of column j (upper), with groups of V.
template <class V>
[[gnu::always_inline]] inline void columns(Matrix11& out, const LeftFactor& A, const Matrix11& b, bool upper) {
    constexpr int W = sizeof(V) / sizeof(double);
    constexpr int G = (N + W - 1) / W;
    if (!upper) {
        for (int j = 1; j <= N; ++j) column<V, G>(out, A, b, j, N);
        return;
    }
    // Column j needs ceil(j / W) groups.
    int j = 1;
    for (; j <= W; ++j) column<V, 1>(out, A, b, j, j);
    for (; j <= 2 * W; ++j) column<V, 2>(out, A, b, j, j);
    for (; j <= 3 * W && j <= N; ++j) column<V, 3>(out, A, b, j, j);
    if constexpr (W == 2) {
        for (; j <= 4 * W; ++j) column<V, 4>(out, A, b, j, j);
        for (; j <= 5 * W; ++j) column<V, 5>(out, A, b, j, j);
        for (; j <= N; ++j) column<V, 6>(out, A, b, j, j);
    }
}

void narrow_columns(Matrix11& out, const LeftFactor& A, const Matrix11& b, bool upper) {
    columns<Lanes>(out, A, b, upper);
}

RT_WIDE_KERNEL void wide_columns(Matrix11& out, const LeftFactor& A, const Matrix11& b, bool upper) {
    columns<WideLanes>(out, A, b, upper);
}

void multiply_columns(Matrix11& out, const LeftFactor& A, const Matrix11& b, bool upper, VectorWidth width) {
    (width == VectorWidth::wide ? wide_columns : narrow_columns)(out, A, b, upper);
}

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
    for (int k = 1; k <= N; ++k) {
        const double wk = w(k);
        const double* column_k = &a(1, k);
        for (int p = 0; p < PAIRS - 1; ++p) A.c[k - 1][p] = load_lanes(column_k + 2 * p) * wk;
        A.c[k - 1][PAIRS - 1] = Lanes{column_k[N - 1] * wk, 0.0};
    }
}

void multiply(Matrix11& out, const LeftFactor& A, const Matrix11& b, VectorWidth width) {
    multiply_columns(out, A, b, false, width);
}

void multiply_upper(Matrix11& out, const LeftFactor& A, const Matrix11& b, VectorWidth width) {
    multiply_columns(out, A, b, true, width);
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
