#pragma once
// Shared set-up of the doubling tests: a doubling state on the 11 quadrature
// cosines with the phase matrices of a tabulated phase function, and matrix
// comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "doubling/doubling_state.hpp"
#include "phase/fourier.hpp"
#include "phase/phasd.hpp"
#include "shared/gauss_legendre.hpp"

namespace rt::testing {

inline void set_quadrature(doubling::DoublingState& st) {
    st.NMU = NMU;
    GAULEG(0.0, 1.0, st.XMU, st.WT, 11);
}

// PFR, PFT of every term up to NCOEF, and S, T = the phase matrices of term
// MTERM, all from the Fourier decomposition of P.
inline void set_phase_matrices(doubling::DoublingState& st, const PhaseTable& P, int NCOEF, int MTERM = 1) {
    phase::AngularTables tables;
    phase::PHASD(P, tables);
    phase::FourierTerms PR, PT;
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            phase::FOURIER(NCOEF, st.XMU(i), st.XMU(j), P, tables, PR, PT);
            for (int m = 1; m <= NCOEF; ++m) {
                st.PFR(m)(i, j) = st.PFR(m)(j, i) = PR(m);
                st.PFT(m)(i, j) = st.PFT(m)(j, i) = PT(m);
            }
        }
    st.MTERM = MTERM;
    st.S = st.PFR(MTERM);
    st.T = st.PFT(MTERM);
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
