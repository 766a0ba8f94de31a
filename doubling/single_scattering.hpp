#pragma once
// Single-scattering reflection and transmission of a whole homogeneous layer,
// in S-function form, for one Fourier term.
#include "numerics/fixed_array.hpp"

namespace rt::doubling {

// S, T: the term's phase matrices (reflection, transmission geometry); WSC:
// the albedo; TAU: the optical depth of the layer.
void single_scattering(const Matrix11& S, const Matrix11& T, const Cosines& XMU, double WSC, double TAU,
                       Matrix11& SS, Matrix11& TS);

}  // namespace rt::doubling
