#pragma once
// PHAZE: the composite phase function of a layer, the scattering-weighted
// mean of its components on the 271-angle grid: Rayleigh 0.75 (1 + cos^2),
// a double Henyey-Greenstein haze, the particles' own phase function, a
// tabulated phase function read from a file, and the fractal aggregates.
// The composition and the result are reported in SINGLE.OUT.
#include <string>

#include "phase/current_layer.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::phase {

// Scattering angle of grid entry i (1..271) in degrees: 0.0, 0.1, ..., 10.0,
// then 11, 12, ..., 180.
double grid_angle(int i);

// The scatterers of one layer as the layer assembly forms them.
struct Components {
    double TRAY = 0;   // Rayleigh optical depth
    double TPART = 0;  // particle optical depth (albedo: WPART of the current layer)
    double TAGG = 0, WAGGL = 0;  // aggregates
    PhaseTable PAGG{};           // aggregate phase function
    double THG = 0, WHG = 0;     // Henyey-Greenstein haze
    double TTAB = 0, WTB = 0;    // tabulated component
    std::string PHTAB = std::string(20, ' ');  // its file
};

// Size distribution and refractive index of the layer's particles, reported
// beside the particle weight.
struct ParticleParameters {
    double A = 0, B = 0, AMU1 = 0, AMU2 = 0;
};

inline constexpr int MAXTAB = 361;

// A tabulated phase function: angles XTAB (degrees, ascending) and values YTAB.
struct PhaseFunctionTable {
    Vec<double, MAXTAB> XTAB{}, YTAB{};
    int NTAB = 0;
};

// Reads the file PHTAB: one angle-value pair per line in free form, up to
// 361 pairs (a file reaching 180 degrees at the 361st may go on; the rest is
// not read). The documented stops when the file is missing, cannot be
// opened or is too long; an InputError when it cannot be interpolated
// (fewer than four pairs, angles not ascending) or holds a malformed number.
void read_phase_function_table(const std::string& PHTAB, PhaseFunctionTable& table, text::Sink& console);

// L: layer slot. Reads WPART, FGL, F1L, G1L, G2L of `layer` and, when the
// particle weight is positive, the particles' phase function in PFUNC;
// leaves the composite in PFUNC.
void PHAZE(int L, const Components& c, const ParticleParameters& particles, CurrentLayer& layer,
           text::Sink& single_out, text::Sink& console);

}  // namespace rt::phase
