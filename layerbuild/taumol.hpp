#pragma once
// TAUMOL, the molecular model: the gas column of a layer and its Rayleigh
// optical depth, for Titan (nitrogen and methane, column from a tabulated
// pressure-column relation), Saturn and Jupiter (hydrogen and helium, column
// from the hydrostatic pressure thickness and the gravity of an oblate,
// rotating planet).
#include <string_view>

#include "layerbuild/case_variables.hpp"

namespace rt::layerbuild {

enum class Planet { titan, saturn, jupiter, none };

// "titan" (first 5 characters), "saturn" (6), "jupiter" (7), in any mix of
// capitals and small letters: "Titan", "SATURN" and "Jupiter" all select
// their planet.
Planet planet_of(std::string_view PLANET);

// Rayleigh cross-sections per unit gas column at wavelength WAVL (um).
double sigma_H2(double WAVL);
double sigma_He(double WAVL);
double sigma_N2(double WAVL);
double sigma_CH4(double WAVL);

// Cumulative Titan gas column above the pressure PSUM (> 0).
double titan_column(double PSUM);

// L: layer slot; DP: pressure thickness per slot; MR: mixing ratios of the
// layer (MR(1), the methane fraction, is used); GASCOL out; TRAY in and out
// (a given Rayleigh depth, or 0 to have it computed); XLAT: latitude in
// degrees. An unknown planet leaves GASCOL and TRAY unchanged.
void TAUMOL(std::string_view PLANET, int L, const SlotReals& DP, double WAVL, const Vec<double, NABSORB>& MR,
            double& GASCOL, double& TRAY, double XLAT);

}  // namespace rt::layerbuild
