/*
 * Sums the series of one sphere, then turns its complex amplitudes into an unnormalised intensity;
 * mie_coefficients must run first, because the efficiencies and amplitudes read what it leaves in
 * the work storage.
 */
#include "particles/miehiss.hpp"

namespace rt::particles {

void MIEHISS(double X, double RFR, double RFI, PhaseTable& S11, double& QEXT, double& QSCA, double& QABS,
             double& ALBEDO, MiehissWork& work, text::Sink& single_out) {
    if (RFR <= 0.0) return;
    MieSeriesWork& w = work.series;
    if (!mie_coefficients(X, RFR, RFI, w))
        text::write(single_out, "(3X, 'FOR X = ', 1P, E11.3, 2X, 'MORE TERMS NEEDED')", {X});
    mie_efficiencies(X, w, QEXT, QSCA, QABS, ALBEDO);
    mie_amplitudes(w);
    for (int i = 1; i <= NANG; ++i) {
        // The rows are 0-based, so their padding entry is never read.
        const std::size_t j = static_cast<std::size_t>(i - 1);
        const double s1 = w.rows.S1R[j] * w.rows.S1R[j] + w.rows.S1I[j] * w.rows.S1I[j];
        const double s2 = w.rows.S2R[j] * w.rows.S2R[j] + w.rows.S2I[j] * w.rows.S2I[j];
        S11(i) = 0.5 * (s1 + s2);
    }
}

}  // namespace rt::particles
