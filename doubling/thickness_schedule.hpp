#pragma once
// Delta-scaling of a layer by Hansen's scatter fraction and the thickness
// schedule of its doubling: the starting layer of each Fourier term, the
// threshold at which doubling stops, and how the multiple reflections
// between the two halves are summed.

namespace rt::doubling {

// Similarity scaling for a phase function whose forward peak F was cut away:
// the cut part is treated as unscattered light.
struct ScaledLayer {
    double WSC;    // w' = (1 - F) W / (1 - F W)
    double TAUP;   // tau' = (1 - F W) tau
    int NDOUB;     // trunc(log2 tau' + 10)
};
ScaledLayer delta_scale(double F, double W, double TAU);

struct StartingLayer {
    double FAC;     // weight of the second-order starting solution
    double TAU0;    // starting thickness
    double TAUEND;  // doubling stops at the first thickness at or above this
    bool EXACT;     // work to rounding: a starting layer free of cancellation, and
                    // the multiple reflections of every step summed exactly
};

// Whether a layer is doubled to the limit of rounding (EXACT for every term,
// and its phase matrices renormalised to rounding): thick layers, whose many
// doublings near the conservative limit amplify every error of the start,
// and the accurate mode.
bool to_rounding(double TAUP, bool accurate);

// Every term starts from tau' divided by a power of two and ends exactly at
// tau'. Standard starts: the azimuth mean from tau' / 2^max(NDOUB, 1)
// (optical thickness 2^-10 to 2^-9), the other terms from a layer 16 times
// thicker (they need less accuracy). Thick layers start thinner, so that
// round-off does not build up over the extra doublings: the azimuth mean of
// tau' >= 999 from 2^-25 to 2^-24, the other terms of tau' >= 16 from 2^-15
// to 2^-14; their multiple reflections, near the conservative limit too slow
// for the power series, are summed exactly. `accurate`: every term starts
// from 2^-20 to 2^-19 (a thick azimuth mean keeps its thinner start) and
// every step sums exactly. `reflection_peak`: a back-peaked phase function,
// whose strongly reflecting halves the power series sums badly (a
// conservative HG g = -0.99 layer of tau = 8 gains 6 % of the light with it):
// every step sums exactly, whatever the depth.
StartingLayer starting_layer(int MTERM, double TAUP, int NDOUB, bool accurate, bool reflection_peak = false);

}  // namespace rt::doubling
