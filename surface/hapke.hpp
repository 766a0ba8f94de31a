#pragma once
// Hapke ground: Hapke's bidirectional reflectance with a double
// Henyey-Greenstein particle phase function, the shadow-hiding opposition
// surge and the closed approximation of Chandrasekhar's H-function for the
// multiple scattering. It reflects and does not transmit; its records have
// the form of an atmospheric layer's, with one term record per Fourier term.
#include "doubling/layer_doubling.hpp"
#include "phase/current_layer.hpp"
#include "phase/angular_tables.hpp"
#include "phase/fourier.hpp"
#include "database/layer_database.hpp"
#include "text/text_layout.hpp"

namespace rt::surface {

struct HapkeParameters {
    double B0 = 0;  // opposition-surge amplitude
    double B = 0;   // asymmetry of the two lobes
    double C = 0;   // weight of the backward lobe
    double H = 0;   // opposition-surge width
};

// Stops the run unless the parameters describe a physical surface: an albedo
// w from 0 to 1 and, with an opposition surge, a width that is not negative
// (a width of 0 leaves no surge at any angle of the grid).
void check_hapke_ground(double w, const HapkeParameters& p);

// The surface phase function with the opposition surge on the 271-angle grid.
void hapke_phase_function(const HapkeParameters& p, PhaseTable& PFUNC);

// HAPKE: writes the phase-function record and, through DHAPKE, layer.NCOEF
// term records. GR is Hapke's single-scattering albedo w; LG and TAUTOT (the
// ground's slot and the optical depth above it) are accepted and not used.
// layer.PFUNC receives the phase function; layer.WLAYER goes into the records.
// The doubling's storage holds the quadrature and the coefficients, and its
// workers decompose the pairs of cosines.
void HAPKE(double GR, int LG, double TAUTOT, const HapkeParameters& p, CurrentLayer& layer,
           phase::AngularTables& tables, doubling::LayerDoubling& work, db::Writer& db, text::Sink& single_out);

// DHAPKE: the Fourier terms of the reflection for every pair of cosines and
// their term records.
void DHAPKE(double w, const CurrentLayer& layer, phase::AngularTables& tables, doubling::LayerDoubling& work,
            db::Writer& db, text::Sink& single_out);

// HAPFOUR: the first NCOEF Fourier coefficients of the Hapke reflectance in
// S-function form for the cosines XMUA, XMUB; PT is always 0.
void HAPFOUR(int NCOEF, double XMUA, double XMUB, double w, const PhaseTable& PFUNC,
             const phase::AngularTables& tables, phase::FourierTerms& PR, phase::FourierTerms& PT);

}  // namespace rt::surface
