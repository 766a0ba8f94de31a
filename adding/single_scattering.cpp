#include "adding/single_scattering.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "numerics/gauss_legendre.hpp"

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
    RT_CHECK_GE(L, 1, "PINTER: the block");
    RT_CHECK_LE(L, MAX_BLOCKS, "PINTER: the block");
    return phase_stencil(ANGR, ANGDEG).apply(&PL(1, L));
}

LagrangeStencil phase_stencil(const PhaseTable& ANGR, double ANGDEG) {
    return lagrange_stencil2(ANGR.data(), NANG, ANGDEG / DEG);
}

double upward_angle(double XMU, double XMU0, double PHI) {
    return scattering_angle(std::cos(PHI / DEG) * std::sqrt(1.0 - XMU0 * XMU0) * std::sqrt(1.0 - XMU * XMU) -
                            XMU * XMU0);
}

double downward_angle(double XMU, double XMU0, double PHI) {
    return scattering_angle(XMU * XMU0 + std::cos(PHI / DEG) * std::sqrt(1.0 - XMU0 * XMU0) *
                                             std::sqrt(1.0 - XMU * XMU));
}

UpwardFactors upward_factors(double XMU, double XMU0, const CaseData& cs, const db::HapkeRecord& hapke, int I,
                             int N) {
    UpwardFactors f;
    f.I = I;
    f.N = N;
    f.a = 1.0 / XMU0 + 1.0 / XMU;
    const double TAUI = cs.TAUC(I);
    // Lambert when the case has no Hapke parameter and its ground block is a
    // Lambert reflector's (a phase-function file alone also selects Hapke).
    f.lambert = hapke.HAPKE_B0 == 0.0 && hapke.HAPKE_B == 0.0 && hapke.HAPKE_C == 0.0 && hapke.HAPKE_H == 0.0 &&
                cs.LAMBERT_GROUND;
    for (int L = I; L <= N; ++L) {
        const double t = cs.TAUC(L);
        f.E(L) = std::exp(-(t / XMU0 + (t - TAUI) / XMU));
        if (cs.TAUL(L) > 0.0) f.ESCAPE(L) = 1.0 - std::exp(-cs.TAUL(L) * f.a);
    }
    f.LAMBERT = 4.0 * cs.GR * XMU * XMU0;
    // Hapke's bidirectional reflectance with his approximate H function; GR
    // is the single-scattering albedo of the grains.
    const double gamma = 2.0 * std::sqrt(1.0 - cs.GR);
    auto Hf = [gamma](double x) { return (1.0 + 2.0 * x) / (1.0 + gamma * x); };
    f.HAPKE = cs.GR * XMU0 * XMU / (XMU0 + XMU);
    f.HH = Hf(XMU) * Hf(XMU0);
    return f;
}

double upward_sum(const UpwardFactors& f, const CaseData& cs, const LagrangeStencil& at) {
    double S = 0.0;
    for (int L = f.I; L <= f.N; ++L) {
        if (cs.TAUL(L) > 0.0)
            S = S + at.apply(&cs.PL(1, L)) * f.ESCAPE(L) * ss_albedo(cs, L) / f.a * f.E(L);
        else if (f.lambert)
            S = S + f.LAMBERT * f.E(L);
        else  // the ground's phase function is read from the last block
            S = S + f.HAPKE * (f.HH + at.apply(&cs.PL(1, f.N)) - 1.0) * f.E(L);
    }
    return S;
}

DownwardFactors downward_factors(double XMU, double XMU0, const CaseData& cs, int I) {
    DownwardFactors f;
    f.I = I;
    f.limit = XMU == XMU0;
    const double TAUI = cs.TAUC(I);
    for (int L = 1; L <= I - 1; ++L) {
        const double t = cs.TAUC(L);
        const double tau = cs.TAUL(L);
        f.E(L) = std::exp(-(t / XMU0 + (TAUI - t - tau) / XMU));
        if (!f.limit) {
            f.F1(L) = slab_transmission(tau, XMU, XMU0);
        } else {
            f.F1(L) = tau;
            f.F2(L) = std::exp(-tau / XMU);
        }
    }
    return f;
}

double downward_sum(const DownwardFactors& f, const CaseData& cs, const LagrangeStencil& at) {
    double S = 0.0;
    for (int L = 1; L <= f.I - 1; ++L) {
        if (!f.limit)
            S = S + at.apply(&cs.PL(1, L)) * ss_albedo(cs, L) * f.F1(L) * f.E(L);
        else  // XMU = XMU0: tau exp(-tau / XMU), the limit of the general form
            S = S + at.apply(&cs.PL(1, L)) * ss_albedo(cs, L) * f.F1(L) * f.F2(L) * f.E(L);
    }
    return S;
}

double SSS(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR,
           const db::HapkeRecord& hapke, int I, int N) {
    return upward_sum(upward_factors(XMU, XMU0, cs, hapke, I, N), cs,
                      phase_stencil(ANGR, upward_angle(XMU, XMU0, PHI)));
}

double SST(double XMU, double XMU0, double PHI, const CaseData& cs, const PhaseTable& ANGR, int I, int /*N*/) {
    return downward_sum(downward_factors(XMU, XMU0, cs, I), cs, phase_stencil(ANGR, downward_angle(XMU, XMU0, PHI)));
}

}  // namespace rt::sky
