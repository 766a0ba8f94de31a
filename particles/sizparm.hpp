#pragma once
// SIZPARM: the radius range of the irregular-particle integration, where the
// size distribution itself (not its cross-section weighting) falls to 1e-4
// of its mode, returned as size parameters 2 pi r / WAVL.
#include "particles/size_distribution_file.hpp"

namespace rt::particles {

// Steps allowed to the two Newton searches. The lower search ends after 100
// steps with the radius it has reached; one held at the floor 1e-10 um (the
// distribution falls to 1e-4 of its mode only below it, as for B near 1/3)
// gives that floor. The upper search moves by at least 0.1 % per step while it runs, so
// 10000 steps span any distribution of physical sizes.
inline constexpr int SIZPARM_LOWER_STEPS = 100;
inline constexpr int SIZPARM_UPPER_STEPS = 10000;

// Stops the run with a message naming layer L unless A >= 0 and, for the
// analytic distribution (A > 0), B > 0.
void check_sizparm_inputs(double A, double B, int L);

// XMIN, XMAX for layer L at wavelength WAVL (um).
// A = 0: the limits of the tabulated distribution of the current layer
//   (SIZLIM on sd and range; sets sd.IFIRST, sd.ILAST for SIZSPL).
// A > 0: the gamma distribution of SIZDIS with mode r_m = A (1 - 3B).
//   B < 1/3: Newton searches for the two radii where it is 1e-4 of its mode
//   value, from r_m / 10 and from 10^0.05 r_m. B >= 1/3 (a distribution that
//   only falls): the lower limit is 1e-10 um, the upper one from a search
//   that starts at A.
// A search that does not settle stops the run with a message naming the
// layer and the distribution.
void SIZPARM(double A, double B, double WAVL, double& XMIN, double& XMAX, SizeDistribution& sd,
             const SizeRange& range, int L);

}  // namespace rt::particles
