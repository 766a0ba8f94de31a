#pragma once
// The geometry file THETAS_LAYER.DAT: the solar zenith angle in degrees at
// every level, one value per line in free form (the rest of a line is not
// read), from the top level down. A file of one angle means the same sun at
// every level, as for a plane-parallel atmosphere lit by one distant sun.
// Both programs read the file through this one reader.
#include <string>
#include <vector>

namespace rt::text {

struct LevelAngle {
    double degrees = 0;
    long line = 0;  // the line of the file that gave it
};

// The angles of levels 1 .. at most `levels`: as many as the file holds, or
// `levels` copies of a lone angle. An empty file gives none.
std::vector<LevelAngle> read_level_angles(const std::string& path, int levels);

}  // namespace rt::text
