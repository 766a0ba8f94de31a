#pragma once
// One Henyey-Greenstein term, FW (1 - GA^2) / (1 + GA^2 - 2 GA cos ANG)^1.5,
// with ANG in radians. With FW = 1 it is the Henyey-Greenstein phase function
// of asymmetry parameter GA, whose mean over the sphere is 1 and whose mean
// cosine is GA.
namespace rt::phase {

void PHASE(double FW, double GA, double ANG, double& P);

}  // namespace rt::phase
