#pragma once
// Doubling iteration (van de Hulst; Hansen & Travis 1974): two identical
// layers of thickness TAU0 are combined into one of thickness 2 TAU0 until
// TAU0 reaches TAUEND. The multiple reflections between the two halves are
// summed by a seven-term power series with a geometric tail, or exactly by a
// linear solve (EXACT, and every step whose series does not settle).
#include "doubling/doubling_state.hpp"
#include "doubling/reports.hpp"

namespace rt::doubling {

// Grows S and T of the state (one Fourier term, MTERM) from TAU0 to the first
// thickness at or above TAUEND; at least one doubling step is made. IFIRST = 0
// on entry forms the quadrature factors WT / XMU and sets IFIRST to 1. Sets
// IDONE = 1 on return. Multiple reflections that never die out (a singular
// system) write their diagnostics and stop the run with stop code 16.
void DOUBL(DoublingState& st, int& IFIRST, const Reports& reports);

}  // namespace rt::doubling
