#pragma once
// AGG2: the fractal-aggregate component of a model layer. The layer spans
// the structure lines LAYER1 .. LAYER2 of the structure file; each line
// holds aggregates of one kind (monomer radius, monomers per aggregate,
// number density), whose optics come from AGG_MAKE_271. The layer's
// aggregate optical depth is the sum over its lines, its albedo the ratio of
// scattering to extinction, and its phase function the mean of the lines'
// phase functions weighted by their scattering optical depths.
#include <string>

#include "particles/agg_make_271.hpp"
#include "particles/aggregate_quadrature.hpp"
#include "particles/aggregate_table.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Work storage of AGG2 (about 180 kB, owned by the caller).
struct Agg2Work {
    AggMake271Work make;
    AggregateAngles angles;
    PhaseTable P{}, PPOL{}, PS11{}, PS33{};  // one structure line's aggregate
    PhaseTable PA{};                         // sum of tau_s P over the lines
};

// Aggregate optics of model layer L at wavelength WAVL (micrometres) with the
// refractive index AMU1 - i AMU2. `table` is the run's structure-file table,
// read from STRUCFN on the first call of the run and reused afterwards.
// Results: TAGG, the aggregate extinction optical depth; WAGGL, its
// single-scattering albedo (0 when TAGG = 0); PAGG, the phase function with
// half-integral of PAGG sin(theta) equal to 1, or all 0 when nothing scatters.
//
// Lines with NAGG = 0 add nothing. The unset range LAYER1 = LAYER2 = 0 and an
// empty range, LAYER2 < LAYER1 with both bounds in 0 .. 47, have no lines. Stops
// (rt::Stop, status 1) with a message naming the layer: a blank STRUCFN, a
// file that cannot be opened ("Error opening file ..."), WAVL <= 0, a range
// outside lines 1 .. 47, a line with NAGG > 0 whose NMON < 1 or RMON <= 0 (or
// NAGG < 0, or a negative thickness), and an aggregate outside the range of
// the model (with the structure line, x, NMON and the index). A structure
// file that ends early or holds a value that is not a number: rt::InputError
// with the file and the line.
void AGG2(int L, double WAVL, double AMU1, double AMU2, const std::string& STRUCFN, int LAYER1, int LAYER2,
          AggregateTable& table, double& TAGG, double& WAGGL, PhaseTable& PAGG, Agg2Work& work,
          text::Sink& console);

}  // namespace rt::particles
