#pragma once
// Bessel functions of integer order and real argument: B2SLRI for a run of
// orders of J_n or of the modified I_n, BESSEL for one J_n with an error code
// and a console line when it fails. The diffraction pattern of the large
// irregular particles, 2 J_1(z) / z, is their main user.
#include <span>

#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Largest argument accepted: trunc(|Z|) <= 1000000 (and |Z| <= 180 for I_n).
inline constexpr double B2SLRI_MAX_ARGUMENT = 1000000.0;
inline constexpr double B2SLRI_MAX_ARGUMENT_I = 180.0;

// Orders 0 .. NB - 1 of J_n(Z) (KODE = 0) or I_n(Z) (KODE = 1) into
// BB[0] .. BB[NB - 1] (the 1-based overload: BB(1) .. BB(NB)), to at least
// 8 significant digits. Arguments with Z^4 < 1e-8 take the two-term power
// series; the others Miller's backward recurrence, normalised by
// J_0 + 2 (J_2 + J_4 + ...) = 1, or = cosh Z for I_n.
// NCALC: NB when every order is accurate; fewer when the higher orders are
// too small for double precision (below 1e-300 or so, set to what the
// recurrence left); min(NB, 0) - 1 when the call is refused (NB <= 0, KODE
// not 0 or 1, trunc(|Z|) > 1e6, or |Z| > 180 for I_n), and then BB is not
// written. BB must hold at least NB values (a shorter one is a programming
// error: std::logic_error).
void B2SLRI(double Z, int NB, int KODE, std::span<double> BB, int& NCALC);
template <int N>
void B2SLRI(double Z, int NB, int KODE, Vec<double, N>& BB, int& NCALC) {
    B2SLRI(Z, NB, KODE, std::span<double>(BB.data(), N), NCALC);
}

// Highest order that BESSEL serves; its orders live in a fixed array of
// BESSEL_MAX_ORDER + 1 values on the stack.
inline constexpr int BESSEL_MAX_ORDER = 100;

// BJ = J_N(Z) from B2SLRI(Z, N + 1, 0, ...), IER = 0. When B2SLRI reports
// fewer than N + 1 accurate orders, one console line and an error code:
//   N < 0 or N > BESSEL_MAX_ORDER  "IN BESJR, N OUT OF RANGE"   IER = 2, BJ = 0
//   argument refused               "IN BESJR, X OUT OF RANGE"   IER = 1, BJ = 0
//   0 <= NCALC < N + 1             "IN BESJR, ACCURACY LOST FOR SOME ORDERS"
//                                  IER = NCALC + 2, BJ as the recurrence left it.
void BESSEL(double Z, int N, double& BJ, int& IER, text::Sink& console);

}  // namespace rt::particles
