#pragma once
// LAYERBUILD, the run driver of the layer program: opens the run's files,
// then for every PFUNCS group of namlist.int assembles the layers, writes
// the case records, doubles every layer and writes the ground; after the
// last case the end record, and "NORMAL EXIT" on the console.
#include "layerbuild/layer_run.hpp"

namespace rt::layerbuild {

// Runs the whole program in the working directory. Returns after the last
// case, its files closed and "NORMAL EXIT" shown; a run that ends early
// throws the Stop or InputError of whatever ended it.
void LAYERBUILD(LayerRun& run);

// One case from the group just read: the start of the case (messages, title
// stamp, echo), the layer loop, the case records, the doublings and the ground.
void process_case(LayerRun& run);

}  // namespace rt::layerbuild
