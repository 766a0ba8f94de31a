#pragma once
// Angular tables that the phase-function quadrature builds once per run and
// the azimuthal Fourier decompositions read: the 271 scattering angles in
// radians and cos(l m DPHI) on the fine azimuth grid of 513 points over 0..pi.
// They belong to the run (one member of the run object), not to a routine.
#include <cstddef>
#include <vector>

#include "shared/fixed_array.hpp"

namespace rt::phase {

// pi as the literal the programs use, and the degree-to-radian factor from it.
inline constexpr double PI = 3.14159265358979;
inline constexpr double RAD = PI / 180.0;    // 0.017453292519943278
inline constexpr double DPHI = PI / 512.0;   // azimuth step of the fine grid

inline constexpr int NAZ = 513;  // azimuths l = 0 .. 512
inline constexpr int MAXTERMS = 256;

struct AngularTables {
    bool built = false;
    Vec<double, NANG> THETA{};  // radians
    // CMPHI(l, m) = cos(l m DPHI), l = 0 .. 512, m = 1 .. 256. Stored with m
    // running fastest, so that the Fourier sums over m read consecutive
    // memory; 1 MB, filled once when the tables are built.
    std::vector<double> cmphi;
    double CMPHI(int l, int m) const { return cmphi[index(l, m)]; }
    double& CMPHI(int l, int m) { return cmphi[index(l, m)]; }
    // CMPHI(l, 1 .. 256) as consecutive values: row(l)[m - 1] = CMPHI(l, m).
    const double* row(int l) const { return cmphi.data() + index(l, 1); }

private:
    static std::size_t index(int l, int m) { return static_cast<std::size_t>((m - 1) + MAXTERMS * l); }
};

// Fills THETA and CMPHI and marks the tables as built.
void build_angular_tables(AngularTables& tables);

}  // namespace rt::phase
