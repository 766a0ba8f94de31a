#pragma once
// The state of the doubling of a layer, in two parts. `DoublingLayer` is
// what every Fourier term of the layer reads and none changes: the
// quadrature, the delta-scaled albedo and depth, the renormalisation factors
// and the Fourier coefficients of the phase function. `DoublingState` is the
// working state of one term (the matrices being grown and the storage of the
// iteration); each thread that doubles terms owns one. Both are built once
// per run and reused for every layer and term: nothing is allocated per
// layer or per term.
#include "doubling/thickness_schedule.hpp"
#include "phase/angular_tables.hpp"
#include "phase/fourier.hpp"
#include "numerics/fixed_array.hpp"

namespace rt::doubling {

struct ExtraWork;  // doubling/extra_directions.hpp

using phase::MAXTERMS;
using phase::NPAIRS;

// Fourier coefficients of a phase function for every pair of quadrature
// cosines i <= j (phase::cosine_pair numbers them): R(p)(m) in the reflection
// geometry, T(p)(m) in the transmission geometry, as FOURIER gives them.
struct PairCoefficients {
    Vec<phase::FourierTerms, NPAIRS> R{}, T{};
};

// The matrices of term m: R(i, j) = R(j, i) = P.R(pair of i, j)(m), T likewise.
inline void term_matrices(const PairCoefficients& P, int m, Matrix11& R, Matrix11& T) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= j; ++i) {
            const int p = phase::cosine_pair(i, j);
            R(i, j) = R(j, i) = P.R(p)(m);
            T(i, j) = T(j, i) = P.T(p)(m);
        }
}

struct DoublingLayer {
    Cosines XMU{}, WT{};  // the quadrature
    double F = 0;         // scatter fraction of the phase function
    ScaledLayer scaled{};  // w', tau' and the doubling count of the scaled layer
    Matrix11 RF{};        // renormalisation factors of the transmission phase matrices
    double W = 0, TAU = 0;  // albedo and depth that the term records carry
    bool accurate = false;  // thinner starting layers, exact sums, for every term
    bool reflection_peak = false;  // back-peaked: the reflection phase matrices carry the renormalisation
    Vec<phase::AzimuthValues, NPAIRS> azimuths;  // the weighted phase function of each pair
    PairCoefficients P;   // the phase function's coefficients
};

// What the starting-layer solutions take from the starting thickness TAU0
// and the cosines alone, not from the phase matrices: the terms that start
// from the same thickness share it. E(x) = exp(-TAU0 / mu_x); R1(a, b) = 1 -
// exp(-TAU0 (1 / mu_a + 1 / mu_b)) for a <= b; and the depth integrals of
// the second order for a >= b over the intermediate direction k,
// path(a, k).XDN[b - 1] and so on, with b = 1 .. 11 side by side (the 12th
// entry pads a pair of lanes).
struct StartingIntegrals {
    bool valid = false;
    double TAU0 = 0;
    bool precise = false;  // formed with expm1 (thick layers, the accurate mode)
    Cosines XMU{};
    Cosines E{};
    Matrix11 R1{};
    Matrix11 DIFF{};       // e_x - e_y, for the first-order transmission
    struct Paths {
        double XDN[12], XUP[12], U[12], D[12];
    };
    Mat<Paths, NMU, NMU> path{};
};

// Working storage of the doubling iteration, kept with the state so that no
// step allocates.
struct DoublWork {
    Cosines C{};                 // WT(l) / XMU(l)
    Vec<Matrix11, 7> WORK{};     // powers of the reflection, then the transmission products
    Matrix11 QO{}, QE{};         // sums of the odd and of the even powers
    Matrix11 A{};                // I - (R D)^2, then its LU factors (exact sums)
    Vec<int, NMU> pivot{};       // row interchanges of the LU factorisation
    Cosines E{};                 // direct transmission of one half layer
    StartingIntegrals starting;  // of the last starting layer
};

struct DoublingState {
    double WSC = 0;     // scaled single-scattering albedo
    int NMU = rt::NMU;  // quadrature cosines
    int MTERM = 1;      // current Fourier term (1: azimuth mean)
    int IDONE = 0;      // 1 once the doubling iteration has finished
    double TAU0 = 0;    // thickness that S and T describe
    double TAUEND = 0;  // thickness at which doubling stops
    bool EXACT = false; // work to rounding: the starting layer without cancellation, and the
                        // multiple reflections summed exactly at every step, not by the power series
    Cosines XMU{}, WT{};
    // On entry to the starting layer: the phase matrices of the current term
    // (reflection, transmission geometry); after it and after doubling: the
    // reflection and diffuse transmission in S-function form, 4 mu_i mu_j R.
    Matrix11 S{}, T{};
    DoublWork work{};
    // The directions outside the quadrature grown along with S and T, or
    // none.
    ExtraWork* extra = nullptr;
};

}  // namespace rt::doubling
