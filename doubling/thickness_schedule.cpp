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

StartingLayer starting_layer(int MTERM, double TAUP, int NDOUB, double ONEMFW) {
    if (MTERM == 1) {
        if (TAUP < 999.0) return {1.0, std::ldexp(TAUP, std::min(-NDOUB, -1)), TAUP / 1.4};
        return {1.0, ONEMFW * 2.9802322387695312e-08, ONEMFW / 1.4 * 32768.0};
    }
    if (TAUP < 16.0) return {0.5, std::ldexp(TAUP, std::min(4 - NDOUB, -1)), TAUP / 1.4};
    return {0.5, ONEMFW * 3.0517578125e-05, ONEMFW / 1.4 * 16.0};
}

}  // namespace rt::doubling
