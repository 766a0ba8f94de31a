#pragma once
// Starting-layer solutions of the doubling method (Hansen & Travis 1974): the
// singly and the doubly scattered reflection and diffuse transmission of a
// thin homogeneous layer of thickness TAU0 and albedo WSC, for one Fourier
// term, from the phase matrices held in S (reflection geometry) and T
// (transmission geometry) of the state. Results in S-function form,
// 4 mu_i mu_j R(mu_i, mu_j); the direct beam is not part of a transmission.
// What depends on TAU0 and the cosines alone is kept in the state
// (work.starting) and reused while they stay the same.
#include "doubling/doubling_state.hpp"
#include "numerics/lanes.hpp"

namespace rt::doubling {

// First order: R1, T1.
void FRSTORDR(DoublingState& st, Matrix11& R1, Matrix11& T1);

// Second order: R2, T2, azimuth-mean normalisation (the driver halves them
// for the other Fourier terms). Both versions of the kernel (`width`) give
// the same bytes.
void SCNDORDR(DoublingState& st, Matrix11& R2, Matrix11& T2, VectorWidth width = vector_width());

}  // namespace rt::doubling
