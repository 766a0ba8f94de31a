#include "phase/fourier.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "shared/gauss_legendre.hpp"
#include "shared/lanes.hpp"

namespace rt::phase {

double interpolate_phase(const PhaseTable& PFUNC, const AngularTables& tables, double TH) {
    return phase_stencil(tables, TH).apply(PFUNC.data());
}

namespace {

// Terms summed together, two by two in the lanes of a vector, in
// accumulators that stay in registers over the whole azimuth loop.
constexpr int GROUPS = 4;
constexpr int BLOCK = GROUPS * LANES;

// The sums over the n azimuths l = 0, ISTEP, .. of V(l) CMPHI(l, m - 1) for
// the terms m = m0 .. m0 + BLOCK - 1, in increasing l.
void add_block(const AngularTables& tables, int ISTEP, int n, const double* VR, const double* VT, int m0,
               double* sumR, double* sumT) {
    Lanes r[GROUPS] = {}, t[GROUPS] = {};
    for (int p = 0; p < n; ++p) {
        const double* CM = tables.row(p * ISTEP) + (m0 - 2);  // CM[b] = CMPHI(l, m0 + b - 1)
#pragma GCC unroll 4
        for (int g = 0; g < GROUPS; ++g) {
            const Lanes c = load_lanes(CM + g * LANES);
            r[g] += VR[p] * c;
            t[g] += VT[p] * c;
        }
    }
    std::memcpy(sumR + (m0 - 1), r, sizeof r);
    std::memcpy(sumT + (m0 - 1), t, sizeof t);
}

// The same, one term at a time, for the terms after the last full block.
void add_terms(const AngularTables& tables, int ISTEP, int n, const double* VR, const double* VT, int m0,
               int NCOEF, double* sumR, double* sumT) {
    for (int m = m0; m <= NCOEF; ++m) {
        double r = 0.0, t = 0.0;
        for (int p = 0; p < n; ++p) {
            const double c = tables.CMPHI(p * ISTEP, m - 1);
            r += VR[p] * c;
            t += VT[p] * c;
        }
        sumR[m - 1] = r;
        sumT[m - 1] = t;
    }
}

// sumR[m - 1] = sum over the azimuths of VR(l) cos((m - 1) phi_l), m = 1 ..
// NCOEF, and sumT likewise; every sum runs in increasing l from 0.
void fourier_sums(const AngularTables& tables, int ISTEP, int n, const double* VR, const double* VT, int NCOEF,
                  double* sumR, double* sumT) {
    sumR[0] = 0.0;
    sumT[0] = 0.0;
    for (int p = 0; p < n; ++p) {
        sumR[0] += VR[p];
        sumT[0] += VT[p];
    }
    int m0 = 2;
    for (; m0 + BLOCK - 1 <= NCOEF; m0 += BLOCK) add_block(tables, ISTEP, n, VR, VT, m0, sumR, sumT);
    add_terms(tables, ISTEP, n, VR, VT, m0, NCOEF, sumR, sumT);
}

}  // namespace

void FOURIER(int NCOEF, double XMUA, double XMUB, const PhaseTable& PFUNC, const AngularTables& tables,
             FourierTerms& PR, FourierTerms& PT) {
    if (NCOEF < 1 || NCOEF > MAXTERMS)
        throw std::logic_error("FOURIER called with NCOEF = " + std::to_string(NCOEF));
    if (!tables.built) throw std::logic_error("FOURIER called before the angular tables were built");
    PR.fill(0.0);
    PT.fill(0.0);

    const int ISTEP = NCOEF == 3 ? 4 : 1;
    const double H = ISTEP * PI / 512.0;
    const double C = XMUA * XMUB;
    const double SN = std::sqrt(1.0 - XMUB * XMUB) * std::sqrt(1.0 - XMUA * XMUA);

    // The weighted phase function at every azimuth of the grid. The geometry
    // of a pair of quadrature cosines comes from the tables; any other pair
    // has it worked out here, azimuth by azimuth.
    const PairGeometry* pair = tables.pair(XMUA, XMUB);
    AzimuthStencils own;
    double WR[NAZ], WTR[NAZ];
    int n = 0;
    for (int l = 0; l <= 512; l += ISTEP, ++n) {
        const double WGT = (l == 0 || l == 512) ? 1.0 : (l % (2 * ISTEP) == 0 ? 2.0 : 4.0);
        const AzimuthStencils& at = pair ? pair->at[l] : (own = azimuth_stencils(tables, C, SN, l));
        WR[n] = WGT * at.R.apply(PFUNC.data());
        WTR[n] = WGT * at.T.apply(PFUNC.data());
    }
    double sumR[MAXTERMS], sumT[MAXTERMS];
    fourier_sums(tables, ISTEP, n, WR, WTR, NCOEF, sumR, sumT);
    for (int m = 1; m <= NCOEF; ++m) {
        PR(m) = sumR[m - 1];
        PT(m) = sumT[m - 1];
    }
    // Simpson over 0 .. pi times 2/pi; the mean term takes half of that.
    for (int m = 1; m <= NCOEF; ++m) {
        PR(m) = H * PR(m) / 3.0 * 2.0 / PI;
        PT(m) = H * PT(m) / 3.0 * 2.0 / PI;
    }
    PR(1) = PR(1) * 0.5;
    PT(1) = PT(1) * 0.5;
}

}  // namespace rt::phase
