#pragma once
// The aggregate description of the atmospheric structure file: per
// structure line its bounds, the aggregate number density, the monomer
// radius and the monomers per aggregate. The run owns one table; it is read
// on the first use in a run and serves every later layer and case.
#include <string>

#include "numerics/fixed_array.hpp"

namespace rt::particles {

// Structure lines that carry aggregates.
inline constexpr int AGG_LINES = 47;

struct AggregateTable {
    bool loaded = false;
    std::string STRUCFN;  // the file the values came from (for messages)
    Vec<double, AGG_LINES> ZTOP{};  // upper bound of the line
    Vec<double, AGG_LINES> ZBOT{};  // lower bound; ZTOP - ZBOT is the line's thickness
    Vec<double, AGG_LINES> NAGG{};  // aggregate number density
    Vec<double, AGG_LINES> RMON{};  // monomer radius, micrometres
    Vec<int, AGG_LINES> NMON{};     // monomers per aggregate
};

// Reads STRUCFN into the table and marks it loaded: two heading lines, then
// 47 free-form reads of 10 values, each starting on a new line (values 2, 3,
// 8, 9 and 10 are kept; the 10th, truncated toward zero, is NMON). L names
// the layer that needs the file in the message for a blank name.
//   blank STRUCFN, or a file that cannot be opened: Stop (status 1);
//   a file that ends early or a value that is not a number: InputError.
void read_aggregate_table(const std::string& STRUCFN, int L, AggregateTable& table);

}  // namespace rt::particles
