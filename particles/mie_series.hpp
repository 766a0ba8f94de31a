#pragma once
// Lorenz-Mie series of one homogeneous sphere (Bohren & Huffman, ch. 4),
// the common engine of MIEHISS and MIEHISS_271. The refractive index is
// m = RFR - i RFI (an absorbing sphere has RFI > 0), the outgoing wave is
// xi_n = psi_n + i chi_n, and the size parameter is X = 2 pi r / lambda.
//
// Each Mie routine owns one MieSeriesWork: the coefficients a_n, b_n, the
// downward ratios rho_n, sigma_n and the amplitudes on the angle grid live
// there, never in storage shared between routines, and nothing is allocated
// per call.
#include <array>
#include <complex>
#include <stdexcept>

#include "numerics/fixed_array.hpp"

namespace rt::particles {

// Largest number of series terms ever used.
inline constexpr int MAX_MIE_TERMS = 2100;

// Largest |m X| served. The series needs about |m X| orders inside the
// sphere; the work arrays keep 2100 of them, and the orders above are run
// through only to start the downward recurrences. That run is bounded at ten
// times the orders kept, which covers every size parameter the arrays serve
// (up to about 2100) with refractive indices up to about 9 in modulus.
inline constexpr double MAX_MIE_MX = 10.0 * MAX_MIE_TERMS;

// A sphere the Mie routines cannot solve: X or |m X| beyond MAX_MIE_MX, or
// a size parameter that is not a positive finite number. Raised before any term
// count is formed, so no count overflows; the callers name the layer.
class MieSphereRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MieTermCounts {
    int NMX = 0;     // trunc(|m X| + 50), raised by (1 - RFR) X for RFR < 1
    int NSTOP = 0;   // series terms at most: min(NMX, 2100)
    int NSTART = 0;  // order at which the downward recurrences start
    double NMIN = 0; // the convergence test may end the series only from this order on
};

// Term counts for size parameter X and index RFR - i RFI; MieSphereRefused
// for a sphere beyond the bounds above.
//
// NSTART = trunc(0.75 X + NMX + 50) lies above |m X| for every sphere, also
// when NSTOP is capped: a downward recurrence for j_n(mX)/j_{n-1}(mX) started
// below |m X| gives wrong ratios for the weakly absorbing large spheres.
// NMIN = min(X + 4.05 X^(1/3) + 2, NSTOP) is Wiscombe's (1980) number of
// terms: below it one accidentally small term, or the terms just before a
// narrow resonance, must not end the series.
MieTermCounts mie_term_counts(double X, double RFR, double RFI);

// Rows over the angle grid, 0-based (entry i - 1 for grid angle i) and
// padded to an even length so that the angle loop runs in pairs of angles.
// The padding entry repeats the last angle.
inline constexpr int NANG_PADDED = NANG + 1;
struct AngleRows {
    using Row = std::array<double, NANG_PADDED>;
    Row MU{};            // cosines of the grid angles
    Row S1R{}, S1I{};    // amplitude S1 after the last call
    Row S2R{}, S2I{};    // amplitude S2 after the last call
    Row PI0{}, PI1{};    // Legendre work rows pi_{n-2}, pi_{n-1}
};

struct MieSeriesWork {
    MieSeriesWork();

    // Angle grid of the particle optics in degrees, built by repeated
    // addition (0, 0.1, ..., 10, then 11, 12, ..., 180).
    PhaseTable THETA{};
    AngleRows rows;

    Vec<std::complex<double>, MAX_MIE_TERMS> AN{}, BN{};  // Mie coefficients a_n, b_n
    Vec<std::complex<double>, MAX_MIE_TERMS> RHO{};       // j_n(mX) / j_{n-1}(mX)
    Vec<double, MAX_MIE_TERMS> SIGMA{};                   // j_n(X) / j_{n-1}(X)

    MieTermCounts counts{};
    int NLAST = 0;        // last term used
    bool converged = false;
    double SE = 0;        // sum of (n + 1/2)(Re a_n + Re b_n)
    double SS = 0;        // sum of (n + 1/2)(|a_n|^2 + |b_n|^2)
};

// Coefficients a_n, b_n for n = 1 .. NLAST and the extinction and scattering
// sums. Returns false when NSTOP terms passed without convergence (the sums
// then hold all NSTOP terms). Requires RFR > 0 and X > 0.
bool mie_coefficients(double X, double RFR, double RFI, MieSeriesWork& w);

// QEXT = 4 SE / X^2, QSCA = 4 SS / X^2, QABS = QEXT - QSCA, ALBEDO = QSCA / QEXT.
void mie_efficiencies(double X, const MieSeriesWork& w, double& QEXT, double& QSCA, double& QABS,
                      double& ALBEDO);

// S1 and S2 at every grid angle from the coefficients of the last
// mie_coefficients call.
void mie_amplitudes(MieSeriesWork& w);

}  // namespace rt::particles
