#include "doubling/thickness_schedule.hpp"

#include <algorithm>
#include <cmath>

namespace rt::doubling {

ScaledLayer delta_scale(double F, double W, double TAU) {
    ScaledLayer s;
    s.WSC = (1.0 - F) * W / (1.0 - F * W);
    s.TAUP = (1.0 - F * W) * TAU;
    double n = std::log10(s.TAUP) / 0.3010299956639812 + 10.0;
    // A vanishing scaled depth (everything scattered was cut away from a
    // conservative layer) gives log10(0) = -inf; keep the count an integer.
    if (!(n > -1000.0)) n = -1000.0;
    if (n > 1000.0) n = 1000.0;
    s.NDOUB = static_cast<int>(n);
    return s;
}

bool to_rounding(double TAUP, bool accurate) { return accurate || TAUP >= 16.0; }

StartingLayer starting_layer(int MTERM, double TAUP, int NDOUB, bool accurate, bool reflection_peak) {
    const double TAUEND = TAUP / 1.4;
    const double FAC = MTERM == 1 ? 1.0 : 0.5;
    const bool EXACT = to_rounding(TAUP, accurate) || reflection_peak;
    // TAU0 = tau' 2^-n takes n doublings to reach tau'.
    const auto start = [&](int n) { return StartingLayer{FAC, std::ldexp(TAUP, -n), TAUEND, EXACT}; };
    if (MTERM == 1 && TAUP >= 999.0) return start(NDOUB + 15);
    if (accurate) return start(std::max(NDOUB + 10, 1));
    if (MTERM == 1) return start(std::max(NDOUB, 1));
    if (TAUP < 16.0) return start(std::max(NDOUB - 4, 1));
    return start(NDOUB + 5);
}

}  // namespace rt::doubling
