/*
 * Tabulates on one shared angle grid the angular patterns of a large irregular particle, leaving
 * them unnormalised. fill_irregular_angles must run first, because the other functions read its
 * angles, sines or cosines. Reflection depends on the index and transmission on the lobe
 * parameters, while diffraction also needs a size parameter.
 */
#include "particles/irregular_lobes.hpp"

#include <algorithm>
#include <cmath>

#include "particles/bessel.hpp"

namespace rt::particles {

void fill_irregular_angles(IrregularAngles& g) {
    for (int i = 1; i <= NANG; ++i) {
        // Entry 101 gives 0.1 * 100 + 0 = 10 degrees, entry 102 gives 10 + 1 = 11.
        g.THETA(i) = 0.1 * std::min(i - 1, 100) + std::max(i - 101, 0);
        const double theta = g.THETA(i) * 0.017453292519943278;
        g.SINT(i) = std::sin(theta);
        g.COST(i) = std::cos(theta);
    }
}

void fresnel_reflection(double AMU1, double AMU2, const IrregularAngles& g, PhaseTable& IR) {
    const double M2 = AMU1 * AMU1 + AMU2 * AMU2;
    for (int i = 1; i <= NANG; ++i) {
        const double s = std::sin(g.THETA(i) * 0.017453292519943278 / 2.0);
        const double q2 = M2 - 1.0 + s * s;
        if (q2 < 0.0) {
            IR(i) = 1.0;  // total reflection
            continue;
        }
        const double q = std::sqrt(q2);
        const double rp = (M2 * s - q) / (M2 * s + q);
        const double rs = (s - q) / (s + q);
        IR(i) = 0.5 * rp * rp + 0.5 * rs * rs;
    }
}

void transmission_lobe(double G, double THETA_MIN, const IrregularAngles& g, PhaseTable& IT) {
    const double c1 = -0.636619772367582 * std::log(G);
    const double c2 = -c1 / (2.0 * THETA_MIN * 0.017453292519943278);
    for (int i = 1; i <= NANG; ++i) {
        const double theta = g.THETA(i) * 0.017453292519943278;
        IT(i) = std::exp(1.0 + c1 * theta + c2 * theta * theta);
    }
}

void diffraction_pattern(double x, const IrregularAngles& g, PhaseTable& D, text::Sink& console) {
    for (int i = 1; i <= 181; ++i) {
        double J = 0.5;  // J1(z)/z -> 1/2 in the forward direction
        // At entry 1 sin(theta) is 0, so z would be 0 and the division by it undefined.
        if (i > 1) {
            const double z = x * g.SINT(i);
            double BJ = 0.0;
            int IER = 0;
            BESSEL(z, 1, BJ, IER, console);  // a failure has written its line; BJ is used as returned
            J = BJ / z;
        }
        D(i) = (2.0 * J) * (2.0 * J) * (x * x) / 12.56637061435916 * 0.5 * (1.0 + g.COST(i) * g.COST(i));
    }
    // Beyond 90 degrees sin(theta) falls again, so the formula would mirror the forward peak at
    // 180 degrees.
    for (int i = 182; i <= NANG; ++i) D(i) = D(181);
}

}  // namespace rt::particles
