#pragma once
// The stop of the fractal-aggregate model outside its range of validity.
#include <string>

#include "base/stop.hpp"

namespace rt::particles {

// The model leaves its range (a denominator through zero, an angle of
// maximum polarisation beyond 180 deg, a phase function below zero) or its
// arguments lie outside it. The text names x, NMON and the refractive index;
// AGG2 puts the layer and the structure line in front (status 1).
class AggregateModelStop : public Stop {
public:
    AggregateModelStop(std::string reason, int NMON, double XMON, double AMU1, double AMU2);
    // The full message with `where` (for example " Layer 3, structure line 12:") in front.
    std::string message(const std::string& where) const;
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    int NMON_;
    double XMON_, AMU1_, AMU2_;
};

}  // namespace rt::particles
