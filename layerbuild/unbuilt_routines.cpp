/*
 * Ends the run with a stop message wherever a case needs optics or a ground that cannot be
 * computed, throwing before any output argument is written.
 */
#include "layerbuild/unbuilt_routines.hpp"

#include <string>

#include "shared/stop.hpp"

namespace rt::layerbuild::unbuilt {

namespace {
// The text passed in must end with its verb, as in "optics are", because " not yet available:
// layer 3" follows it directly.
[[noreturn]] void not_available(const std::string& what, int L) {
    throw stop_message(" " + what + " not yet available: layer " + std::to_string(L) +
                       " of this case needs them, so the run stops.");
}
}  // namespace

void IRRSCAT(int L, int, CurrentLayer&) { not_available("The particle optics (Mie and irregular particles) are", L); }

void SIZTOT(double&) {
    throw stop_message(" The size-distribution file (SIZFN) is not yet available, so the run stops.");
}

void AGG2(int L, double, double, double, std::string_view, double&, double&, PhaseTable&) {
    not_available("The fractal-aggregate optics are", L);
}

void HAPKE(double, int, double, double, double, double, double) {
    throw stop_message(" The Hapke ground is not yet available, so the run stops.");
}

}  // namespace rt::layerbuild::unbuilt
