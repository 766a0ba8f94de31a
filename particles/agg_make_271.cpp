#include "particles/agg_make_271.hpp"
#include "base/message_text.hpp"

#include <cmath>
#include <complex>
#include <cstdio>

namespace rt::particles {

namespace {

constexpr double TWO_THIRDS = 0.6666666666666666;

[[noreturn]] void out_of_range(const std::string& reason, const AggregateGrowth& g) {
    throw AggregateModelStop(reason, g.NM, g.x, g.n, g.k);
}

void check_arguments(int NMON, double XMON, double AMU1, double AMU2) {
    if (NMON < 1) throw AggregateModelStop("an aggregate needs at least one monomer", NMON, XMON, AMU1, AMU2);
    if (!(XMON > 0)) throw AggregateModelStop("the monomer size parameter is not positive", NMON, XMON, AMU1, AMU2);
    if (!(AMU1 > 0))
        throw AggregateModelStop("the real part of the refractive index is not positive", NMON, XMON, AMU1, AMU2);
}

// The aggregate's linear polarisation, -PM POL, rises with size and monomer
// count. The phase function gets an isotropic part C0, fitted from that
// polarisation at I0, the angle of its maximum, and the depolarisation fit
// D; the grown part is scaled by F0 = PM(1) / (C0 + PM(1)). Returns C0.
double polarisation_correction(const AggregateGrowth& g, PhaseTable& P, PhaseTable& PPOL, PhaseTable& PS11,
                               PhaseTable& PS33, const AggMake271Work& w) {
    const double x = g.x, n = g.n, k = g.k;
    const double gain = 1.0 + 0.02 * (x * x) * std::sqrt(static_cast<double>(g.NM));
    for (int i = 1; i <= NANG; ++i) PPOL(i) = -w.PM(i) * w.POL(i) * gain;

    const std::complex<double> m2(n * n - k * k, -(2.0 * n * k));
    const double L = std::abs((m2 - 1.0) / (m2 + 2.0));  // Lorentz-Lorenz factor

    // 90 deg (index 181) for small monomers, moving backward with size and
    // index; beyond 180 deg the fit has no angle to take.
    const double shift = 0.559 * std::pow(x, 3.37) * std::pow(n, 3.23) + 0.5;
    if (!(shift < 91.0))
        out_of_range("the angle of maximum polarisation lies beyond 180 deg: I0 = " +
                         number(std::trunc(shift) + 181.0) + " exceeds 271",
                     g);
    const int I0 = static_cast<int>(shift) + 181;

    const double B = (0.815 - 0.9 * k) * std::pow(x * L, 2.394 - 0.866 * k);
    const double D = 1.0 - std::pow(static_cast<double>(g.NM), 0.25 - 0.218 * k) * B;
    if (!(D > 0)) out_of_range("D = 1 - NMON^(0.25 - 0.218 k) B = " + number(D) + " is not positive", g);
    const double C0 = -(PPOL(I0) / D + w.PM(I0));
    if (!(C0 + w.PM(1) > 0))
        out_of_range("C0 + PM(1) = " + number(C0 + w.PM(1)) + " is not positive, C0 = " + number(C0), g);
    const double F0 = w.PM(1) / (C0 + w.PM(1));
    for (int i = 1; i <= NANG; ++i) {
        P(i) = C0 + F0 * w.PM(i);
        PPOL(i) = F0 * PPOL(i);
        PS11(i) = F0 * w.PM(i);
        PS33(i) = F0 * w.PM(i) * w.P33(i);
    }
    return C0;
}

// Coherent backscattering: two Gaussian peaks at 180 deg of height
// C0 e^0.194309, with widths set by the cluster of the last doubling,
// N' = 2^(ND-1) monomers. A single monomer (ND = 0) takes N' = 0.5, the value
// of the same expression; nothing is carried over from an earlier aggregate.
void backscattering(const AggregateGrowth& g, double C0, PhaseTable& P, PhaseTable& PPOL, PhaseTable& PS11,
                    PhaseTable& PS33, const AggMake271Work& w) {
    const double Nprime = std::ldexp(1.0, g.ND - 1);
    const double K1 = 2.60209 * (g.x * g.x) * Nprime;
    const double K2 = 3.4209 * (g.x * g.x) * Nprime;
    for (int i = 1; i <= NANG; ++i) {
        const double q = w.angles.SIN2_HALF_BACK(i);
        const double E1 = C0 * std::exp(0.194309 - K1 * q);
        const double E2 = C0 * std::exp(0.194309 - K2 * q);
        P(i) = P(i) + (E1 + E2) / 2.0;
        PPOL(i) = PPOL(i) + (E1 - E2) / 2.0;
        PS11(i) = PS11(i) + (E1 + E2) / 2.0;
        PS33(i) = PS33(i) - (E1 + E2) / 2.0;
    }
}

// Unit mean over the sphere; the integral per the equal-volume sphere's
// cross-section is the scattering efficiency.
double normalise(const AggregateGrowth& g, PhaseTable& P, PhaseTable& PPOL, PhaseTable& PS11, PhaseTable& PS33,
                 const AggMake271Work& w) {
    const double S = 0.5 * SIMP(P, w.angles.SIN_MAKE);
    const double QSAGG = S / std::pow(static_cast<double>(g.NM), TWO_THIRDS);
    if (!(QSAGG > 0)) out_of_range("the scattering efficiency QSAGG = " + number(QSAGG) + " is not positive", g);
    for (int i = 1; i <= NANG; ++i) {
        P(i) = P(i) / S;
        PPOL(i) = PPOL(i) / S;
        PS11(i) = PS11(i) / S;
        PS33(i) = PS33(i) / S;
    }
    for (int i = 1; i <= NANG; ++i)
        if (!(P(i) >= 0))
            out_of_range("the phase function is negative at " + number(w.angles.THETA(i)) + " deg, P = " + number(P(i)),
                         g);
    return QSAGG;
}

}  // namespace

void AGG_MAKE_271(int NMON, double XMON, double AMU1, double AMU2, double& QSAGG, double& QAAGG, PhaseTable& P,
                  PhaseTable& PPOL, PhaseTable& PS11, PhaseTable& PS33, AggMake271Work& work, text::Sink& console) {
    check_arguments(NMON, XMON, AMU1, AMU2);
    const AggregateGrowth g = grow_aggregate(NMON, XMON, AMU1, AMU2, work, console);
    const double C0 = polarisation_correction(g, P, PPOL, PS11, PS33, work);
    backscattering(g, C0, P, PPOL, PS11, PS33, work);
    QSAGG = normalise(g, P, PPOL, PS11, PS33, work);
    QAAGG = g.QAAGG;
}

}  // namespace rt::particles
