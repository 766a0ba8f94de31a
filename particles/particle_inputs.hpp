#pragma once
// What the particle optics of one layer read from the case: the layer's
// population parameters and the case-wide settings of the size integration.
// The layer assembly fills it from the case variables for layer L.
#include <string>

namespace rt::particles {

struct ParticleInputs {
    int L = 0;             // layer slot, 1 .. 32 from the top
    double A = 0;          // first size-distribution parameter, um (effective radius); 0: size-distribution file
    double B = 0;          // second size-distribution parameter (effective variance)
    double AMU1 = 0;       // real part of the refractive index
    double AMU2 = 0;       // imaginary part, m = AMU1 - i AMU2 (absorbing for AMU2 > 0)
    double RSURFACE = 0;   // 0: spheres; otherwise irregular particles with this surface factor
    double XLARGE = 0;     // irregular particles: size parameter above which the particles count as large
    double G = 0;          // irregular particles: transmission-lobe parameter
    double THETA_MIN = 1.0E30;  // irregular particles: angle of the extremum of the lobe exponent, degrees
    double WAVL = 0;       // wavelength of the case, um
    int NMIEPTS = 0;       // radius points of the size integration
    std::string SIZFN;     // size-distribution file of the case (blank: none)
    bool depth_from_cross_section = true;  // false when the case gives the optical depth (TAUMIE)
    int LAYER1 = 0;        // first and last layer of the size-distribution file
    int LAYER2 = 0;        //   that this layer spans (A = 0)
};

}  // namespace rt::particles
