#include "skyadd/matrix_products.hpp"

#include "shared/lanes.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;
constexpr int PAIRS = (N + 1) / 2;  // a column of 11 in 6 pairs, the last lane unused

// The columns of the left factor, already multiplied by their weights, as
// pairs of lanes: column k holds a(i, k) w(k) for i = 1 .. 11.
struct Columns {
    Lanes c[N][PAIRS];
};

void multiply(Matrix11& out, const Columns& A, const Matrix11& b) {
    for (int j = 1; j <= N; ++j) {
        Lanes acc[PAIRS] = {};
        for (int k = 1; k <= N; ++k) {
            const double bkj = b(k, j);
#pragma GCC unroll 6
            for (int p = 0; p < PAIRS; ++p) acc[p] += A.c[k - 1][p] * bkj;
        }
        double column[2 * PAIRS];
        std::memcpy(column, acc, sizeof column);
        for (int i = 1; i <= N; ++i) out(i, j) = column[i - 1];
    }
}

// Column k of the left factor from element (i, k) = left(i, k).
template <class Left>
void fill(Columns& A, Left left) {
    for (int k = 1; k <= N; ++k) {
        double column[2 * PAIRS] = {};
        for (int i = 1; i <= N; ++i) column[i - 1] = left(i, k);
        std::memcpy(A.c[k - 1], column, sizeof column);
    }
}

}  // namespace

void weighted_product(Matrix11& out, const Matrix11& a, const Cosines& w, const Matrix11& b) {
    Columns A;
    fill(A, [&](int i, int k) { return a(i, k) * w(k); });
    multiply(out, A, b);
}

void product(Matrix11& out, const Matrix11& a, const Matrix11& b) {
    Columns A;
    fill(A, [&](int i, int k) { return a(i, k); });
    multiply(out, A, b);
}

void transposed_product(Matrix11& out, const Matrix11& a, const Matrix11& b) {
    Columns A;
    fill(A, [&](int i, int k) { return a(k, i); });
    multiply(out, A, b);
}

}  // namespace rt::sky
