#pragma once
// Atmospheric structure files: a model layer spans the structure layers
// LAYER1 .. LAYER2, and its pressure thickness is the pressure at the bottom
// of the last minus the pressure at the top of the first. Two readers take
// the same file with layouts that differ by one column, and each keeps its
// own copy of the table for the whole run.
#include <string>

#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt {

inline constexpr int MAX_STRUCTURE_LINES = 50;

struct StructureTable {
    Vec<double, MAX_STRUCTURE_LINES> PTOP{};
    Vec<double, MAX_STRUCTURE_LINES> PBOT{};
    int NSTR = 0;  // layer number on the last data line read
    bool read = false;  // a file has been read into the table in this run
};

// Thickness of model layer L from the particle path's copy of the table. The
// table is read from FNAME when L = 1 (or for the first layer that needs it,
// when no table has been read yet) and reused for later layers.
double CLOUDFIL(int L, const std::string& FNAME, int LAYER1, int LAYER2, StructureTable& table, text::Sink& console);
// The same for the gas path, with its own layout and its own table.
double CLOUDML(int L, const std::string& FNAME, int LAYER1, int LAYER2, StructureTable& table, text::Sink& console);

}  // namespace rt
