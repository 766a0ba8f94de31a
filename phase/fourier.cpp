#include "phase/fourier.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "numerics/gauss_legendre.hpp"
#include "numerics/lanes.hpp"

namespace rt::phase {

double interpolate_phase(const PhaseTable& PFUNC, const AngularTables& tables, double TH) {
    return phase_stencil(tables, TH).apply(PFUNC.data());
}

namespace {

// The sums over the n azimuths l = 0, ISTEP, .. of V(l) CMPHI(l, m - 1) for
// the terms m = m0 .. m0 + G W - 1, in increasing l: G groups of W terms
// side by side in the lanes of a vector V, in accumulators that stay in
// registers over the whole azimuth loop.
template <class V, int G>
[[gnu::always_inline]] inline void add_block(const AngularTables& tables, int ISTEP, int n, const double* VR,
                                             const double* VT, int m0, double* sumR, double* sumT) {
    constexpr int W = sizeof(V) / sizeof(double);
    static_assert(G * W <= AngularTables::CMPHI_PANEL && AngularTables::CMPHI_PANEL % (G * W) == 0);
    V r[G] = {}, t[G] = {};
    // CM[b] = CMPHI(l, m0 + b - 1), from one panel of the table.
    const double* CM = tables.at(0, m0 - 1);
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(ISTEP) * AngularTables::CMPHI_PANEL;
    for (int p = 0; p < n; ++p, CM += step) {
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            V c;
            std::memcpy(&c, CM + g * W, sizeof c);
            r[g] += VR[p] * c;
            t[g] += VT[p] * c;
        }
    }
    std::memcpy(sumR + (m0 - 1), r, sizeof r);
    std::memcpy(sumT + (m0 - 1), t, sizeof t);
}

// The same for the single term m.
[[gnu::always_inline]] inline void add_term(const AngularTables& tables, int ISTEP, int n, const double* VR,
                                            const double* VT, int m, double* sumR, double* sumT) {
    double r = 0.0, t = 0.0;
    for (int p = 0; p < n; ++p) {
        const double c = tables.CMPHI(p * ISTEP, m - 1);
        r += VR[p] * c;
        t += VT[p] * c;
    }
    sumR[m - 1] = r;
    sumT[m - 1] = t;
}

// sumR[m - 1] = sum over the azimuths of VR(l) cos((m - 1) phi_l), and sumT
// likewise, for m = m_first .. m_last; every sum runs in increasing l from 0.
// Blocks of 4 W terms where they can, else of W, else single terms.
template <class V>
[[gnu::always_inline]] inline void fourier_sums(const AngularTables& tables, int ISTEP, int n, const double* VR,
                                                const double* VT, int m_first, int m_last, double* sumR,
                                                double* sumT) {
    constexpr int W = sizeof(V) / sizeof(double);
    if (m_first == 1) {
        sumR[0] = 0.0;
        sumT[0] = 0.0;
        for (int p = 0; p < n; ++p) {
            sumR[0] += VR[p];
            sumT[0] += VT[p];
        }
    }
    // Blocks start where they stay within one panel of the table.
    int m0 = std::max(m_first, 2);
    const auto starts = [&](int size) { return (m0 - 2) % size == 0; };
    for (; m0 <= m_last && !starts(W); ++m0) add_term(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
    for (; m0 + W - 1 <= m_last && !starts(4 * W); m0 += W) add_block<V, 1>(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
    for (; m0 + 4 * W - 1 <= m_last; m0 += 4 * W) add_block<V, 4>(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
    for (; m0 + W - 1 <= m_last; m0 += W) add_block<V, 1>(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
    for (; m0 <= m_last; ++m0) add_term(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
}

void narrow_sums(const AngularTables& tables, int ISTEP, int n, const double* VR, const double* VT, int m_first,
                 int m_last, double* sumR, double* sumT) {
    fourier_sums<Lanes>(tables, ISTEP, n, VR, VT, m_first, m_last, sumR, sumT);
}

RT_WIDE_KERNEL void wide_sums(const AngularTables& tables, int ISTEP, int n, const double* VR, const double* VT,
                              int m_first, int m_last, double* sumR, double* sumT) {
    fourier_sums<WideLanes>(tables, ISTEP, n, VR, VT, m_first, m_last, sumR, sumT);
}

}  // namespace

void weighted_azimuths(int NCOEF, double XMUA, double XMUB, const PhaseTable& PFUNC, const AngularTables& tables,
                       AzimuthValues& V) {
    const int ISTEP = NCOEF == 3 ? 4 : 1;
    const double C = XMUA * XMUB;
    const double SN = std::sqrt(1.0 - XMUB * XMUB) * std::sqrt(1.0 - XMUA * XMUA);

    // The geometry of a pair of quadrature cosines comes from the tables; any
    // other pair has it worked out here, azimuth by azimuth.
    const PairGeometry* pair = tables.pair(XMUA, XMUB);
    AzimuthStencils own;
    int n = 0;
    for (int l = 0; l <= 512; l += ISTEP, ++n) {
        const double WGT = (l == 0 || l == 512) ? 1.0 : (l % (2 * ISTEP) == 0 ? 2.0 : 4.0);
        const AzimuthStencils& at = pair ? pair->at[l] : (own = azimuth_stencils(tables, C, SN, l));
        V.R[n] = WGT * at.R.apply(PFUNC.data());
        V.T[n] = WGT * at.T.apply(PFUNC.data());
    }
    V.ISTEP = ISTEP;
    V.n = n;
}

void fourier_coefficients(const AzimuthValues& V, const AngularTables& tables, int m_first, int m_last,
                          FourierTerms& PR, FourierTerms& PT, VectorWidth width) {
    RT_CHECK_LE(m_last, tables.terms, "Fourier terms beyond those of the angular tables");
    (width == VectorWidth::wide ? wide_sums : narrow_sums)(tables, V.ISTEP, V.n, V.R, V.T, m_first, m_last,
                                                           PR.data(), PT.data());
    // Simpson over 0 .. pi times 2/pi; the mean term takes half of that.
    const double H = V.ISTEP * PI / 512.0;
    for (int m = m_first; m <= m_last; ++m) {
        PR(m) = H * PR(m) / 3.0 * 2.0 / PI;
        PT(m) = H * PT(m) / 3.0 * 2.0 / PI;
    }
    if (m_first == 1) {
        PR(1) = PR(1) * 0.5;
        PT(1) = PT(1) * 0.5;
    }
}

void FOURIER(int NCOEF, double XMUA, double XMUB, const PhaseTable& PFUNC, const AngularTables& tables,
             FourierTerms& PR, FourierTerms& PT) {
    RT_CHECK_GE(NCOEF, 1, "FOURIER");
    RT_CHECK_LE(NCOEF, MAXTERMS, "FOURIER");
    RT_CHECK(tables.built, "FOURIER called before the angular tables were built");
    PR.fill(0.0);
    PT.fill(0.0);
    AzimuthValues V;
    weighted_azimuths(NCOEF, XMUA, XMUB, PFUNC, tables, V);
    fourier_coefficients(V, tables, 1, NCOEF, PR, PT);
}

}  // namespace rt::phase
