#pragma once
// Azimuthal Fourier decomposition of a phase function for one pair of
// direction cosines, in the reflection geometry (one direction down, the
// other up) and in the transmission geometry (both the same way).
#include "phase/angular_tables.hpp"
#include "numerics/fixed_array.hpp"
#include "numerics/lanes.hpp"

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

// FOURIER in two steps, for a caller that decomposes many pairs and wants
// to go through the terms in blocks (the cosine table of a block of terms
// then stays in the cache while every pair uses it): the weighted phase
// function at the n azimuths of Simpson's rule for one pair, then the
// coefficients m_first .. m_last from it. Together they give FOURIER's
// values, whatever the blocks; coefficients outside the blocks are left as
// they are. Both versions of the kernel (`width`) give the same bytes.
struct AzimuthValues {
    int n = 0, ISTEP = 1;  // azimuths l = 0, ISTEP, .., 512
    double R[NAZ], T[NAZ];  // Simpson weight times PFUNC in the reflection and the transmission geometry
};
void weighted_azimuths(int NCOEF, double XMUA, double XMUB, const PhaseTable& PFUNC, const AngularTables& tables,
                       AzimuthValues& V);
void fourier_coefficients(const AzimuthValues& V, const AngularTables& tables, int m_first, int m_last,
                          FourierTerms& PR, FourierTerms& PT, VectorWidth width = vector_width());

}  // namespace rt::phase
