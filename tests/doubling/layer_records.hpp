#pragma once
// One layer doubled by DOUBLE into a fresh database, its term records read
// back, and the flux budget of a term record.
#include <vector>

#include "numerics/fixed_array.hpp"
#include "database/layer_database.hpp"

namespace rt::testing {

std::vector<db::TermRecord> doubled_layer(const PhaseTable& P, double W, int NCOEF, double tau,
                                          bool accurate = false);

// The flux budget of term 1 for light incident along each cosine a:
// reflected + diffusely transmitted + direct = 1 within the tolerance.
void expect_conserves_energy(const db::TermRecord& r, double tolerance);

}  // namespace rt::testing
