#pragma once
// Gathers the adding run's results into its records as the run proceeds:
// the run-wide grids at start-up, and the record of each case once it has
// been added.
#include <string>

#include "results/run_results.hpp"
#include "adding/loader.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

// The quadrature, the azimuths, the program version and the whole case file.
void begin_results(RunHead& r, const Quadrature& q, const FixedTables& tab, const std::string& case_file_path);

// The record of the case just added: its interval, its levels and its
// intensities with the exact single scattering included, and what its
// reflection at any geometry needs.
// Its title and ground parameters come from the loader.
CaseRecord case_record(const LoaderState& loader, const SolarGeometry& sun, const CaseData& cs, const CaseResults& res);

}  // namespace rt::sky
