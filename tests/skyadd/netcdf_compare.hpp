#pragma once
// Two netCDF files compared through the library: every dimension, every
// global and variable attribute, and every variable's type, dimensions and
// values, bit for bit (fill values included).
#include <string>

namespace skytest {

// "" when the files hold the same; otherwise the first difference found.
std::string netcdf_difference(const std::string& a, const std::string& b);

}  // namespace skytest
