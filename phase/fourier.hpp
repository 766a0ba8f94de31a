#pragma once
// Azimuthal Fourier decomposition of a phase function for one pair of
// direction cosines, in the reflection geometry (one direction down, the
// other up) and in the transmission geometry (both the same way).
#include "phase/angular_tables.hpp"
#include "shared/fixed_array.hpp"

namespace rt::phase {

// Coefficient m (1 .. 256) of cos((m - 1) phi); the first is the azimuthal
// mean, the others carry no factor 2.
using FourierTerms = Vec<double, MAXTERMS>;

// PFUNC at the scattering angle TH (radians) by four-point Lagrange
// interpolation in THETA, on the stencil of the grid angles around TH: two on
// each side where the grid allows, the first or last four at its ends.
double interpolate_phase(const PhaseTable& PFUNC, const AngularTables& tables, double TH);

// PR, PT: the first NCOEF coefficients of PFUNC seen by the cosines XMUA and
// XMUB in the reflection and the transmission geometry; the rest are 0.
// Simpson's rule over 0 .. pi on 513 azimuths, or on 129 when NCOEF is 3
// (a Rayleigh layer needs no finer grid). The tables must be built; for a
// pair of quadrature cosines their geometry is read from them.
void FOURIER(int NCOEF, double XMUA, double XMUB, const PhaseTable& PFUNC, const AngularTables& tables,
             FourierTerms& PR, FourierTerms& PT);

}  // namespace rt::phase
