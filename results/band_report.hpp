#pragma once
// Report of a finished wavelength band: its albedos in INTENSI.ALB, and the
// phase integral, the flux table and the intensity tables of every level in
// INTENSI.OUT; then the band sums are cleared for the next band.
#include <vector>

#include "text/text_layout.hpp"
#include "results/run_results.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

// Reused list of the values of one report line.
using LineValues = std::vector<text::Value>;

// A case of the band from WAVLMIN to WAVLMAX begins: SAMEBAND says whether
// it continues the open band, and the band takes its limits.
void enter_band(BandSums& band, double WAVLMIN, double WAVLMAX);

// The finished case into its band: the first case of a band starts the
// F0-weighted albedo sums and the solar flux sum, later ones add to them;
// fluxes, albedos and depths of the layer blocks and intensities are added
// level by level. The serial run and the merge of a split run both add
// their cases this way, so their sums are the same bits.
void add_case_to_band(const CaseRecord& c, BandSums& band);

void write_band_report(text::Sink& alb, text::Sink& out, const Quadrature& q, const SolarGeometry& sun,
                       const FixedTables& tab, const CaseData& cs, const BandSums& band, LineValues& values);

// Clears the band's fluxes, sums and intensities at every level. The albedo
// sums are left: the first case of the next band overwrites them.
void reset_band(BandSums& band);

}  // namespace rt::sky
