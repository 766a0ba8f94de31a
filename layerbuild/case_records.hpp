#pragma once
// The records of one case in the layer database: title, Hapke parameters,
// the interval record, then the block of every layer with a positive optical
// depth (doubling) and the ground block.
#include "layerbuild/layer_run.hpp"

namespace rt::layerbuild {

// The layer blocks that the case writes, in order: the slots of positive
// optical depth among 1..NBOT, then the ground slot NBOT + 1 when there is one.
struct CaseBlocks {
    Vec<int, NSLOTS> slot{};
    int count = 0;
};
CaseBlocks case_blocks(const CaseTables& t, bool ground);

// The blocks of the case in the tables, refused when there are none or more
// than the adding program can walk.
CaseBlocks checked_case_blocks(const LayerRun& run, bool ground);

void write_case_records(LayerRun& run, bool ground);

}  // namespace rt::layerbuild
