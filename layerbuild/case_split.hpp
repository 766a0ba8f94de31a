#pragma once
// layerbuild --split DIR: the run of the case file cut into its cases, one
// folder each (layout in database/split_run.hpp), so that the cases can run
// side by side and be merged into the serial run's reports.
//
// A case of the serial run is the start values changed by every group up to
// its own, with ABSCOEF back to 0 after each case. Each case folder's
// namlist.int is that state written out in full as one group, so that the
// case run alone starts from exactly the variables the serial run had.
//
// The split reads the case file as the run does (its syntax, names and
// subscripts) but leaves the checks of the values to each case's own run:
// a case with an impossible value becomes one failed case of the sweep, and
// the other cases run.
#include <filesystem>

#include "text/text_layout.hpp"

namespace rt::layerbuild {

// Splits the run in `run_dir` into case folders under `dir` and reports the
// count on the console. A case folder that already holds exactly the inputs
// of its case is left as it is, with its results; any other is written
// anew, and numbered folders that no case uses any more are removed.
// Returns the number of cases.
int split_run(const std::filesystem::path& run_dir, const std::filesystem::path& dir, text::Sink& console);

}  // namespace rt::layerbuild
