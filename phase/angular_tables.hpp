#pragma once
// Angular tables that the phase-function quadrature builds once per run and
// the azimuthal Fourier decompositions read: the 271 scattering angles in
// radians, cos(l m DPHI) on the fine azimuth grid of 513 points over 0..pi,
// and, for every pair of quadrature cosines, where the scattering angle of
// each azimuth falls on the angle grid. They belong to the run (one member of
// the run object), not to a routine.
#include <cstddef>
#include <vector>

#include "numerics/fixed_array.hpp"
#include "numerics/gauss_legendre.hpp"

namespace rt::phase {

// pi as the literal the programs use, and the degree-to-radian factor from it.
inline constexpr double PI = 3.14159265358979;
inline constexpr double RAD = PI / 180.0;    // 0.017453292519943278
inline constexpr double DPHI = PI / 512.0;   // azimuth step of the fine grid

inline constexpr int NAZ = 513;  // azimuths l = 0 .. 512
inline constexpr int MAXTERMS = 256;

// The pairs of quadrature cosines i <= j, numbered 1 .. NPAIRS in the order
// (1, 1), (1, 2), .., (1, 11), (2, 2), .., (11, 11).
inline constexpr int NPAIRS = NMU * (NMU + 1) / 2;
constexpr int cosine_pair(int i, int j) { return (i - 1) * NMU - (i - 1) * (i - 2) / 2 + (j - i) + 1; }
struct CosinePair {
    int i, j;
};
// The cosines of pair p.
constexpr CosinePair cosines_of_pair(int p) {
    int i = 1;
    while (cosine_pair(i, NMU) < p) ++i;
    return {i, i + p - cosine_pair(i, i)};
}

// The phase function's interpolation at the scattering angles of one azimuth
// for a pair of cosines: one direction reflected (R) or both travelling the
// same way (T).
struct AzimuthStencils {
    LagrangeStencil R, T;
};

// The geometry of one pair of cosines at all 513 azimuths; it is the same for
// every layer of the run, only the phase function changes.
struct PairGeometry {
    AzimuthStencils at[NAZ];
};

struct AngularTables {
    bool built = false;
    // The most Fourier terms a decomposition may ask of these tables (set
    // before they are built: a run sets it to the largest NCOEFS of its
    // cases, so that no cosine is tabulated that no term uses).
    int terms = MAXTERMS;
    Vec<double, NANG> THETA{};  // radians
    // CMPHI(l, m) = cos(l m DPHI), l = 0 .. 512, m = 1 .. terms - 1 (at least
    // 1) rounded up to a whole panel of CMPHI_PANEL terms: panel k holds m =
    // 16 k + 1 .. 16 k + 16 for every l, each l's 16 values side by side and
    // the l one after the other. The Fourier sums of a block of terms go down
    // the azimuths of one panel, 64 kB of consecutive memory (rows of the
    // whole table, 2 kB apart, would all fall into the same few sets of the
    // caches). Up to 1 MB, filled once when the tables are built.
    static constexpr int CMPHI_PANEL = 16;
    std::vector<double> cmphi;
    double CMPHI(int l, int m) const { return cmphi[index(l, m)]; }
    double& CMPHI(int l, int m) { return cmphi[index(l, m)]; }
    // Where CMPHI(l, m) is: the terms up to the end of its panel follow it,
    // and the same terms of azimuth l + 1 are CMPHI_PANEL further on.
    const double* at(int l, int m) const { return cmphi.data() + index(l, m); }

    // The quadrature cosines (GAULEG on 0..1, 11 points) and the geometry of
    // each pair XMU(i) <= XMU(j), 66 pairs.
    Cosines XMU{};
    std::vector<PairGeometry> pairs;
    // The geometry of the pair (XMUA, XMUB) in either order, when both are
    // quadrature cosines; nullptr for any other pair.
    const PairGeometry* pair(double XMUA, double XMUB) const;

private:
    static std::size_t index(int l, int m) {
        const int panel = (m - 1) / CMPHI_PANEL, within = (m - 1) % CMPHI_PANEL;
        return static_cast<std::size_t>(within + CMPHI_PANEL * (l + NAZ * panel));
    }
};

// Fills THETA, CMPHI (for `terms`), XMU and the pair geometry and marks the
// tables as built.
void build_angular_tables(AngularTables& tables);

// Interpolation of the phase function at the scattering angle TH (radians):
// four-point Lagrange in THETA on the stencil of the grid angles around TH,
// two on each side where the grid allows, the first or last four at its ends.
LagrangeStencil phase_stencil(const AngularTables& tables, double TH);

// The stencils at azimuth l (0 .. 512) for the cosines with product C and
// product of sines SN.
AzimuthStencils azimuth_stencils(const AngularTables& tables, double C, double SN, int l);

}  // namespace rt::phase
