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

StartingLayer starting_layer(int MTERM, double TAUP, int NDOUB, bool accurate) {
    const double TAUEND = TAUP / 1.4;
    const double FAC = MTERM == 1 ? 1.0 : 0.5;
    // TAU0 = tau' 2^-n takes n doublings to reach tau'.
    const auto start = [&](int n, bool exact) { return StartingLayer{FAC, std::ldexp(TAUP, -n), TAUEND, exact}; };
    if (MTERM == 1 && TAUP >= 999.0) return start(NDOUB + 15, true);
    if (accurate) return start(std::max(NDOUB + 10, 1), true);
    if (MTERM == 1) return start(std::max(NDOUB, 1), TAUP >= 16.0);
    if (TAUP < 16.0) return start(std::max(NDOUB - 4, 1), false);
    return start(NDOUB + 5, true);
}

}  // namespace rt::doubling
