#pragma once
// MIEHISS: Lorenz-Mie efficiencies and scattered intensity of one sphere on
// the 271-angle grid, for the integrations over a size distribution.
#include "particles/mie_series.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Work storage of MIEHISS, owned by its caller (about 140 kB: keep it on the
// heap or in a long-lived object). The amplitudes of the last call stay in
// series.rows.
struct MiehissWork {
    MieSeriesWork series;
};

// Size parameter X, refractive index RFR - i RFI. Returns
// S11(i) = (|S1|^2 + |S2|^2) / 2 at the grid angles (unnormalised), and the
// efficiency factors with ALBEDO = QSCA / QEXT. RFR <= 0: returns at once and
// leaves every output as it was. A series that needs more than 2100 terms
// writes "MORE TERMS NEEDED" to single_out and is completed from 2100 terms.
void MIEHISS(double X, double RFR, double RFI, PhaseTable& S11, double& QEXT, double& QSCA, double& QABS,
             double& ALBEDO, MiehissWork& work, text::Sink& single_out);

}  // namespace rt::particles
