#pragma once
// Angular tables that the phase-function quadrature builds once per run and
// the azimuthal Fourier decompositions read: the 271 scattering angles in
// radians and cos(l m DPHI) on the fine azimuth grid of 513 points over 0..pi.
#include <vector>

#include "shared/fixed_array.hpp"

namespace rt::phase {

inline constexpr int NAZ = 513;     // azimuths l = 0 .. 512
inline constexpr int MAXTERMS = 256;

struct AngularTables {
    bool built = false;
    Vec<double, NANG> THETA{};  // radians
    std::vector<double> cmphi;  // NAZ x MAXTERMS, filled when built
    // CMPHI(l, m) = cos(l m DPHI), l = 0 .. 512, m = 1 .. 256.
    double CMPHI(int l, int m) const { return cmphi[static_cast<std::size_t>(l + NAZ * (m - 1))]; }
    double& CMPHI(int l, int m) { return cmphi[static_cast<std::size_t>(l + NAZ * (m - 1))]; }
};

}  // namespace rt::phase
