#pragma once
// Exact single scattering of the sunlight, from the untruncated phase
// functions of the database: the layer matrices are built with truncated,
// renormalised phase functions and render the forward and backward peaks
// poorly, so the singly scattered light is added afresh for every direction.
#include "numerics/gauss_legendre.hpp"
#include "database/layer_database.hpp"
#include "adding/sky_state.hpp"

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

// The sums of SSS and SST for one level, viewing cosine and solar cosine
// split into what depends on the azimuth (the scattering angle and where it
// falls in the angle table) and what does not (the attenuation and the
// single-scattering factor of every block), so that a table over the
// azimuths evaluates the exponentials once. The sums are the bytes of SSS
// and SST.
struct UpwardFactors {
    int I = 0, N = 0;
    double a = 0;                // 1 / XMU0 + 1 / XMU
    BlockVec E{}, ESCAPE{};      // per block: attenuation to and from it, 1 - exp(-TAUL a)
    bool lambert = false;        // the ground is a Lambert reflector
    double LAMBERT = 0;          // 4 GR XMU XMU0
    double HAPKE = 0, HH = 0;    // GR XMU0 XMU / (XMU0 + XMU) and H(XMU) H(XMU0)
};
struct DownwardFactors {
    int I = 0;
    bool limit = false;       // XMU = XMU0: the limit form of the block factor
    BlockVec E{}, F1{}, F2{};  // per block: attenuation, then the factors of its term
};
UpwardFactors upward_factors(double XMU, double XMU0, const CaseData& cs, const db::HapkeRecord& hapke, int I,
                             int N);
DownwardFactors downward_factors(double XMU, double XMU0, const CaseData& cs, int I);
// Scattering angles in degrees of the light leaving upward and arriving downward.
double upward_angle(double XMU, double XMU0, double PHI);
double downward_angle(double XMU, double XMU0, double PHI);
// The phase-function interpolation of PINTER at the angle ANGDEG.
LagrangeStencil phase_stencil(const PhaseTable& ANGR, double ANGDEG);
double upward_sum(const UpwardFactors& f, const CaseData& cs, const LagrangeStencil& at);
double downward_sum(const DownwardFactors& f, const CaseData& cs, const LagrangeStencil& at);

}  // namespace rt::sky
