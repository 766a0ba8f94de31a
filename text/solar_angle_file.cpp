/*
 * Reads angles one by one until the requested count or the end of the file, pairing each with the
 * reader's current line number.
 */
#include "text/solar_angle_file.hpp"

#include "text/text_layout.hpp"

namespace rt::text {

std::vector<LevelAngle> read_level_angles(const std::string& path, int levels) {
    LineReader in(path);
    std::vector<LevelAngle> angles;
    for (int I = 1; I <= levels; ++I) {
        double angle = 0.0;
        if (!read_free(in, {&angle})) break;
        angles.push_back({angle, in.line_number()});
    }
    // The copies also carry the lone angle's line number.
    if (angles.size() == 1) angles.resize(static_cast<std::size_t>(levels), angles.front());
    return angles;
}

}  // namespace rt::text
