#pragma once
// Fixed-size arrays with 1-based access, so that code reads like the
// formulas: a(i) for a vector, m(i, j) for a matrix. Storage is inline; no
// allocation ever happens. operator() is unchecked for the inner loops;
// at() checks and is used where an index comes from input.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace rt {

template <class T, int N>
class Vec {
public:
    static constexpr int size() { return N; }
    T& operator()(int i) { return d_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int i) const { return d_[static_cast<std::size_t>(i - 1)]; }
    T& at(int i) { check(i); return (*this)(i); }
    const T& at(int i) const { check(i); return (*this)(i); }
    void fill(const T& v) { d_.fill(v); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }
    auto begin() { return d_.begin(); }
    auto end() { return d_.end(); }
    auto begin() const { return d_.begin(); }
    auto end() const { return d_.end(); }
    bool operator==(const Vec&) const = default;

private:
    static void check(int i) {
        if (i < 1 || i > N)
            throw std::out_of_range("index " + std::to_string(i) + " outside 1.." + std::to_string(N));
    }
    std::array<T, N> d_{};
};

// Column-major R x C matrix: element (i, j) is stored at (i-1) + R (j-1),
// the order in which the layer database holds its matrices.
template <class T, int R, int C>
class Mat {
public:
    static constexpr int rows() { return R; }
    static constexpr int cols() { return C; }
    T& operator()(int i, int j) { return d_[idx(i, j)]; }
    const T& operator()(int i, int j) const { return d_[idx(i, j)]; }
    T& at(int i, int j) { check(i, j); return (*this)(i, j); }
    const T& at(int i, int j) const { check(i, j); return (*this)(i, j); }
    void fill(const T& v) { d_.fill(v); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }
    bool operator==(const Mat&) const = default;

private:
    static constexpr std::size_t idx(int i, int j) {
        return static_cast<std::size_t>((i - 1) + R * (j - 1));
    }
    static void check(int i, int j) {
        if (i < 1 || i > R || j < 1 || j > C)
            throw std::out_of_range("index (" + std::to_string(i) + ", " + std::to_string(j) +
                                    ") outside " + std::to_string(R) + " x " + std::to_string(C));
    }
    std::array<T, static_cast<std::size_t>(R * C)> d_{};
};

// Number of quadrature cosines of every reflection and transmission matrix.
inline constexpr int NMU = 11;
// Scattering angles of every tabulated phase function.
inline constexpr int NANG = 271;

using Matrix11 = Mat<double, NMU, NMU>;
using Cosines = Vec<double, NMU>;
using PhaseTable = Vec<double, NANG>;

}  // namespace rt
