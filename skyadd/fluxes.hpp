#pragma once
// From the matrices of the adding sweeps to intensities, fluxes and albedos
// of one case: the Fourier series of the diffuse field is summed over the
// azimuths with its single-scattering part replaced by the exact single
// scattering, and the case is added to its wavelength band.
#include "shared/layer_database.hpp"
#include "skyadd/sky_state.hpp"

namespace rt::sky {

// Spherical albedo of the case from term 1 of RBELOW(1), kept in the case's
// results and weighted by F0 into the band (the first case of a band starts
// the sums).
void spherical_albedo(const Quadrature& q, const CaseData& cs, const LevelStores& lv, CaseResults& res,
                      BandSums& band);

// Diagonals of RBELOW(1) and SSBELOW(1) of term M, for the geometric albedo.
void store_diagonals(const LevelStores& lv, CaseResults& res, int M);

// Term M of the upward intensities at the top of the atmosphere; for term 1
// also the fluxes of level 1.
void top_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                     CaseResults& res, int M);

// Term M of the intensities at an inner level I from the matrices D and U
// that BETWEEN returned; for term 1 also the fluxes of the level.
void inner_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                       const Matrix11& D, const Matrix11& U, CaseResults& res, int I, int M);

// The case's fluxes, albedos and optical depths into the band sums (after
// the sweeps of term 1).
void add_case_fluxes(const CaseData& cs, const CaseResults& res, BandSums& band);

// Geometric albedo of the case, kept in the case's results and weighted by
// F0 into the band.
void geometric_albedo(const Quadrature& q, const FixedTables& tab, const CaseData& cs, const db::HapkeRecord& hapke,
                      CaseResults& res, BandSums& band);

// Exact single scattering into the case's intensities, then the case's
// intensities into the band's.
void add_single_scattering(const Quadrature& q, const SolarGeometry& sun, const FixedTables& tab, const CaseData& cs,
                           const db::HapkeRecord& hapke, CaseResults& res, BandSums& band);

}  // namespace rt::sky
