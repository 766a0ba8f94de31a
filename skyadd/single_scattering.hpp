#pragma once
// Exact single scattering of the sunlight, from the untruncated phase
// functions of the database: the layer matrices are built with truncated,
// renormalised phase functions and render the forward and backward peaks
// poorly, so the singly scattered light is added afresh for every direction.
#include "shared/layer_database.hpp"
#include "skyadd/sky_state.hpp"

namespace rt::sky {

// Phase function of block L at the scattering angle ANGDEG (degrees), by
// four-point Lagrange interpolation in the 271-angle table.
double PINTER(const PhaseTable& ANGR, const PhaseColumns& PL, double ANGDEG, int L);

// Singly scattered light leaving level I upward, from the blocks I .. N below
// it and the ground (Lambert when all four Hapke parameters are 0, else
// Hapke), for viewing cosine XMU, solar cosine XMU0 and azimuth PHI
// (degrees, 180 = backscattering plane). The radiance is F0 S / (4 pi XMU).
double SSS(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR,
           const db::HapkeRecord& hapke, int I, int N);

// Singly scattered light arriving at level I from the blocks above it; 0 at
// level 1. N is the last block (not needed for the sum).
double SST(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR, int I, int N);

}  // namespace rt::sky
