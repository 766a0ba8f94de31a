#pragma once
// Renormalisation of the discrete phase matrices. On 11 quadrature cosines
// the azimuth-mean phase matrix misses energy conservation by the quadrature
// error, worst for strongly forward-peaked phase functions. The reflection
// part is kept and the transmission part is multiplied, element by element,
// by a symmetric matrix of factors RF found by a fixed-point iteration, until
// (1/2) sum_j WT(j) [S(j, i) + RF(j, i) T(j, i)] = 1 within 1e-6 for every i.
// The two geometries play symmetric parts: the matrix passed as T is the one
// scaled, which for a backward-peaked phase function is the reflection one.
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::phase {

// The standard tolerance of the discrete normalisation.
inline constexpr double RENORM_TOLERANCE = 1e-6;
// The tolerance for thick layers and the accurate mode. Near the conservative
// limit doubling amplifies a normalisation error: one of 4e-7 (what HG
// g = 0.6 has before any update) makes a conservative layer of tau = 100
// gain 3.5e-5 of the incident energy, and with the rounding of the starting
// layer one of tau = 1e5 gained 0.5 %. The iteration
// reaches 1e-12 in 10 to 70 updates, well above its rounding level of 1e-15.
inline constexpr double RENORM_TOLERANCE_TIGHT = 1e-12;

// S, T: azimuth-mean phase matrices (reflection and transmission geometry)
// on entry, divided by ONEMF = 1 - F on return. RF: the factors; ITER: the
// update steps made (0 .. 100; 101 when a TOL tighter than the standard one
// was not reached in 100 updates but the standard one was). XMU is accepted
// and not used. When no convergence test up to the 100th update has met the
// standard tolerance, writes the failure lines to `single_out` after the
// 101st update and stops the run with stop code 100.
void RENORMG(int N, const Cosines& XMU, const Cosines& WT, Matrix11& S, Matrix11& T, double ONEMF, Matrix11& RF,
             int& ITER, text::Sink& single_out, double TOL = RENORM_TOLERANCE);

// The report line of the factors' range and the iteration count.
void report_renormalization(const Matrix11& RF, int ITER, text::Sink& single_out);

}  // namespace rt::phase
