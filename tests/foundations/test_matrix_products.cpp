// The matrix products of the doubling and of the adding series give, element
// by element, the bytes of the plain triple loop: the sum over k in
// increasing order of (a(i, k) w(k)) b(k, j), whatever the kernel does with
// the lanes, in both its versions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/matrix_products.hpp"

namespace {

using rt::Cosines;
using rt::Matrix11;
constexpr int N = rt::NMU;

// Entries of mixed sign and magnitude, so that the order of the sums shows
// in the last bits; one exact zero and one negative zero.
Matrix11 sample(double seed) {
    Matrix11 m;
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) m(i, j) = std::sin(seed * i + 0.37 * j) * std::pow(10.0, (i * j) % 7 - 3);
    m(2, 3) = 0.0;
    m(4, 1) = -0.0;
    return m;
}

TEST(MatrixProducts, AreThePlainLoopsBytes) {
    const Matrix11 a = sample(1.3), b = sample(-0.7);
    Cosines w;
    for (int k = 1; k <= N; ++k) w(k) = 0.1 + 1.0 / (3.0 * k);
    Matrix11 weighted, plain, transposed;
    rt::weighted_product(weighted, a, w, b);
    rt::product(plain, a, b);
    rt::transposed_product(transposed, a, b);
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            double sw = 0.0, sp = 0.0, st = 0.0;
            for (int k = 1; k <= N; ++k) {
                sw += a(i, k) * w(k) * b(k, j);
                sp += a(i, k) * b(k, j);
                st += a(k, i) * b(k, j);
            }
            EXPECT_EQ(weighted(i, j), sw) << i << ", " << j;
            EXPECT_EQ(plain(i, j), sp) << i << ", " << j;
            EXPECT_EQ(transposed(i, j), st) << i << ", " << j;
        }
}

// The kernels with a left factor formed once, in both versions: every
// element, or the upper triangle alone with the rest left as it was.
TEST(MatrixProducts, BothVersionsOfTheKernelGiveThePlainLoopsBytes) {
    const Matrix11 a = sample(0.9), b = sample(2.1);
    Cosines w;
    for (int k = 1; k <= N; ++k) w(k) = 1.0 / (k + 0.25);
    rt::LeftFactor A;
    rt::weighted_columns(A, a, w);
    std::vector<rt::VectorWidth> widths = {rt::VectorWidth::narrow};
    if (rt::vector_width() == rt::VectorWidth::wide) widths.push_back(rt::VectorWidth::wide);
    for (const rt::VectorWidth width : widths) {
        SCOPED_TRACE(width == rt::VectorWidth::wide ? "wide" : "narrow");
        Matrix11 full, upper;
        upper.fill(7.0);
        rt::multiply(full, A, b, width);
        rt::multiply_upper(upper, A, b, width);
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                double sum = 0.0;
                for (int k = 1; k <= N; ++k) sum += a(i, k) * w(k) * b(k, j);
                EXPECT_EQ(full(i, j), sum) << i << ", " << j;
                EXPECT_EQ(upper(i, j), i <= j ? sum : 7.0) << i << ", " << j;
            }
    }
}

}  // namespace
