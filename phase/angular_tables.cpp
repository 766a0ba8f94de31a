#include "phase/angular_tables.hpp"

#include <algorithm>
#include <cmath>

#include "base/check.hpp"

namespace rt::phase {

namespace {

// Index of the pair i <= j in the table of pairs.
std::size_t pair_index(int i, int j) { return static_cast<std::size_t>(cosine_pair(i, j) - 1); }

// Scattering angle from its cosine. The exact end points are taken as they
// stand; a cosine pushed a rounding step beyond +-1 (possible for cosines
// other than the quadrature points) is held at the end point instead of
// giving a NaN angle.
double scattering_angle(double x) {
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return PI;
    return std::acos(x);
}

int cosine_index(const Cosines& XMU, double mu) {
    for (int i = 1; i <= NMU; ++i)
        if (XMU(i) == mu) return i;
    return 0;
}

}  // namespace

void build_angular_tables(AngularTables& tables) {
    // 0.0 .. 10.0 degrees in steps of 0.1 (i = 1 .. 101), then 11 .. 180
    // degrees in steps of 1 (i = 102 .. 271).
    for (int i = 1; i <= NANG; ++i)
        tables.THETA(i) = (std::min(i - 1, 100) * 0.1 + std::max(i - 101, 0) * 1.0) * RAD;

    // The argument is accumulated as A = l m (an exact integer in a double)
    // and only then scaled by DPHI.
    // Term m of a decomposition reads cos(l (m - 1) DPHI); the pair geometry
    // reads cos(l DPHI).
    RT_CHECK(tables.terms >= 1 && tables.terms <= MAXTERMS, "angular tables for 1 to 256 Fourier terms");
    constexpr int P = AngularTables::CMPHI_PANEL;
    const int cosines = (std::max(tables.terms - 1, 1) + P - 1) / P * P;
    tables.cmphi.assign(static_cast<std::size_t>(NAZ) * cosines, 0.0);
    for (int m = 1; m <= cosines; ++m) {
        double A = 0.0;
        for (int l = 0; l < NAZ; ++l) {
            tables.CMPHI(l, m) = std::cos(A * DPHI);
            A += m;
        }
    }

    // The products of the cosines and of the sines as the Fourier
    // decomposition forms them for its arguments (XMUA, XMUB) = (XMU(i), XMU(j)).
    Cosines WT;
    GAULEG(0.0, 1.0, tables.XMU, WT, NMU);
    tables.pairs.assign(NPAIRS, PairGeometry{});
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            const double a = tables.XMU(i), b = tables.XMU(j);
            const double C = a * b;
            const double SN = std::sqrt(1.0 - b * b) * std::sqrt(1.0 - a * a);
            PairGeometry& g = tables.pairs[pair_index(i, j)];
            for (int l = 0; l < NAZ; ++l) g.at[l] = azimuth_stencils(tables, C, SN, l);
        }
    tables.built = true;
}

const PairGeometry* AngularTables::pair(double XMUA, double XMUB) const {
    if (pairs.empty()) return nullptr;
    const int i = cosine_index(XMU, XMUA), j = cosine_index(XMU, XMUB);
    if (i == 0 || j == 0) return nullptr;
    return &pairs[pair_index(std::min(i, j), std::max(i, j))];
}

LagrangeStencil phase_stencil(const AngularTables& tables, double TH) {
    // K + 1 is the last grid angle at or below TH (up to the rounding of the
    // division), truncated toward zero; clamped to 1 .. 268 in floating point
    // before the conversion, so that no angle can index outside the grid.
    const double d = TH / RAD;
    double K = std::trunc(std::min(d, 10.0) / 0.1 + std::max(d - 10.0, 0.0));
    if (!(K >= 1.0)) K = 1.0;
    if (K > NANG - 3) K = NANG - 3;
    return lagrange_stencil(tables.THETA.data(), static_cast<int>(K) - 1, TH);
}

AzimuthStencils azimuth_stencils(const AngularTables& tables, double C, double SN, int l) {
    const double COSPHI = tables.CMPHI(l, 1);
    // cos(Theta) = -mu_a mu_b + sin_a sin_b cos(phi) when one direction is
    // reflected, +mu_a mu_b + ... when both travel the same way.
    return {phase_stencil(tables, scattering_angle(-C + SN * COSPHI)),
            phase_stencil(tables, scattering_angle(C + SN * COSPHI))};
}

}  // namespace rt::phase
