#pragma once
// State of one adding run, as plain structs. SkyRun owns one of each and
// passes them by reference to the routines that read or fill them; the
// tables are fixed-size, so nothing is allocated once a run has started.
#include "numerics/fixed_array.hpp"

namespace rt::sky {

inline constexpr int MAX_LEVELS = 32;  // levels with a solar angle and flux slots
inline constexpr int MAX_BLOCKS = 31;  // layer blocks of one case
inline constexpr int NAZ = 38;         // azimuths of the intensity tables
inline constexpr int MAX_TERMS = 256;  // azimuthal Fourier terms

using LevelVec = Vec<double, MAX_LEVELS>;
using BlockVec = Vec<double, MAX_BLOCKS>;
using LevelMatrices = Vec<Matrix11, MAX_LEVELS>;
// Intensities of one level: row J is the azimuth PHIDEG(J), column k the
// viewing direction XMU(k).
using AzimuthTable = Mat<double, NAZ, NMU>;
using IntensityTable = Vec<AzimuthTable, MAX_LEVELS>;
// Phase function of every block on the 271-angle grid, one column per block.
using PhaseColumns = Mat<double, NANG, MAX_BLOCKS>;

// The 11 Gauss-Legendre cosines on (0, 1), their weights and the product
// weights of the adding series, with the series controls.
struct Quadrature {
    int NMU = rt::NMU;
    Cosines XMU{}, WT{};
    Cosines HWTOMU{};  // WT / (2 XMU): product weight of Fourier term 1
    Cosines QWTOMU{};  // HWTOMU / 2: product weight of every later term
    Cosines THMU{};    // zenith angle of each cosine in degrees
    double SCRIT = 0.003;  // tolerance on the stability of successive term ratios
    int NTERMS = 11;       // bound on the series of ADDUP and ADDDN
};

// Product weights of Fourier term M: the azimuth mean carries a factor 2
// more than the cosine terms.
inline const Cosines& product_weights(const Quadrature& q, int M) { return M == 1 ? q.HWTOMU : q.QWTOMU; }

// Solar zenith angle of every level (level I is the top of block I).
struct SolarGeometry {
    LevelVec THETA0{}, XMU0{};
    int NTHETA = 0;                     // levels that have an angle
    Vec<long, MAX_LEVELS> line{};       // line of the geometry file holding it
};

// Grids fixed for the whole run.
struct FixedTables {
    PhaseTable ANGR{};            // phase-function angles in radians
    Vec<double, NAZ> PHIDEG{};    // azimuths of the intensity tables, degrees
    Vec<double, NAZ> AZR{};       // the same in radians
    Vec<double, MAX_BLOCKS> ALT{};  // level altitudes of the flux table
};

// One case of the database: its interval record and the per-block optics.
struct CaseData {
    double WAVLMIN = 0, WAVLMAX = 0, GR = 0, F0 = 0;
    int NLAY = 0, MMAX = 0;
    Vec<int, MAX_BLOCKS> MAXCO{};
    int NLEV = 0;
    BlockVec WL{}, TAUL{};
    LevelVec TAUC{};  // optical depth from the top to each level; TAUC(1) = 0
    PhaseColumns PL{};
    Mat<double, NAZ, MAX_TERMS> COSPHI{};  // F0 cos((m - 1) AZR(J))
    bool LAMBERT_GROUND = false;  // the ground block reflects as a Lambert surface: S = 4 GR mu_i mu_j
    bool HAS_PRESSURE = false;    // the database gives the pressure at the top of every block (hPa)
    BlockVec PRESSURE{};
    // Blocks whose forward peak the layer program cut off for the doubling
    // (db::PeakCut) are added with the truncated layer's WL and TAUL; the
    // sunlight travels directly through the untruncated one. PEAKS_CUT: some
    // block of the case is so; then WSS and TAUSS hold every block's
    // untruncated albedo and depth, TAUCSS their sums.
    bool PEAKS_CUT = false;
    BlockVec WSS{}, TAUSS{};
    LevelVec TAUCSS{};
};

// The albedo and depth of block L, and the depth above level I, of the
// untruncated layers; the last is that of the direct beam.
inline double untruncated_albedo(const CaseData& cs, int L) { return cs.PEAKS_CUT ? cs.WSS(L) : cs.WL(L); }
inline double untruncated_depth(const CaseData& cs, int L) { return cs.PEAKS_CUT ? cs.TAUSS(L) : cs.TAUL(L); }
inline double untruncated_depth_above(const CaseData& cs, int I) { return cs.PEAKS_CUT ? cs.TAUCSS(I) : cs.TAUC(I); }

// The exact single scattering goes through the truncated layers: the
// sunlight scattered into a forward peak still travels along the sun and
// is scattered again, so it reaches the depth TAUC as exp(-TAUC / mu0), and
// each unit of truncated depth scatters w TAUSS / TAUL = w / (1 - f w) of it
// with the untruncated phase function (Nakajima and Tanaka 1988). That keeps
// the light scattered into the peak and then reflected, which the truncated
// reflection holds as its single scattering.
inline double ss_albedo(const CaseData& cs, int L) {
    if (!cs.PEAKS_CUT || cs.TAUL(L) <= 0.0 || cs.TAUSS(L) == cs.TAUL(L)) return cs.WL(L);
    return cs.WSS(L) * cs.TAUSS(L) / cs.TAUL(L);
}

// Per-level matrices of the current Fourier term.
struct LevelStores {
    LevelMatrices RBELOW{};   // reflection of everything below level L
    LevelMatrices SSBELOW{};  // its single-scattering part, sunlight attenuated down to L
    LevelMatrices SSABOVE{};  // single-scattering light leaving block L downward
};

// Results of the case being added.
struct CaseResults {
    LevelVec DFD{}, FD{}, FU{}, FNET{};  // direct, diffuse down, up and net flux
    Mat<double, MAX_TERMS, NMU> RDIAG{}, SSDIAG{};  // diagonals of RBELOW(1), SSBELOW(1)
    Vec<Matrix11, MAX_TERMS> TOP_MS{};              // RBELOW(1) - SSBELOW(1) of every term
    Vec<Cosines, MAX_TERMS> TOP_SUN{};              // its column of the true sun of level 1
    IntensityTable UPCASE{}, DNCASE{};
    double SPHALB = 0, GEOALB = 0;  // the case's own spherical and geometric albedo
};

// Sums over the cases of the open wavelength band.
struct BandSums {
    LevelVec DFD{}, FD{}, FU{}, FNET{}, WSUM{}, TAUSUM{};
    IntensityTable UPINT{}, DNINT{};
    double SPHSUM = 0, GEOSUM = 0, F0SUM = 0;
    double WLPREV = -99.0, WLMAXPREV = 0;
    bool SAMEBAND = false;
    int NLEV = 0, MMAX = 0;  // of the last case added to the band
    bool HAS_PRESSURE = false;  // the last case gives the pressure of every level
    LevelVec PRESSURE{};
};

}  // namespace rt::sky
