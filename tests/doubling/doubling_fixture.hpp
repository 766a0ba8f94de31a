#pragma once
// Shared set-up of the doubling tests: a doubling state on the 11 quadrature
// cosines with the phase matrices of a tabulated phase function, and matrix
// comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "doubling/doubling_state.hpp"
#include "phase/fourier.hpp"
#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"

namespace rt::testing {

inline void set_quadrature(doubling::DoublingState& st) {
    st.NMU = NMU;
    GAULEG(0.0, 1.0, st.XMU, st.WT, 11);
}

// The phase matrices of one Fourier term: reflection and transmission geometry.
struct TermPhaseMatrices {
    Matrix11 R, T;
};

// The phase matrices of the terms 1 .. NCOEF (term m at m - 1), from the
// Fourier decomposition of P for every pair of quadrature cosines.
inline std::vector<TermPhaseMatrices> phase_matrix_terms(const Cosines& XMU, const PhaseTable& P, int NCOEF) {
    phase::AngularTables tables;
    phase::PHASD(P, tables);
    phase::FourierTerms PR, PT;
    std::vector<TermPhaseMatrices> terms(static_cast<std::size_t>(NCOEF));
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            phase::FOURIER(NCOEF, XMU(i), XMU(j), P, tables, PR, PT);
            for (int m = 1; m <= NCOEF; ++m) {
                TermPhaseMatrices& t = terms[static_cast<std::size_t>(m - 1)];
                t.R(i, j) = t.R(j, i) = PR(m);
                t.T(i, j) = t.T(j, i) = PT(m);
            }
        }
    return terms;
}

// S, T = the phase matrices of term MTERM of P (of NCOEF terms).
inline void set_phase_matrices(doubling::DoublingState& st, const PhaseTable& P, int NCOEF, int MTERM = 1) {
    const TermPhaseMatrices t = phase_matrix_terms(st.XMU, P, NCOEF)[static_cast<std::size_t>(MTERM - 1)];
    st.MTERM = MTERM;
    st.S = t.R;
    st.T = t.T;
}

inline double largest(const Matrix11& m) {
    double big = 0.0;
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) big = std::max(big, std::fabs(m(i, j)));
    return big;
}

// Element-wise agreement relative to each element, with an absolute floor
// relative to the largest element (for elements that are small or zero).
inline ::testing::AssertionResult matrices_agree(const Matrix11& got, const Matrix11& want, double rel,
                                                 double floor_rel = 1e-12) {
    const double floor = floor_rel * largest(want);
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) {
            const double tol = rel * std::fabs(want(i, j)) + floor;
            if (!(std::fabs(got(i, j) - want(i, j)) <= tol))
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << "): " << got(i, j) << " vs " << want(i, j);
        }
    return ::testing::AssertionSuccess();
}

// Exactly symmetric, as every matrix of the layer database must be.
inline ::testing::AssertionResult symmetric(const Matrix11& m) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i < j; ++i)
            if (m(i, j) != m(j, i))
                return ::testing::AssertionFailure() << "element (" << i << ", " << j << ") " << m(i, j)
                                                     << " differs from (" << j << ", " << i << ") " << m(j, i);
    return ::testing::AssertionSuccess();
}

}  // namespace rt::testing
