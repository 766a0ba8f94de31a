/*
 * Supplies the solar zenith angles of the levels as plain degrees, reduces such a list to its
 * distinct values, and turns an angle into its cosine.
 */
#include "database/solar_angles.hpp"

#include <algorithm>
#include <cmath>

#include "text/solar_angle_file.hpp"
#include "text/text_layout.hpp"

namespace rt::db {

std::vector<double> read_solar_angles_file(const std::string& path) {
    // Opened here first for the message: what the file is for.
    text::LineReader check(path, "the solar zenith angles of the levels, one per line in degrees, which layerbuild "
                                 "needs to carry the true solar directions through the layers");
    // The parser opens the path again itself; nothing is read through `check`.
    std::vector<double> angles;
    for (const text::LevelAngle& a : text::read_level_angles(path, MAX_SOLAR_LEVELS)) angles.push_back(a.degrees);
    return angles;
}

std::vector<double> distinct_angles(const std::vector<double>& angles) {
    std::vector<double> out;
    // Equality is exact: 30, 45, 30 gives 30, 45, but 30 and 30.000001 both stay.
    for (double a : angles)
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    return out;
}

// The factor differs from pi/180 in its last digits, so replacing it can shift results by
// rounding.
double solar_cosine(double THETA) { return std::cos(THETA * 0.017453292519943278); }

}  // namespace rt::db
