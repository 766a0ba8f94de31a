/*
 * Words the range stop through one builder, once without a prefix for the base class and again on
 * demand with the caller's location in front.
 */
#include "particles/aggregate_model_stop.hpp"


#include "particles/stop_messages.hpp"

namespace rt::particles {

namespace {

std::string range_text(const std::string& where, const std::string& reason, int NMON, double XMON, double AMU1,
                       double AMU2) {
    return where + " the fractal-aggregate model leaves its range (" + reason + ") for x = " + number(XMON) +
           ", NMON = " + std::to_string(NMON) + ", m = " + number(AMU1) + " - " + number(AMU2) +
           "i; the run stops.";
}

}  // namespace

// The base is initialised first and only reads reason, so moving the string into reason_
// afterwards cannot empty the text already built.
AggregateModelStop::AggregateModelStop(std::string reason, int NMON, double XMON, double AMU1, double AMU2)
    : Stop(range_text("", reason, NMON, XMON, AMU1, AMU2), 1),
      reason_(std::move(reason)), NMON_(NMON), XMON_(XMON), AMU1_(AMU1), AMU2_(AMU2) {}

std::string AggregateModelStop::message(const std::string& where) const {
    return range_text(where, reason_, NMON_, XMON_, AMU1_, AMU2_);
}

}  // namespace rt::particles
