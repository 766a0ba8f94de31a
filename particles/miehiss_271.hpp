#pragma once
// MIEHISS_271: Lorenz-Mie solution of one sphere with the normalised phase
// function and the polarisation elements of the scattering matrix on the
// 271-angle grid, for the monomers of the fractal-aggregate model.
#include "particles/mie_series.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Work storage of MIEHISS_271, its own and never shared with MIEHISS (about
// 140 kB, owned by the caller).
struct Miehiss271Work {
    MieSeriesWork series;
};

// Size parameter X, refractive index RFR - i RFI. Returns the efficiency
// factors and, at the grid angles,
//   P   = 2 (|S1|^2 + |S2|^2) / (X^2 QSCA)  (half-integral of P sin(theta) is 1),
//   POL = (|S1|^2 - |S2|^2) / (|S1|^2 + |S2|^2),
//   P33 = 2 Re(S1 S2*) / (|S1|^2 + |S2|^2),  P34 = 2 Im(S1 S2*) / (|S1|^2 + |S2|^2).
// RFR <= 0: returns at once and leaves every output as it was. A series that
// needs more than 2100 terms writes "MORE TERMS NEEDED" to the console and is
// completed from 2100 terms.
void MIEHISS_271(double X, double RFR, double RFI, PhaseTable& P, double& QEXT, double& QSCA, double& QABS,
                 double& ALBEDO, PhaseTable& POL, PhaseTable& P33, PhaseTable& P34, Miehiss271Work& work,
                 text::Sink& console);

}  // namespace rt::particles
