#pragma once
// IRRSCAT: the particle optics of one layer. It picks the model of the
// layer's population and leaves the layer's particle phase function,
// extinction cross-section per particle and albedo in the current layer.
#include "layerbuild/current_layer.hpp"
#include "particles/miescat.hpp"
#include "particles/particle_inputs.hpp"
#include "particles/population_optics.hpp"
#include "shared/text_layout.hpp"

namespace rt::particles {

// Work storage of the particle optics, owned by the layer run (about 160 kB).
struct IrrscatWork {
    MiescatWork miescat;
    PopulationOptics optics;
    SizeDistribution sizes;  // tables of the last size-distribution file read
};

// Sets layer.LCUR = in.L; spheres of an analytic size distribution
// (RSURFACE = 0, A > 0) go through MIESCAT, and its P, KEXT and W become
// layer.PFUNC, layer.KEXT and layer.WPART. Stops the run with a message
// naming the layer for input the optics cannot use (A < 0, B outside (0, 1),
// AMU1 <= 0, WAVL <= 0, NMIEPTS outside 1 .. 512), and for the populations
// not served yet: a size distribution from the size-distribution file
// (A = 0) and irregular particles (RSURFACE != 0).
void IRRSCAT(const ParticleInputs& in, CurrentLayer& layer, IrrscatWork& work, text::Sink& single_out,
             text::Sink& console);

}  // namespace rt::particles
