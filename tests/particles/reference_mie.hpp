#pragma once
// An independent Lorenz-Mie evaluation for the tests, following Bohren &
// Huffman (1983, appendix A) in long double: the logarithmic derivative
// D_n(mx) from a Lentz (1976) continued fraction at the top order and its
// downward recurrence, psi_n and chi_n by the upward three-term recurrence,
// and a fixed number of terms, x + 4.05 x^(1/3) + 32, with no convergence
// test. Bohren & Huffman write the index m = n + ik; the efficiencies and
// the intensities do not depend on that convention.
#include <complex>
#include <vector>

namespace rt::testing {

struct ReferenceMie {
    double QEXT = 0;
    double QSCA = 0;
    std::complex<double> S1_forward;  // S1 at 0 degrees (Bohren & Huffman's sign convention)
    std::vector<double> S11;          // (|S1|^2 + |S2|^2) / 2 at the requested angles
};

ReferenceMie reference_mie(double x, double n_real, double k_imag, const std::vector<double>& theta_deg);

// The nominal 271-angle grid: 0, 0.1, ..., 10, then 11, 12, ..., 180 degrees.
std::vector<double> nominal_grid();

}  // namespace rt::testing
