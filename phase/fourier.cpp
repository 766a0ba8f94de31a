#include "phase/fourier.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "shared/gauss_legendre.hpp"

namespace rt::phase {

namespace {

// Scattering angle from its cosine. The exact end points are taken as they
// stand; a cosine pushed a rounding step beyond +-1 (possible for cosines
// other than the quadrature points) is held at the end point instead of
// giving a NaN angle.
double scattering_angle(double x) {
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return PI;
    return std::acos(x);
}

}  // namespace

double interpolate_phase(const PhaseTable& PFUNC, const AngularTables& tables, double TH) {
    // K + 1 is the last grid angle at or below TH (up to the rounding of the
    // division), truncated toward zero; clamped to 1 .. 268 in floating point
    // before the conversion, so that no angle can index outside the grid.
    const double d = TH / RAD;
    double K = std::trunc(std::min(d, 10.0) / 0.1 + std::max(d - 10.0, 0.0));
    if (!(K >= 1.0)) K = 1.0;
    if (K > NANG - 3) K = NANG - 3;
    const int k = static_cast<int>(K);
    return LAGRN(tables.THETA.data() + (k - 1), PFUNC.data() + (k - 1), TH);
}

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

    // Sums in local arrays: no aliasing with the tables, so the term loop
    // vectorises.
    double sumR[MAXTERMS] = {}, sumT[MAXTERMS] = {};
    for (int l = 0; l <= 512; l += ISTEP) {
        const double WGT = (l == 0 || l == 512) ? 1.0 : (l % (2 * ISTEP) == 0 ? 2.0 : 4.0);
        const double COSPHI = tables.CMPHI(l, 1);
        // cos(Theta) = -mu_a mu_b + sin_a sin_b cos(phi) when one direction is
        // reflected, +mu_a mu_b + ... when both travel the same way.
        const double PRV = interpolate_phase(PFUNC, tables, scattering_angle(-C + SN * COSPHI));
        const double PTV = interpolate_phase(PFUNC, tables, scattering_angle(C + SN * COSPHI));
        const double WR = WGT * PRV;
        const double WTR = WGT * PTV;
        sumR[0] += WR;
        sumT[0] += WTR;
        const double* CM = tables.row(l);  // CM[m - 2] = CMPHI(l, m - 1)
        for (int m = 2; m <= NCOEF; ++m) {
            sumR[m - 1] += WR * CM[m - 2];
            sumT[m - 1] += WTR * CM[m - 2];
        }
    }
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
