#include "particles/aggregate_growth.hpp"

#include <algorithm>
#include <cmath>

namespace rt::particles {

namespace {

constexpr double TWO_THIRDS = 0.6666666666666666;
constexpr double LN2 = 0.6931471805599453;

// One doubling, from N to 2N monomers. Two clusters add coherently in the
// forward direction, which multiplies the forward intensity by about 4 (the
// amplitude factor A, with its fitted damping by the current efficiencies
// Qs, Qa); away from the forward direction the pair's structure factor falls
// from 1 to 0.924/1.924 over an angular width set by the cluster size
// (C5 N = 3.24 x^2 N).
void doubling_step(double N, const AggregateGrowth& g, AggMake271Work& w) {
    const double Qs = g.QSAGG, Qa = g.QAAGG;
    const double C1 = 1.0 / 4.04838;
    const double C5 = 3.24 * (g.x * g.x);
    const double A = std::exp(-0.0800129 * std::pow(N, -0.285253) * Qs) *
                     (4.0 + C1 * std::pow(Qs, 0.108319) / std::pow(N, 0.387395)) *
                     std::exp(-0.104001 * std::pow(N, -0.352964) * Qa);
    for (int i = 1; i <= NANG; ++i)
        w.PM(i) = w.PM(i) * (std::exp(-C5 * N * w.angles.SIN2_HALF(i)) + 0.924) / 1.924 * A;
}

// From the last two stages (N and 2N monomers) to NM, linearly in log2 of the
// monomer number: PM_NM = PM_2N (PM_2N / PM_N)^(log2(NM / 2N)).
void extrapolate(double N, const AggregateGrowth& g, AggMake271Work& w) {
    const double span = std::log(2.0 * N / g.NM);
    for (int i = 1; i <= NANG; ++i)
        w.PM(i) = std::exp(std::log(w.PM(i)) - std::log(w.PM(i) / w.PSAVE(i)) * span / LN2);
}

// Absorption efficiency of Nc monomers per the equal-volume sphere's
// cross-section: Nc times the monomer's, with the fitted shielding of the
// inner monomers (the two exponentials) and an enhancement F that grows with
// the index and with the cluster (its first term saturates at 12 monomers).
double absorption_efficiency(double Nc, const AggregateGrowth& g) {
    const double C2 = 0.18 * std::pow(g.QS1, 0.31);
    const double C3 = std::pow(std::max(g.n, 1.0) - 1.0, 1.6);
    const double C4 = std::pow(g.x, 0.15);
    const double c = std::min(std::log(Nc) / 2.4849066497880004, 1.0);  // ln 12
    const double F =
        1.0 + 0.25 * c * C3 * C4 + C2 * std::pow(Nc, 0.21) * std::exp(-3.36626 * g.QS1 * std::pow(Nc, 0.0674784));
    return std::exp(-0.0152261 * g.QS1 * std::pow(Nc, 0.388571)) * F *
           std::exp(-0.114624 * g.QA1 * std::pow(Nc, 0.388571)) * g.QA1 * Nc / std::pow(Nc, TWO_THIRDS);
}

}  // namespace

AggregateGrowth grow_aggregate(int NMON, double XMON, double AMU1, double AMU2, AggMake271Work& w,
                               text::Sink& console) {
    AggregateGrowth g;
    g.NM = NMON;
    g.x = XMON;
    g.n = AMU1;
    g.k = AMU2;
    double QEXT = 0, ALBEDO = 0;
    MIEHISS_271(XMON, AMU1, AMU2, w.PM, QEXT, g.QS1, g.QA1, ALBEDO, w.POL, w.P33, w.P34, w.mie, console);
    for (int i = 1; i <= NANG; ++i) w.PM(i) = g.QS1 * w.PM(i);
    g.QSAGG = g.QS1;
    g.QAAGG = g.QA1;

    // The factor 1.00001 keeps an exact power of two from rounding down.
    g.ND = static_cast<int>(std::log(1.00001 * NMON) / LN2);
    g.NONPOW = std::ldexp(1.0, g.ND) != NMON;

    // With NM = 1 there is no doubling and the monomer's efficiencies stand.
    for (int s = 1; s <= g.ND; ++s) {
        const double N = std::ldexp(1.0, s - 1);
        const bool extrapolated = s == g.ND && g.NONPOW;
        if (extrapolated) w.PSAVE = w.PM;
        doubling_step(N, g, w);
        g.QSAGG = 0.5 * SIMP(w.PM, w.angles.SIN_MAKE) / std::pow(2.0 * N, TWO_THIRDS);
        double Nc = 2.0 * N;
        if (extrapolated) {
            extrapolate(N, g, w);
            g.QSAGG = 0.5 * SIMP(w.PM, w.angles.SIN_MAKE) / std::pow(static_cast<double>(NMON), TWO_THIRDS);
            Nc = NMON;
        }
        g.QAAGG = absorption_efficiency(Nc, g);
    }
    return g;
}

}  // namespace rt::particles
