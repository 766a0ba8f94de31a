/*
 * Integrates single-sphere optics over a size distribution and reports each step in a table.
 * Limits and mode of the distribution, found as size parameters, are converted to radii and fix
 * the quadrature points; each point then gets a density and a Mie solution, whose results are
 * added up with the quadrature weights. Dividing by the particle total gives mean cross-sections,
 * and the summed intensity is normalised last. For tabulated particles the limits must be found
 * before the spline is fitted, and the spline fitted before any density is taken.
 */
#include "particles/miescat.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "particles/analytic_distribution.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

namespace rt::particles {

// With N = 5, h is 3: set A gives its points 4 and 5, set B its points 1 to 3, again 5 in all. The
// lower half of set A, which may reach negative radii when r3 > 2 r1, is dropped.
void mie_radius_points(double r1, double r2, double r3, int N, MiescatWork& work) {
    // Each Gauss interval is twice the piece of the range it serves and is
    // centred on the outer limit, so the points crowd towards the split r3.
    GAULEG(2.0 * r1 - r3, r3, work.XA, work.WA, N);
    GAULEG(r3, 2.0 * r2 - r3, work.XB, work.WB, N);
    const int h = (N + 1) / 2;
    int j = 0;
    for (int i = h + 1; i <= N; ++i) {
        ++j;
        work.R(j) = work.XA(i);
        work.W(j) = work.WA(i);
    }
    for (int i = 1; i <= h; ++i) {
        ++j;
        work.R(j) = work.XB(i);
        work.W(j) = work.WB(i);
    }
}

// Simpson's rule needs an even number of intervals in each block: there are 100 of 0.1 degree and
// 170 of 1 degree. Both blocks start at an odd i, so one parity rule for the weights serves both.
void simpson_checks(const PhaseTable& P, double& GASYM, double& GTEST) {
    double f1 = 0.0, g1 = 0.0, f2 = 0.0, g2 = 0.0;
    // Weights 1 at the ends of each block, 4 at even and 2 at odd i in
    // between; the 10-degree entry closes the first block and opens the second.
    const auto weight = [](int i, int first, int last) { return i == first || i == last ? 1.0 : (i % 2 == 0 ? 4.0 : 2.0); };
    for (int i = 1; i <= NANG; ++i) {
        // The nominal grid angle from the index: i = 101 gives 10 + 0, i = 102 gives 10 + 1 and i
        // = 271 gives 10 + 170 degrees.
        const double theta = (0.1 * std::min(i - 1, 100) + std::max(i - 101, 0)) * 0.017453292519943278;
        const double f = std::sin(theta) * P(i);
        const double g = std::cos(theta) * f;
        if (i <= 101) {
            f1 += weight(i, 1, 101) * f;
            g1 += weight(i, 1, 101) * g;
        }
        if (i >= 101) {
            f2 += weight(i, 101, NANG) * f;
            g2 += weight(i, 101, NANG) * g;
        }
    }
    // Each factor is a third of the block's step in radians, the second ten times the first.
    GASYM = 0.5 * (g1 * 0.0005817764173314426 + g2 * 0.005817764173314426);
    GTEST = 0.5 * (f1 * 0.0005817764173314426 + f2 * 0.005817764173314426);
}

namespace {

void write_angle_table(const PhaseTable& P, text::Sink& single_out) {
    text::write(single_out, "(/, /, /)");
    text::write(single_out, "(3X, 'THETA', 9X, 'P', 10X, 'LOG P')");
    for (int i = 1; i <= NANG; ++i) {
        const double angle = 0.1 * std::min(i - 1, 100) + std::max(i - 101, 0);
        // A zero entry prints 0 as its logarithm instead of minus infinity.
        const double logp = P(i) == 0.0 ? 0.0 : std::log10(P(i));
        text::write(single_out, "(2X, F6.2, 1P, 2E13.3)", {angle, P(i), logp});
    }
}

}  // namespace

void MIESCAT(double A, double B, double AMU1, double AMU2, double WAVL, int NMIEPTS, PopulationOptics& out,
             MiescatWork& work, text::Sink& single_out, text::Sink& console, const TabulatedDistribution& file) {
    // The Gauss sets and the radius arrays hold MAX_MIEPTS entries, so the count is checked before
    // anything is written to them.
    if (NMIEPTS < 1 || NMIEPTS > MAX_MIEPTS)
        throw stop_message(" NMIEPTS = " + std::to_string(NMIEPTS) +
                           ": the size integration takes 1 to 512 radius points.");
    RT_CHECK(A != 0.0 || file.sd != nullptr, "MIESCAT: A = 0 without a tabulated distribution");
    const double PI = 3.14159265358979;
    const double k = 6.28318530717958 / WAVL;
    text::write(single_out,
                "(1X, 'Mie scattering run for: ', /, ' LAMBDA = ', G13.6, '  A = ', G13.6, '  B = ', G13.6, /, "
                "' AMU1 = ', G13.6, '  AMU2 = ', G13.6)",
                {WAVL, A, B, AMU1, AMU2});
    out.P.fill(0.0);

    const int N = NMIEPTS;
    double XMIN = 0.0, XMAX = 0.0, XMODE = 0.0;
    SIZPARMH(A, B, WAVL, XMIN, XMAX, XMODE, console, file);
    const double r1 = XMIN / k;
    const double r2 = XMAX / k;
    const double r3 = XMODE / k;
    mie_radius_points(r1, r2, r3, N, work);

    text::write(single_out, "(/, /, /)");
    text::write(single_out,
                "(5X, 'R', 10X, 'X', 8X, 'QEXT', 8X, 'QSCA', 8X, 'QABS', 8X, 'ALBEDO', 4X, 'XNR', 7X, 'TEMP', 8X, "
                "'EXT', 8X, 'SCA', 8X, 'XINT')");
    // Fits the spline once, ahead of the radius loop. It uses the bin limits IFIRST and ILAST
    // stored in the distribution.
    if (A == 0.0) SIZSPL(*file.sd, file.range);

    double NTOT = 0.0, SSCA = 0.0, SEXT = 0.0, XINT = 0.0;
    double QEXT = 0.0, QSCA = 0.0, QABS = 0.0, ALBEDO = 0.0;
    for (int j = 1; j <= N; ++j) {
        const double r = work.R(j);
        const double w = work.W(j);
        const double n = SIZDIS(r, A, B, file);
        const double x = r * k;
        MIEHISS(x, AMU1, AMU2, work.S11, QEXT, QSCA, QABS, ALBEDO, work.mie, single_out);
        const double a = PI * (r * r) * n;  // geometric cross-section of the particles at r
        const double SCA = a * QSCA;
        const double EXT = a * QEXT;
        XINT = XINT + w * EXT;
        text::write(single_out, "(1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4)",
                    {r, x, QEXT, QSCA, QABS, ALBEDO, n, a, EXT, SCA, XINT});
        NTOT = NTOT + w * n;
        SSCA = SSCA + w * SCA;
        SEXT = SEXT + w * EXT;
        const double wn = w * n;
        // S11 carries no division by QSCA, so each radius counts by its number of particles times
        // its own scattered intensity.
        for (int i = 1; i <= NANG; ++i) out.P(i) = out.P(i) + wn * work.S11(i);
    }

    text::write(single_out, "('1', 58X, 'N(R) =', E13.6, /, /)", {NTOT});
    // Dividing by NTOT cancels any constant factor in the density, so the means do not depend on
    // how SIZDIS is scaled. The same holds for P, whose norm contains KSCA NTOT = SSCA.
    out.KSCA = SSCA / NTOT;
    text::write(single_out, "(57X, 'K(SCA) =', E13.6, /, /)", {out.KSCA});
    out.KEXT = SEXT / NTOT;
    text::write(single_out, "(57X, 'K(EXT) =', E13.6, /, /)", {out.KEXT});
    out.W = out.KSCA / out.KEXT;
    text::write(single_out, "(62X, 'W =', E13.6, /, /)", {out.W});
    out.KABSC = out.KEXT - out.KSCA;

    // 4 pi / (k^2 C_sca) with C_sca = KSCA NTOT the distribution's total
    // scattering cross-section: unit mean over the sphere.
    const double norm = k * k * out.KSCA * NTOT;
    for (int i = 1; i <= NANG; ++i) out.P(i) = out.P(i) * 12.56637061435916 / norm;

    write_angle_table(out.P, single_out);

    double GTEST = 0.0;
    simpson_checks(out.P, out.GASYM, GTEST);
    text::write(single_out, "(/, /, /)");
    text::write(single_out, "(62X, 'G =', E13.6, /, /)", {out.GASYM});
    text::write(single_out, "(58X, 'GTEST =', E13.6)", {GTEST});
}

}  // namespace rt::particles
