#pragma once
// Adding of layers for one azimuthal Fourier term (Hansen & Travis 1974,
// sect. 5). Matrices hold 4 mu_i mu_j times the reflection or diffuse
// transmission function; the direct beam exp(-tau/mu) is kept apart. Row i is
// the exit direction, column j the direction of incidence; a product over the
// quadrature carries the weight HWTOMU (term 1) or QWTOMU (later terms).
#include "numerics/fixed_array.hpp"
#include "adding/report_sinks.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

// Work matrices of ADDUP, reused on every call.
struct AddupWork {
    Matrix11 P{}, A{}, B{}, C{};
    Matrix11 PwC{};  // the next term of the series in full, then C transposed times A
};

// Puts a block of optical depth TAU, reflection R1 and diffuse transmission
// T1 on top of an atmosphere of reflection RB; RB becomes the reflection of
// the whole. A series that does not converge is reported and summed without
// its geometric tail.
void ADDUP(const Quadrature& q, AddupWork& wk, ReportSinks& report, double TAU, const Matrix11& R1,
           const Matrix11& T1, Matrix11& RB, int M);

// Work matrices of ADDDN, reused on every call.
struct AdddnWork {
    Matrix11 Q{}, SQ{}, SX{}, SB{}, P{}, V{}, U{}, Z{};
    Matrix11 F{}, G{}, K{}, H{}, L{}, X1new{};
    Matrix11 GK{}, FH{}, TF{}, SQF{}, LF{};  // products of the combination
};

// Puts a block (optical depth TAU, reflection S, diffuse transmission T)
// below a slab whose top lies at the top of the atmosphere and whose bottom
// is at optical depth TAUC. The slab is R (reflection for light from the
// top), X2 (reflection for light from below) and X1 (diffuse transmission
// from the top to its bottom); on return they describe slab and block together.
void ADDDN(const Quadrature& q, AdddnWork& wk, double TAUC, Matrix11& R, Matrix11& X2, Matrix11& X1, double TAU,
           const Matrix11& S, const Matrix11& T, int M);

}  // namespace rt::sky
