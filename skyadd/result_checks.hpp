#pragma once
// What physics allows of a case's results, checked before the case joins its
// band: every value a finite number, no flux below zero beyond rounding, and
// a spherical albedo not above 1 beyond rounding (the light a planet reflects
// cannot exceed the light it receives). The intensity at one azimuth is not
// held to its sign: the Fourier sum of a sharply peaked phase function, cut
// after NCOEFS terms, rings below zero at some azimuths in sound runs. The
// geometric albedo, built from intensities too, is held only to be finite:
// it rings with them (slightly below zero behind a truncated forward peak),
// and a surface that scatters strongly back towards the sun has one above 1
// (Enceladus about 1.4).
#include "results/run_results.hpp"

namespace rt::sky {

// Stops (status 1) naming the case, its title record and the quantity.
void check_case_results(const CaseRecord& c, int case_number, int title_record);

}  // namespace rt::sky
