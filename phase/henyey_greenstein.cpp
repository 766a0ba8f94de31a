#include "phase/henyey_greenstein.hpp"

#include <cmath>

namespace rt::phase {

void PHASE(double FW, double GA, double ANG, double& P) {
    P = FW * (1 - GA * GA) / std::pow(1 + GA * GA - 2 * GA * std::cos(ANG), 1.5);
}

}  // namespace rt::phase
