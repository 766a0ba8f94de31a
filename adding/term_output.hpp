#pragma once
// What one Fourier term contributes to its case: the terms of a case are
// computed apart (possibly on several threads) and added to the case in
// increasing order, so that every sum over the terms and every report line
// comes out as in a run that adds them one after the other.
#include <exception>

#include "text/text_layout.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

struct TermOutput {
    // Radiance of the term per unit solar flux at each level I, towards the
    // sun's direction of incidence, with its single-scattering part taken
    // out: up(k, I) upward, down(k, I) downward (0 at level 1), viewing
    // direction XMU(k). The case adds them times F0 cos((M - 1) phi).
    Mat<double, NMU, MAX_LEVELS> up{}, down{};
    Cosines RDIAG{}, SSDIAG{};  // diagonals of RBELOW(1) and SSBELOW(1)
    // The same for the true sun of level 1, over the exit cosines (the
    // interpolation to it without the sun's columns).
    Cosines TOP_SUN{};
    Matrix11 TOP_MS{};          // RBELOW(1) - SSBELOW(1): the reflection at the top less its single scattering
    // Term 1 only: the weighted sum of RBELOW(1) for the spherical albedo and
    // the fluxes of every level.
    double SPHERICAL = 0;
    LevelVec DFD{}, FD{}, FU{}, FNET{};
    // The term's lines for INTENSI.OUT and the console, and what ended it
    // early (a stop or an error), rethrown when the term is added.
    text::StringSink out, console;
    std::exception_ptr failure;

    // Before the term is computed: no lines, no failure (the line storage is kept).
    void clear() {
        out.lines.clear();
        console.lines.clear();
        failure = nullptr;
    }
};

}  // namespace rt::sky
