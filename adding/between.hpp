#pragma once
// BETWEEN: the radiation field at a level inside the atmosphere, where the
// slab above the level (reflection X2 from below, diffuse transmission X1
// from the top) faces the atmosphere below it (reflection RB). The light
// that reaches the level, directly or diffusely, bounces between the two;
// the bounces are summed as a series for one Fourier term.
#include "numerics/fixed_array.hpp"
#include "adding/report_sinks.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

// Work matrices of BETWEEN, reused on every call.
struct BetweenWork {
    Matrix11 Dsum{}, C{}, B{}, A{}, t{}, B2{}, A2{};
    Matrix11 product{};  // the weighted product of a pass, before the factor q
};

// Fills D and U, the downward and upward intensity matrices of the level per
// unit solar flux for Fourier term M, divided by 4 pi mu of the exit
// direction. TAUC is the optical depth of the level; TAU1, TAU2, TAU3 are
// further depths (0 in every call of the run). A divergent series writes its
// failure line to the report and stops the run with stop code 12.
void BETWEEN(const Quadrature& q, BetweenWork& wk, ReportSinks& report, double TAU1, double TAUC, double TAU2,
             double TAU3, const Matrix11& X2, const Matrix11& X1, const Matrix11& RB, Matrix11& D, Matrix11& U,
             int M);

}  // namespace rt::sky
