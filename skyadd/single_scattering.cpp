#include "skyadd/single_scattering.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "shared/gauss_legendre.hpp"

namespace rt::sky {

namespace {

// Degrees per radian, to ten significant digits, for every angle of the
// single-scattering sums.
constexpr double DEG = 57.29577951;

// Scattering angle in degrees from its cosine; rounding can carry the
// cosine just past +-1 for cosines near 1 or exact backscattering.
double scattering_angle(double cosine) { return DEG * std::acos(std::clamp(cosine, -1.0, 1.0)); }

// Transmission factor of single scattering inside a block of optical depth
// tau between the solar cosine mu0 and the viewing cosine mu:
// (exp(-tau/mu) - exp(-tau/mu0)) / (1/mu0 - 1/mu). Written as
// tau exp(-tau/mu_min) (1 - exp(-d)) / d with d = |tau/mu0 - tau/mu|, it
// stays accurate when mu0 lies within rounding of mu, where the difference
// form cancels, and never overflows; at d = 0 it is tau exp(-tau/mu).
double slab_transmission(double tau, double mu, double mu0) {
    const double along_view = tau / mu;
    const double along_sun = tau / mu0;
    const double d = std::fabs(along_sun - along_view);
    const double shorter = std::min(along_view, along_sun);
    const double spread = d > 0.0 ? -std::expm1(-d) / d : 1.0;
    return tau * std::exp(-shorter) * spread;
}

}  // namespace

double PINTER(const PhaseTable& ANGR, const PhaseColumns& PL, double ANGDEG, int L) {
    if (L < 1 || L > MAX_BLOCKS) throw std::logic_error("PINTER: block " + std::to_string(L) + " outside 1..31");
    return LAGRN2(ANGR.data(), &PL(1, L), NANG, ANGDEG / DEG);
}

double SSS(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR,
           const db::HapkeRecord& hapke, int I, int N) {
    const double THETA = scattering_angle(std::cos(PHI / DEG) * std::sqrt(1.0 - XMU0 * XMU0) *
                                              std::sqrt(1.0 - XMU * XMU) -
                                          XMU * XMU0);
    const double a = 1.0 / XMU0 + 1.0 / XMU;
    const double TAUI = cs.TAUC(I);
    // Lambert when the case has no Hapke parameter and its ground block is a
    // Lambert reflector's (a phase-function file alone also selects Hapke).
    const bool lambert = hapke.HAPKE_B0 == 0.0 && hapke.HAPKE_B == 0.0 && hapke.HAPKE_C == 0.0 &&
                         hapke.HAPKE_H == 0.0 && cs.LAMBERT_GROUND;
    double S = 0.0;
    for (int L = I; L <= N; ++L) {
        const double t = cs.TAUC(L);
        const double E = std::exp(-(t / XMU0 + (t - TAUI) / XMU));
        if (cs.TAUL(L) > 0.0) {
            S = S + PINTER(ANGR, cs.PL, THETA, L) * (1.0 - std::exp(-cs.TAUL(L) * a)) * cs.WL(L) / a * E;
        } else if (lambert) {
            S = S + 4.0 * cs.GR * XMU * XMU0 * E;
        } else {
            // Hapke's bidirectional reflectance with his approximate H
            // function; GR is the single-scattering albedo of the grains.
            const double gamma = 2.0 * std::sqrt(1.0 - cs.GR);
            auto Hf = [gamma](double x) { return (1.0 + 2.0 * x) / (1.0 + gamma * x); };
            S = S + cs.GR * XMU0 * XMU / (XMU0 + XMU) * (Hf(XMU) * Hf(XMU0) + PINTER(ANGR, cs.PL, THETA, N) - 1.0) * E;
        }
    }
    return S;
}

double SST(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR, int I, int /*N*/) {
    const double THETA = scattering_angle(XMU * XMU0 + std::cos(PHI / DEG) * std::sqrt(1.0 - XMU0 * XMU0) *
                                                           std::sqrt(1.0 - XMU * XMU));
    const double TAUI = cs.TAUC(I);
    double S = 0.0;
    for (int L = 1; L <= I - 1; ++L) {
        const double t = cs.TAUC(L);
        const double tau = cs.TAUL(L);
        const double E = std::exp(-(t / XMU0 + (TAUI - t - tau) / XMU));
        if (XMU != XMU0)
            S = S + PINTER(ANGR, cs.PL, THETA, L) * cs.WL(L) * slab_transmission(tau, XMU, XMU0) * E;
        else
            S = S + PINTER(ANGR, cs.PL, THETA, L) * cs.WL(L) * tau * std::exp(-tau / XMU) * E;
    }
    return S;
}

}  // namespace rt::sky
