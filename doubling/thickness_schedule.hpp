#pragma once
// Delta-scaling of a layer by Hansen's scatter fraction and the thickness
// schedule of its doubling: the starting layer of each Fourier term and the
// threshold at which doubling stops.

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
};
// The azimuth mean starts from tau' / 2^max(NDOUB, 1), the other terms from a
// layer 16 times thicker (they need less accuracy); both end exactly at tau'.
// Very thick layers (tau' >= 999, resp. >= 16 for the other terms) are
// doubled to the scaled depths of 32768 and 16 instead. ONEMFW = 1 - F W.
StartingLayer starting_layer(int MTERM, double TAUP, int NDOUB, double ONEMFW);

}  // namespace rt::doubling
