/*
 * Screens the scatter fraction F of a layer by range and by the shape of its phase function. An F
 * in the accepted range passes, with a console line when it is above the tolerance; the rest ends
 * in a stop message.
 */
#include "phase/phasd_check.hpp"

#include "base/message_text.hpp"
#include "base/stop.hpp"

namespace rt::phase {

// Equal end values, as in an isotropic function, count as not back-peaked.
bool back_peaked(const PhaseTable& P) { return P(NANG) > P(1); }

// A small negative F of a function that is not back-peaked comes through unchanged, so the result
// can lie below 0.
double forward_peak(double F, const PhaseTable& P) { return back_peaked(P) ? 0.0 : F; }

void check_scatter_fraction(double F, const PhaseTable& P, int L, const std::string& table_file,
                            text::Sink& console) {
    const double NORM = 1.0 - F;
    // Stated as the range to accept because a NaN fails both comparisons and so drops to the stop
    // below.
    if (F >= -F_TOLERANCE && F < 1.0) {
        if (F > F_TOLERANCE && back_peaked(P))
            text::write(console,
                        "(' Layer ', I2, ': the angle grid does not resolve the backward peak of the phase ', "
                        "'function ((1/2) integral of P dcos(theta) = ', F6.4, '): taken as quadrature error, ', "
                        "'not as a forward peak.')",
                        {L, NORM});
        else if (F > F_TOLERANCE)
            text::write(console,
                        "(' Layer ', I2, ': ', F5.1, ' % of the scattering is taken as a forward peak that ', "
                        "'the phase function does not resolve (F = ', F6.4, ').')",
                        {L, 100.0 * F, F});
        return;
    }
    const std::string source = table_file.empty() ? std::string("its phase function")
                                                  : "its phase function with the table of file " + trimmed(table_file);
    // F = 1.0 takes the first text and F = -0.5 the second; only a NaN is left for the third.
    const char* what = F >= 1.0       ? "nothing to scatter"
                       : F < -F_TOLERANCE ? "more scattering than there is"
                                          : "values that are not numbers";
    throw stop_message(" Layer " + std::to_string(L) + ": " + source + " has (1/2) integral of P dcos(theta) = " +
                       number(NORM, 5) + ", " + what +
                       ".\n A phase-function table must have mean 1 over the sphere ((1/2) integral of P dcos(theta)"
                       " = 1), with at most a forward peak left out. Run aborted.");
}

}  // namespace rt::phase
