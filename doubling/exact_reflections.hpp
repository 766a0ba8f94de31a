#pragma once
// The multiple reflections between the two halves of a doubling step, summed
// exactly: with D = f diag(WT / XMU) the quadrature weighting of a product
// and R the half layer's reflection, R + RDRDR + ... = (I - (R D)^2)^-1 R and
// RDR + RDRDRDR + ... = (I - (R D)^2)^-1 RDR, from one LU factorisation.
// Used where the power series converges too slowly to be cut after seven
// terms: near the conservative limit, where the largest eigenvalue of R D
// approaches 1.
#include "doubling/doubling_state.hpp"
#include "doubling/reports.hpp"

namespace rt::doubling {

// QO and QE of st.work from st.S for one doubling step of term MTERM
// (f = 1/2 or 1/4); st.work.C must hold WT / XMU. Both results are made
// exactly symmetric. A system singular to working precision (the reflections
// never die out) writes its diagnostics and stops the run with stop code 16.
void exact_reflection_sums(DoublingState& st, double f, const Reports& reports);

}  // namespace rt::doubling
