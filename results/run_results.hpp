#pragma once
// The results of an adding run as plain records, in full double precision:
// one per case (its interval, and at every level its geometry, fluxes and
// intensities) and one per wavelength band (its limits, albedos and cases).
// The records hold no run state: the adding run fills them case by case,
// and results gathered elsewhere (the cases of a run split into parts) can
// fill them just as well and be written the same way.
#include <cstddef>
#include <string>
#include <vector>

#include "adding/sky_state.hpp"

namespace rt::sky {

struct CaseRecord {
    std::string title;
    double WAVLMIN = 0, WAVLMAX = 0, GR = 0, F0 = 0;
    int MMAX = 0;  // Fourier terms summed
    // One entry per level, level I at index I - 1: solar zenith angle
    // (degrees), optical depth from the top, albedo and optical depth of the
    // block below the level, and the direct, diffuse downward, upward and net
    // fluxes (W m-2).
    std::vector<double> THETA0, TAUC, WL, TAUL, DFD, FD, FU, FNET;
    // Upward and downward intensities (W m-2 sr-1) at level I, azimuth
    // PHIDEG(J) and direction XMU(k), at index(I, J, k).
    std::vector<double> UP, DN;
    double SPHALB = 0, GEOALB = 0;  // the case's own spherical and geometric albedo

    int levels() const { return static_cast<int>(TAUC.size()); }
    static std::size_t index(int I, int J, int k) {
        return (static_cast<std::size_t>(I - 1) * NAZ + static_cast<std::size_t>(J - 1)) * NMU +
               static_cast<std::size_t>(k - 1);
    }
};

// Consecutive cases with the same WAVLMIN, summed into one band.
struct BandRecord {
    double WAVLMIN = 0, WAVLMAX = 0;  // WAVLMAX is that of the band's last case
    double SPH = 0, GEOM = 0, PHASE_INTEGRAL = 0;
    int first_case = 0;  // case number (1-based) of the band's first case
    int case_count = 0;
};

struct RunResults {
    std::string version;
    std::string case_file;  // the whole case file of the run, as read
    Cosines XMU{}, WT{}, THMU{};
    Vec<double, NAZ> PHIDEG{};
    std::vector<CaseRecord> cases;
    std::vector<BandRecord> bands;

    int max_levels() const;
    // Band number (1-based) holding case number c; 0 when no band holds it.
    int band_of_case(int c) const;
};

// Closes a band over the cases added since the last band. Its albedos are
// the F0-weighted means of its cases' albedos, summed in case order exactly
// as the band report sums them.
void close_band(RunResults& r);

}  // namespace rt::sky
