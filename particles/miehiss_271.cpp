/*
 * Solves one sphere and reduces its two complex amplitudes to a normalised phase function and
 * three polarisation ratios, all taken from the same series work.
 */
#include "particles/miehiss_271.hpp"

namespace rt::particles {

void MIEHISS_271(double X, double RFR, double RFI, PhaseTable& P, double& QEXT, double& QSCA, double& QABS,
                 double& ALBEDO, PhaseTable& POL, PhaseTable& P33, PhaseTable& P34, Miehiss271Work& work,
                 text::Sink& console) {
    if (RFR <= 0.0) return;
    MieSeriesWork& w = work.series;
    if (!mie_coefficients(X, RFR, RFI, w))
        text::write(console, "(3X, 'FOR X = ', 1P, E11.3, 2X, 'MORE TERMS NEEDED')", {X});
    mie_efficiencies(X, w, QEXT, QSCA, QABS, ALBEDO);
    mie_amplitudes(w);
    for (int i = 1; i <= NANG; ++i) {
        const std::size_t j = static_cast<std::size_t>(i - 1);
        const double s1r = w.rows.S1R[j], s1i = w.rows.S1I[j];
        const double s2r = w.rows.S2R[j], s2i = w.rows.S2I[j];
        const double s1 = s1r * s1r + s1i * s1i;
        const double s2 = s2r * s2r + s2i * s2i;
        const double sum = s1 + s2;
        P(i) = sum;
        // The three ratios satisfy POL^2 + P33^2 + P34^2 = 1. At 0 degrees S1 = S2, which gives 0,
        // 1 and 0.
        POL(i) = (s1 - s2) / sum;
        // S1 S2* = (s1r s2r + s1i s2i) + i (s1i s2r - s1r s2i)
        P33(i) = 2.0 * (s1r * s2r + s1i * s2i) / sum;
        P34(i) = 2.0 * (s1i * s2r - s1r * s2i) / sum;
    }
    // Scaled only after the angle loop; the ratios above divide by the raw sum, so the factor does
    // not enter them.
    const double scale = 2.0 / (QSCA * X * X);
    for (int i = 1; i <= NANG; ++i) P(i) = P(i) * scale;
}

}  // namespace rt::particles
