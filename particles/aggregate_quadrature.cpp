/*
 * Tabulates the sines of the angle grid once per object, so that an integral over the sphere
 * reduces to the weighted sums of SIMP.
 */
#include "particles/aggregate_quadrature.hpp"

#include <cmath>

#include "particles/mie_angles.hpp"

namespace rt::particles {

AggregateAngles::AggregateAngles() {
    build_mie_angles(THETA);
    for (int i = 1; i <= NANG; ++i) {
        SIN_AGG2(i) = std::sin(THETA(i) * 0.017453292519943278);
        RAD_MAKE(i) = THETA(i) / 57.2957795130823;
        SIN_MAKE(i) = std::sin(RAD_MAKE(i));
        const double half = std::sin(RAD_MAKE(i) / 2.0);
        SIN2_HALF(i) = half * half;
        const double back = std::sin((3.14159265358979 - RAD_MAKE(i)) / 2.0);
        SIN2_HALF_BACK(i) = back * back;
    }
}

double SIMP(const PhaseTable& F, const PhaseTable& SINT) {
    auto f = [&](int i) { return F(i) * SINT(i); };
    auto w = [](int i) { return i % 2 == 0 ? 4.0 : 2.0; };
    double fine = 0.0;  // 0 .. 10 deg
    for (int i = 2; i <= 100; ++i) fine += w(i) * f(i);
    fine += f(101);
    // Entry 101 (10 deg) ends the fine block and opens the coarse one, so it enters both with
    // weight 1; being odd, it lets entry 102 resume with weight 4.
    double coarse = f(101);  // 10 .. 180 deg
    for (int i = 102; i <= 270; ++i) coarse += w(i) * f(i);
    return (0.1 * 0.017453292519943278 / 3.0) * fine + (0.017453292519943278 / 3.0) * coarse;
}

}  // namespace rt::particles
