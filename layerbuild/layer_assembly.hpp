#pragma once
// The layer assembly: for one layer slot, the six component optical depths
// (Rayleigh, particles, aggregates, Henyey-Greenstein haze, tabulated
// component, gas absorption), the albedo of every scattering component, and
// from them the layer's total optical depth TAUL, albedo WL and Rayleigh
// share FG. Gas absorption and particle absorption lower WL; Rayleigh
// scattering counts with albedo 1.
#include "layerbuild/layer_run.hpp"
#include "phase/phaze.hpp"

namespace rt::layerbuild {

struct LayerOptics {
    phase::Components c;  // the scatterers, as PHAZE takes them
    double TABS = 0;      // gas absorption optical depth
    double TTOT = 0;      // total optical depth
    double TSCA = 0;      // scattering optical depth
};

// The particle optics run for slot L: a particle column NMIE, a particle
// optical depth TAUMIE, or a range of the size-distribution file SIZFN.
bool has_particles(const CaseVariables& v, int L);
// ... and read SIZFN: for the distribution (A = 0) or for the particle count.
bool reads_size_file(const CaseVariables& v, int L);

// Component depths and albedos of slot L into `o`; the current-layer values
// WPART, KEXT, G1L, G2L, F1L into run.layer; DP(L) and GASCOL into the run.
void assemble_layer(LayerRun& run, int L, LayerOptics& o);

// TRAY + THG + TPART + TABS + TTAB + TAGG, in this order.
double total_depth(const LayerOptics& o);

// An atmospheric layer's components must be physical: no negative optical
// depth (from a negative gas column, mixing ratio or absorption coefficient,
// or particle optics gone wrong) and albedos between 0 and 1. The run stops
// and names the layer.
void check_layer_optics(int L, const LayerOptics& o, double WPART);

// TTOT and TSCA, and when TTOT is not 0 the table entries FG(L), TAUL(L),
// WL(L). A layer that does not scatter has a Rayleigh share of 0.
void form_totals(LayerRun& run, int L, LayerOptics& o);

}  // namespace rt::layerbuild
