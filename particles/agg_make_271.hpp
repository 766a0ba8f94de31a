#pragma once
// AGG_MAKE_271: optics of one fractal aggregate of NMON identical spherical
// monomers by a semi-empirical model. The aggregate is grown from its
// Lorenz-Mie monomer by doublings (aggregate_growth); a polarisation-based
// correction, a coherent-backscattering enhancement and the normalisation
// to unit mean over the sphere follow.
#include "particles/aggregate_growth.hpp"
#include "particles/aggregate_model_stop.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// NMON monomers (at least 1) of size parameter XMON = 2 pi RMON / WAVL and
// refractive index AMU1 - i AMU2. Returns the scattering and absorption
// efficiencies QSAGG, QAAGG per cross-section pi RMON^2 NMON^(2/3) of the
// sphere of equal volume, the phase function P (half-integral of
// P sin(theta) equal to 1) and PPOL, PS11, PS33 scaled like P. Nothing is
// kept between calls: the results depend on the arguments only.
// Throws AggregateModelStop for NMON < 1, XMON <= 0 or AMU1 <= 0, and where
// the model leaves its range: D <= 0, C0 + PM(1) <= 0, I0 > 271,
// QSAGG <= 0 or a negative P.
void AGG_MAKE_271(int NMON, double XMON, double AMU1, double AMU2, double& QSAGG, double& QAAGG, PhaseTable& P,
                  PhaseTable& PPOL, PhaseTable& PS11, PhaseTable& PS33, AggMake271Work& work, text::Sink& console);

}  // namespace rt::particles
