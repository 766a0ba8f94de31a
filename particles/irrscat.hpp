#pragma once
// IRRSCAT: the particle optics of one layer. It picks the model of the
// layer's population and leaves the layer's particle phase function,
// extinction cross-section per particle and albedo in the current layer.
#include "phase/current_layer.hpp"
#include "particles/irrscatr.hpp"
#include "particles/miescat.hpp"
#include "particles/particle_inputs.hpp"
#include "particles/population_optics.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Work storage of the particle optics, owned by the layer run (about 160 kB).
struct IrrscatWork {
    MiescatWork miescat;
    IrrscatrWork irrscatr;
    PopulationOptics optics;
    SizeDistribution sizes;  // tables of the last size-distribution file read
};

// Sets layer.LCUR = in.L. A population with A = 0 takes its size
// distribution from the size-distribution file SIZFN (a layer without
// particles there gets WPART = KEXT = 0 and keeps its PFUNC); spheres
// (RSURFACE = 0) go through MIESCAT, irregular particles through IRRSCATR,
// and their P, KEXT and W become layer.PFUNC, layer.KEXT and layer.WPART.
// Stops the run with a message naming the layer for input the optics cannot
// use (for spheres: A < 0, B outside (0, 1), AMU1 <= 0, WAVL <= 0, NMIEPTS
// outside 1 .. 512; for irregular particles those of IRRSCATR, and B >= 1/3
// when the optical depth follows from the cross-section).
void IRRSCAT(const ParticleInputs& in, CurrentLayer& layer, IrrscatWork& work, text::Sink& single_out,
             text::Sink& console);

}  // namespace rt::particles
