#pragma once
// The doubling state: the quadrature, the current Fourier term, the matrices
// being grown and the layer's phase matrices for every term. One plain value
// shared by the doubling driver, the starting-layer solutions and the
// doubling iteration (and used as storage by the Hapke ground). About 0.5 MB:
// allocate it once per layer (or once per run), never inside a term loop.
#include "phase/angular_tables.hpp"
#include "shared/fixed_array.hpp"

namespace rt::doubling {

using phase::MAXTERMS;

// Working storage of the doubling iteration, kept with the state so that no
// step allocates.
struct DoublWork {
    Cosines C{};                 // WT(l) / XMU(l)
    Vec<Matrix11, 7> WORK{};     // powers of the reflection, then the transmission products
    Matrix11 QO{}, QE{};         // sums of the odd and of the even powers
    Matrix11 A{};                // I - (R D)^2, then its LU factors (exact sums)
    Vec<int, NMU> pivot{};       // row interchanges of the LU factorisation
    Cosines E{};                 // direct transmission of one half layer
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
    // Fourier coefficients of the phase function for every term: PFR(m)(i, j).
    Vec<Matrix11, MAXTERMS> PFR{}, PFT{};
    DoublWork work{};
};

}  // namespace rt::doubling
