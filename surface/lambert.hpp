#pragma once
// Lambert ground: an isotropic phase-function record and one term record
// whose reflection is 4 GR mu_i mu_j and whose transmission is zero.
#include "database/layer_database.hpp"

namespace rt::surface {

// TAUTOT, the optical depth above the ground, is accepted and not used.
void LAMBERT(double GR, double TAUTOT, db::Writer& db);

}  // namespace rt::surface
