#pragma once
// IRRSCATR: optics of a population of irregular (non-spherical) particles
// by the semi-empirical model of Pollack & Cuzzi (1980). Particles below the
// size parameter XLARGE scatter as Lorenz-Mie spheres; those above it keep
// their Mie efficiencies, but their phase function is built from Fraunhofer
// diffraction, Fresnel reflection and an empirical transmission lobe, and
// their scattering efficiency is multiplied by RSURFACE. The two ranges are
// combined in proportion to their geometric cross-sections. The radius and
// angle tables of the run go to SINGLE.OUT.
#include "particles/irregular_lobes.hpp"
#include "particles/irregular_ranges.hpp"
#include "particles/miehiss.hpp"
#include "particles/particle_inputs.hpp"
#include "particles/population_optics.hpp"
#include "particles/size_distribution_file.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Simpson integrals over one size-parameter range (per unit radius, um):
// number, geometric, scattering and absorption cross-sections, and the
// efficiencies and mean cross-sections per particle they give (0 for a
// range without particles).
struct RangeTotals {
    double NSUM = 0, GSUM = 0, SSUM = 0, ASUM = 0;
    double KSCA = 0, QSCA = 0, KABS = 0, QABS = 0;
};

// Work storage of IRRSCATR, owned by its caller (about 160 kB: keep it on
// the heap or in a long-lived object). After a call it holds the model's
// intermediate results, which the report lists.
struct IrrscatrWork {
    MiehissWork mie;
    IrregularAngles angles;
    PhaseTable S11{};             // n(r) times the Mie intensity of the current point
    PhaseTable D{};               // diffraction pattern of the current point
    PhaseTable PS{}, PD{};        // Simpson accumulators of the small and the large range
    PhaseTable PSMALL{};          // phase function of the small range
    PhaseTable ID{}, IR{}, IT{};  // diffraction, reflection and transmission phase functions
    IrregularRanges ranges;
    double XMIN = 0, XMAX = 0;
    RangeTotals small, large;
    double QD = 0, QR = 0, QT = 0;  // diffraction, reflection and transmission efficiencies
    double CD = 0, CR = 0, CT = 0;  // normalisation constants of ID, IR, IT
    double GTEST = 0;               // half-integral of P sin(theta), printed as a check
};

// Optics of the irregular particles of layer in.L: the distribution
// SIZDIS(., in.A, in.B), or for in.A = 0 the tabulated distribution of the
// current layer (sd after SIZFIL, with range naming the layer's file layers),
// the refractive index in.AMU1 - i in.AMU2, the wavelength in.WAVL and the
// model parameters in.RSURFACE, in.G, in.XLARGE, in.THETA_MIN, integrated on
// about in.NMIEPTS size-parameter points. Results in out: P (half-integral
// of P sin(theta) = 1 to the accuracy of the angle grid), KSCA, KABSC, KEXT
// (um^2 per particle), W = KSCA / KEXT and GASYM.
//
// The run stops with a message naming the layer, before anything is
// written, for parameters the model cannot use: NMIEPTS < 3, XLARGE <= 0,
// G <= 0, THETA_MIN = 0, AMU1 <= 0, WAVL <= 0, A < 0, B <= 0 for A > 0; and
// after the range tables when the large particles scatter less than
// diffraction and reflection alone (QT < 0: XLARGE too small for the
// large-particle model), or when a radius limit is not found.
void IRRSCATR(const ParticleInputs& in, SizeDistribution& sd, const SizeRange& range, PopulationOptics& out,
              IrrscatrWork& work, text::Sink& single_out, text::Sink& console);

}  // namespace rt::particles
