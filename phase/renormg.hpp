#pragma once
// Renormalisation of the discrete phase matrices. On 11 quadrature cosines
// the azimuth-mean phase matrix misses energy conservation by the quadrature
// error, worst for strongly forward-peaked phase functions. The reflection
// part is kept and the transmission part is multiplied, element by element,
// by a symmetric matrix of factors RF found by a fixed-point iteration, until
// (1/2) sum_j WT(j) [S(j, i) + RF(j, i) T(j, i)] = 1 within 1e-6 for every i.
#include "shared/fixed_array.hpp"
#include "shared/text_layout.hpp"

namespace rt::phase {

// S, T: azimuth-mean phase matrices (reflection and transmission geometry)
// on entry, divided by ONEMF = 1 - F on return. RF: the factors; ITER: the
// update steps made (0 .. 100). XMU is accepted and not used. When the
// iteration has not converged after its 101st update, writes the failure
// lines to `single_out` and stops the run with stop code 100.
void RENORMG(int N, const Cosines& XMU, const Cosines& WT, Matrix11& S, Matrix11& T, double ONEMF, Matrix11& RF,
             int& ITER, text::Sink& single_out);

// The report line of the factors' range and the iteration count.
void report_renormalization(const Matrix11& RF, int ITER, text::Sink& single_out);

}  // namespace rt::phase
