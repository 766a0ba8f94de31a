#include "phase/henyey_greenstein.hpp"

#include <cmath>

namespace rt::phase {

void PHASE(double FW, double GA, double ANG, double& P) {
    // A lobe without weight contributes nothing, also where its own formula
    // is 0/0 (GA = 1 in the forward direction).
    if (FW == 0) {
        P = 0;
        return;
    }
    P = FW * (1 - GA * GA) / std::pow(1 + GA * GA - 2 * GA * std::cos(ANG), 1.5);
}

}  // namespace rt::phase
