#pragma once
// The layer loop of a case: from the top slot down, each layer's optical
// depths, report lines and composite phase function, until the ground slot
// or the first empty slot.
#include "layerbuild/layer_run.hpp"

namespace rt::layerbuild {

// A negative SPABND or TAUHG makes slot L the ground (or, for an empty slot
// with another negative TAUHG than -1, the end of the atmosphere).
bool marks_ground(const CaseVariables& v, int L);

// True when slot L is a Lambert ground: no Hapke parameter set and no
// PHASETAB entry ever assigned for the slot.
bool is_lambert_ground(const CaseVariables& v, int L);

// Runs the loop; sets NBOT, TAUL, WL, FG, MAXCO, PHLAY, LAYER1, LAYER2 of the
// case. Returns true when it ended at a ground slot (slot NBOT + 1).
bool layer_loop(LayerRun& run);

}  // namespace rt::layerbuild
