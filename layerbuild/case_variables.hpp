#pragma once
// The case variables of group PFUNCS in namlist.int: everything a user can
// set for one wavelength interval of one model atmosphere. They live for the
// whole run; a group changes only what it names. Per-layer arrays have one
// entry per layer slot, slot 1 at the top; the 4 x 32 arrays are indexed
// (absorber, layer). Text variables always hold exactly their declared length.
#include <string>

#include "numerics/fixed_array.hpp"

namespace rt::layerbuild {

inline constexpr int NSLOTS = 32;     // layer slots of a case
inline constexpr int NABSORB = 4;     // gas absorbers
inline constexpr int MAX_NCOEFS = 256;
inline constexpr int NVIEWS = 16;     // emission angles a case may ask for
// An EMISANG entry that asks for no view (the start value).
inline constexpr double NO_VIEW = -1.0;

using SlotReals = Vec<double, NSLOTS>;
using AbsorberReals = Mat<double, NABSORB, NSLOTS>;
using ViewReals = Vec<double, NVIEWS>;

struct CaseVariables {
    std::string PLANET;  // 8 characters
    int NCOEFS = 0;
    double WAVL = 0;
    SlotReals DELTAP{}, SPABND{}, NMIE{}, F1{}, G1{}, G2{}, WP{}, A{}, B{}, AMU1{}, AMU2{}, WMIE{};
    AbsorberReals MRABSORB{};
    std::string OUTPUT;  // 255
    std::string TITLE;   // 132
    std::string REGION;  // 3
    Vec<double, NABSORB> ABSCOEF{};
    double LAT = 0;
    SlotReals TAURAY{}, TAUHG{}, TAUMIE{};
    AbsorberReals TAUABS{};
    int NMIEPTS = 0;
    SlotReals RSURFACE{}, XLARGE{}, G{}, THETA_MIN{}, TAUTAB{}, WTAB{};
    Vec<std::string, NSLOTS> PHASETAB{};  // 20 each
    std::string SIZFN;    // 20
    std::string STRUCFN;  // 20
    Vec<int, 2 * NSLOTS> LAYERDEF{};
    double WAVLMIN = 0, WAVLMAX = 0, GR = 0, F0 = 0, CH4FAC = 0;
    double HAPKE_B0 = 0, HAPKE_B = 0, HAPKE_C = 0, HAPKE_H = 0;
    std::string AGG_FN;  // 255
    SlotReals TAUAGG{}, WAGG{};
    int RAINLAYER = 0;
    SlotReals KABS{};
    int NTES = 0, IES = 0;
    ViewReals EMISANG{};  // emission angles of the views in degrees, NO_VIEW where none

    bool operator==(const CaseVariables&) const = default;
};

// The state of a PHASETAB entry that no case has set: 20 NUL characters.
inline const std::string NOTAB(20, '\0');

// NCOEFS held to the most Fourier terms the programs keep; true when it was
// larger (the run says so on the console).
inline bool limit_fourier_terms(CaseVariables& v) {
    if (v.NCOEFS <= MAX_NCOEFS) return false;
    v.NCOEFS = MAX_NCOEFS;
    return true;
}

}  // namespace rt::layerbuild
