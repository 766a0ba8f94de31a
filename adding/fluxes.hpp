#pragma once
// From the matrices of the adding sweeps to intensities, fluxes and albedos
// of one case: the Fourier series of the diffuse field is summed over the
// azimuths with its single-scattering part replaced by the exact single
// scattering. The finished case goes into its band by add_case_to_band
// (band_report.hpp).
#include "database/layer_database.hpp"
#include "adding/sky_state.hpp"
#include "adding/sun_columns.hpp"
#include "adding/term_output.hpp"

namespace rt::sky {

// The weighted sum of term 1 of RBELOW(1) that is the spherical albedo of
// the case.
double spherical_albedo(const Quadrature& q, const LevelStores& lv);

// The diagonals of RBELOW(1) and SSBELOW(1) of the term, for the geometric
// albedo, and the whole reflection at the top less its single scattering,
// for the reflection of the planet at any geometry.
void store_top_reflection(const LevelStores& lv, TermOutput& term);

// The term's radiances at the top of the atmosphere; for term 1 also the
// fluxes of level 1.
void top_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                     TermOutput& term, int M,
                     const SunDirections* suns = nullptr, const SunColumnWork* columns = nullptr);

// The term's radiances at an inner level I from the matrices D and U that
// BETWEEN returned; for term 1 also the fluxes of the level.
void inner_level_field(const Quadrature& q, const SolarGeometry& sun, const CaseData& cs, const LevelStores& lv,
                       const Matrix11& D, const Matrix11& U, TermOutput& term, int I, int M,
                       const SunDirections* suns = nullptr, const SunColumnWork* columns = nullptr);

// Term M into the case: its diagonals and reflection at the top, and for term 1 the fluxes and the
// spherical albedo.
void add_term(const TermOutput& term, const CaseData& cs, CaseResults& res, int M);

// Term M's radiances at level I over the azimuths into the case's intensity tables.
void add_term_intensities(const TermOutput& term, const CaseData& cs, CaseResults& res, int I, int M);

// Geometric albedo of the case, into the case's results.
void geometric_albedo(const Quadrature& q, const FixedTables& tab, const CaseData& cs, const db::HapkeRecord& hapke,
                      CaseResults& res);

// Exact single scattering into the case's intensities at level I.
void add_single_scattering(const Quadrature& q, const SolarGeometry& sun, const FixedTables& tab, const CaseData& cs,
                           const db::HapkeRecord& hapke, CaseResults& res, int I);

}  // namespace rt::sky
