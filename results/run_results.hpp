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
    // What the single scattering takes at each level: the untruncated depth
    // from the top, and albedo and depth of the block below; the same as
    // TAUC, WL and TAUL unless a block's forward peak was cut off.
    std::vector<double> TAUCSS, WSS, TAUSS;
    // Pressure at every level (hPa), when the case defines the pressure of
    // every layer; empty otherwise.
    std::vector<double> PRESSURE;
    // Upward and downward intensities (W m-2 sr-1) at level I, azimuth
    // PHIDEG(J) and direction XMU(k), at index(I, J, k).
    std::vector<double> UP, DN;
    double SPHALB = 0, GEOALB = 0;  // the case's own spherical and geometric albedo
    // What the reflection of the whole atmosphere at any geometry needs:
    // the phase function of every block on the 271-angle grid (block I at
    // index (I - 1) NANG), the ground's Hapke parameters and whether the
    // ground reflects as a Lambert surface, and for every Fourier term M the
    // reflection matrix of the whole atmosphere less its single-scattering
    // part, element (i, j) (exit XMU(i), incidence XMU(j)) at
    // top_index(M, i, j), in the matrix convention of the database.
    std::vector<double> PHASE, TOP_MS;
    // The column of TOP_MS for the true sun of level 1, term M, exit XMU(i)
    // at (M - 1) NMU + i - 1.
    std::vector<double> TOP_SUN;
    double HAPKE_B0 = 0, HAPKE_B = 0, HAPKE_C = 0, HAPKE_H = 0;
    bool LAMBERT_GROUND = false;

    int levels() const { return static_cast<int>(TAUC.size()); }
    static std::size_t index(int I, int J, int k) {
        return (static_cast<std::size_t>(I - 1) * NAZ + static_cast<std::size_t>(J - 1)) * NMU +
               static_cast<std::size_t>(k - 1);
    }
    static std::size_t top_index(int M, int i, int j) {
        return (static_cast<std::size_t>(M - 1) * NMU + static_cast<std::size_t>(i - 1)) * NMU +
               static_cast<std::size_t>(j - 1);
    }
};

// Consecutive cases with the same WAVLMIN, summed into one band.
struct BandRecord {
    double WAVLMIN = 0, WAVLMAX = 0;  // WAVLMAX is that of the band's last case
    double SPH = 0, GEOM = 0, PHASE_INTEGRAL = 0;
    int first_case = 0;  // case number (1-based) of the band's first case
    int case_count = 0;
};

// What every case of a run shares: the program, the case file and the grids.
struct RunHead {
    std::string version;
    std::string case_file;  // the whole case file of the run, as read
    Cosines XMU{}, WT{}, THMU{};
    Vec<double, NAZ> PHIDEG{};
};

// The albedo sums of the open band, added case by case in case order: a run
// keeps these, not its cases, so its memory does not grow with them.
class BandTally {
public:
    void add(const CaseRecord& c);
    bool empty() const { return count_ == 0; }
    // The band of the cases added since the last close; `cases_added`
    // counts every case of the run so far, the band's last case included.
    BandRecord close(int cases_added);

private:
    double SPHSUM_ = 0, GEOSUM_ = 0, F0SUM_ = 0, WAVLMIN_ = 0, WAVLMAX_ = 0;
    int count_ = 0;
};

// A whole run in memory, for a results file written at once.
struct RunResults : RunHead {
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
