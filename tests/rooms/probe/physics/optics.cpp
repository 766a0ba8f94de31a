/*
 * Multiplies without range checks, so one negative factor gives a negative result.
 */
#include "physics/optics.hpp"
double optical_depth(double kext, double dz) { return kext * dz; }
