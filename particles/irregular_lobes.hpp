#pragma once
// Angular components of the large irregular particles on the 271-angle
// grid (Pollack & Cuzzi 1980): Fraunhofer diffraction by the projected
// area, Fresnel reflection at the outer surface, and an empirical lobe for
// the light transmitted through the particle. Each is returned before
// normalisation.
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// The grid in degrees, THETA(i) = 0.1 min(i - 1, 100) + max(i - 101, 0),
// with the sines and cosines of its angles.
struct IrregularAngles {
    PhaseTable THETA{}, SINT{}, COST{};
};
void fill_irregular_angles(IrregularAngles& g);

// Fresnel reflectance of unpolarised light, (|r_p|^2 + |r_s|^2) / 2, at the
// incidence angle (pi - theta) / 2 that reflects into the scattering angle
// theta, with M2 = AMU1^2 + AMU2^2 in place of the squared index:
//   s = sin(theta/2), q = sqrt(M2 - 1 + s^2),
//   IR = ((M2 s - q)/(M2 s + q))^2 / 2 + ((s - q)/(s + q))^2 / 2.
// Beyond the critical angle of an index below 1 (M2 - 1 + s^2 < 0) the
// reflection is total, IR = 1.
void fresnel_reflection(double AMU1, double AMU2, const IrregularAngles& g, PhaseTable& IR);

// IT = exp(1 + c1 theta + c2 theta^2), theta in radians, with
// c1 = -(2/pi) ln G and c2 = -c1 / (2 THETA_MIN), so that the exponent has
// its extremum at THETA_MIN (degrees) and IT(0) / IT(THETA_MIN) =
// G^(THETA_MIN / 180 deg). G = 1 gives an isotropic lobe. Requires G > 0 and
// THETA_MIN != 0.
void transmission_lobe(double G, double THETA_MIN, const IrregularAngles& g, PhaseTable& IT);

// Fraunhofer diffraction of a sphere of size parameter x:
// D = (2 J1(z)/z)^2 x^2 / (4 pi) (1 + cos^2 theta) / 2 with z = x sin(theta),
// for theta up to 90 deg (entries 1 .. 181), and the 90-degree value held to
// 180 deg (the pattern is negligible there). J1 comes from BESSEL, whose
// failure lines go to the console.
void diffraction_pattern(double x, const IrregularAngles& g, PhaseTable& D, text::Sink& console);

}  // namespace rt::particles
