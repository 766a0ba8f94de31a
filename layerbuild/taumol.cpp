#include "layerbuild/taumol.hpp"

#include <cctype>
#include <cmath>
#include <string>

#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

namespace rt::layerbuild {

namespace {

struct GiantPlanet {
    double a;        // equatorial radius
    double b;        // polar radius
    double GM;
    double OMEGA2;   // square of the rotation rate
    double k;        // column factor
    double fHe;      // helium weight of the Rayleigh cross-section
};

constexpr GiantPlanet SATURN{6.02E9, 5.478E9, 3.7900912E22, 2.9088444207157337E-8, 0.010070370079999998, 0.0638};
constexpr GiantPlanet JUPITER{7.1398E9, 6.677E9, 1.2675868E23, 3.09255914650154E-8, 0.01113849376, 0.1236};

// Titan: log10 of the pressure summed from the top against log10 of the
// column per unit pressure.
constexpr double TITAN_X[12] = {-1.653, -0.5,    -0.11723, 0.00218, 0.493,  1.02018,
                                1.48,   1.98205, 2.467,    2.71609, 2.9551, 3.13816};
constexpr double TITAN_Y[12] = {-1.08,    -1.08,   -1.0827,  -1.09859, -1.14901, -1.17601,
                                -1.19108, -1.2019, -1.20792, -1.20139, -1.20278, -1.20841};

double power(double lambda, int n) { return std::pow(lambda, n); }

void giant_planet(const GiantPlanet& p, int L, const SlotReals& DP, double WAVL, double& GASCOL, double& TRAY,
                  double XLAT) {
    const double sigma = sigma_H2(WAVL) + p.fHe * sigma_He(WAVL);
    if (TRAY == 0) {
        const double phi = XLAT / 57.2958;
        const double ca = std::cos(phi) / p.a;
        const double sb = std::sin(phi) / p.b;
        const double R = 1.0 / std::sqrt(ca * ca + sb * sb);
        const double g = p.GM / (R * R) - p.OMEGA2 * R * std::cos(phi);
        GASCOL = DP(L) / (p.k * g);
        TRAY = GASCOL * sigma;
    } else {
        GASCOL = TRAY / sigma;
    }
}

void titan(int L, const SlotReals& DP, double WAVL, double f, double& GASCOL, double& TRAY) {
    const double sCH4 = sigma_CH4(WAVL);
    const double sN2 = sigma_N2(WAVL);
    if (TRAY == 0) {
        double PTOP = 0;  // pressure summed down to the top of the layer
        for (int l = 1; l < L; ++l) PTOP += DP(l);
        const double PSUM = PTOP + DP(L);
        if (PSUM <= 0 || PTOP < 0)
            throw stop_message(" Titan layer " + std::to_string(L) + ": the pressure summed from the top is " +
                               std::to_string(PTOP < 0 ? PTOP : PSUM) +
                               "; the molecular model needs positive pressure thicknesses (DELTAP or the "
                               "structure file), or a given TAURAY");
        const double CUM = titan_column(PSUM);
        // The column above the layer's top, rather than the column that an
        // earlier call happened to leave: the layer's gas column then depends
        // only on its own pressure range.
        const double CPREV = PTOP > 0 ? titan_column(PTOP) : 0.0;
        GASCOL = CUM - CPREV;
        TRAY = sCH4 * (f * GASCOL) + sN2 * ((1 - f) * GASCOL);
    } else if (f == 1) {
        // Pure methane: the limit of the expression below.
        GASCOL = TRAY / sCH4;
    } else {
        const double N = TRAY / (sCH4 * f / (1 - f) + sN2);
        GASCOL = N * f / (1 - f) + N;
    }
}

}  // namespace

Planet planet_of(std::string_view PLANET) {
    std::string name(PLANET);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view n(name);
    if (n.substr(0, 5) == "titan") return Planet::titan;
    if (n.substr(0, 6) == "saturn") return Planet::saturn;
    if (n.substr(0, 7) == "jupiter") return Planet::jupiter;
    return Planet::none;
}

double sigma_H2(double WAVL) {
    return 2.2682E-4 / power(WAVL, 4) + 3.4113E-6 / power(WAVL, 6) + 1.2827E-8 / power(WAVL, 8);
}
double sigma_He(double WAVL) {
    return 1.4985E-5 / power(WAVL, 4) + 6.8516E-8 / power(WAVL, 6) + 7.8793E-11 / power(WAVL, 8);
}
double sigma_N2(double WAVL) {
    return 0.0010387148280000002 * (1.0 / power(WAVL, 4) + 0.0154 / power(WAVL, 6) + 5.929E-5 / power(WAVL, 8));
}
double sigma_CH4(double WAVL) {
    return 0.002311443675 * (1.0 / power(WAVL, 4) + 0.012 / power(WAVL, 6) + 3.6E-5 / power(WAVL, 8));
}

double titan_column(double PSUM) {
    const double x = std::log10(PSUM);
    // Above the table (about 22 microbar) the column per unit pressure keeps
    // its value at the table's top, which the table holds constant up to
    // 0.3 mbar: in hydrostatic equilibrium under a gravity that no longer
    // changes, the column is proportional to the pressure. The table's cubic
    // extrapolated there gave a 1 microbar layer more gas than a 10 microbar
    // one, and the layer below it a negative column.
    const double y = x < TITAN_X[0] ? TITAN_Y[0] : LAGRN2(TITAN_X, TITAN_Y, 12, x);
    return std::pow(10.0, y) * PSUM;
}

void TAUMOL(std::string_view PLANET, int L, const SlotReals& DP, double WAVL, const Vec<double, NABSORB>& MR,
            double& GASCOL, double& TRAY, double XLAT) {
    const Planet planet = planet_of(PLANET);
    if (planet == Planet::none) return;
    // A Titan slot without pressure range has no gas at any wavelength.
    if (planet == Planet::titan && TRAY == 0 && DP(L) == 0) {
        GASCOL = 0;
        return;
    }
    if (WAVL <= 0)
        throw stop_message(" Layer " + std::to_string(L) +
                           ": the molecular model needs the wavelength, but WAVL is not positive (WAVL = " +
                           std::to_string(WAVL) + ")");
    if (planet == Planet::titan) titan(L, DP, WAVL, MR(1), GASCOL, TRAY);
    if (planet == Planet::saturn) giant_planet(SATURN, L, DP, WAVL, GASCOL, TRAY, XLAT);
    if (planet == Planet::jupiter) giant_planet(JUPITER, L, DP, WAVL, GASCOL, TRAY, XLAT);
}

}  // namespace rt::layerbuild
