#pragma once
// Analytic size distribution of a particle population (Hansen & Travis 1974,
// the gamma distribution with effective radius A and effective variance B)
// and the radius range of its integration.
#include "particles/size_distribution_file.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Number of particles per unit radius at radius R (um), up to a constant.
// B < 1/3: (R/r_m)^((1-3B)/B) exp((r_m - R)/(A B)) with mode r_m = A (1 - 3B),
// 1 at the mode; B >= 1/3: R^((1-3B)/B) exp(-R/(A B)), unscaled and
// decreasing. Requires A > 0 and B > 0 (the tabulated distribution of A = 0
// is not served here).
double SIZDIS(double R, double A, double B);

// Integration range of the size distribution, as size parameters at the
// wavelength WAVL (um): XMIN and XMAX where the cross-section-weighted
// distribution R^2 n(R) falls to 1e-4 of its peak, and XMODE at that peak,
// A (1 - B). Writes the radius limits to the console. Requires A > 0 and
// 0 < B < 1. A Newton search that does not settle stops the run with a
// message naming A and B.
void SIZPARMH(double A, double B, double WAVL, double& XMIN, double& XMAX, double& XMODE, text::Sink& console);

// The tabulated distribution of the current layer, for populations with
// A = 0: the tables of the last size-distribution file read and the file
// layers that the layer spans.
struct TabulatedDistribution {
    SizeDistribution* sd = nullptr;
    SizeRange range{};
};

// SIZDIS and SIZPARMH for either kind of population: A = 0 takes the fitted
// tabulated distribution (its limits from the cross-section-weighted bins,
// nothing printed), any other A the analytic one.
double SIZDIS(double R, double A, double B, const TabulatedDistribution& file);
void SIZPARMH(double A, double B, double WAVL, double& XMIN, double& XMAX, double& XMODE, text::Sink& console,
              const TabulatedDistribution& file);

}  // namespace rt::particles
