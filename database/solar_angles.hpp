#pragma once
// THETAS_LAYER.DAT, the solar zenith angle in degrees at every level, one
// value per line (free form; the rest of a line is ignored), read by both
// programs: layerbuild carries the true solar directions through its
// layers, skyadd takes the angle of each level.
#include <string>
#include <vector>

namespace rt::db {

inline constexpr const char* SOLAR_ANGLES_FILE = "THETAS_LAYER.DAT";
inline constexpr int MAX_SOLAR_LEVELS = 32;

// The angles of the levels as skyadd reads them (text/solar_angle_file: up
// to 32, a lone angle for every level). A missing or unreadable file or a
// malformed number: InputError naming the file, the line and what the file
// is for.
std::vector<double> read_solar_angles_file(const std::string& path);

// The distinct values of `angles` in their order of first appearance.
std::vector<double> distinct_angles(const std::vector<double>& angles);

// The cosine of a zenith angle in degrees, as both programs form it.
double solar_cosine(double THETA);

}  // namespace rt::db
