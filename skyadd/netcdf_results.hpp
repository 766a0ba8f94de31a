#pragma once
// The results file INTENSI.nc: the run's case and band records as a
// netCDF-4 file with named dimensions (case, band, level, azimuth, mu),
// coordinate variables, units and long names in the CF conventions, and the
// program version and the whole case file as global attributes.
#include <string>

#include "skyadd/run_results.hpp"

namespace rt::sky {

// Creates or replaces the file. A failure is an InputError naming the file,
// and a partly written file is removed.
void write_netcdf_results(const std::string& path, const RunResults& r);

}  // namespace rt::sky
