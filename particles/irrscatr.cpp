/*
 * Computes the phase function, cross-sections and albedo of a population of irregular particles by
 * integrating over two ranges of size parameter. After the input checks, the reflection and
 * transmission lobes are normalised, the size limits are found and the ranges are planned. Each
 * range is then integrated with Mie efficiencies, the small one keeping its Mie intensity and the
 * large one a diffraction pattern. The transmission efficiency is what remains of the large
 * range's scattering, so it can be set only after that range is done. IrrscatrWork carries the
 * intermediate tables and totals from step to step, and combine merges them into the result.
 */
#include "particles/irrscatr.hpp"

#include <cmath>
#include <string>

#include "particles/analytic_distribution.hpp"
#include "particles/integral.hpp"
#include "particles/miescat.hpp"
#include "particles/sizparm.hpp"
#include "particles/stop_messages.hpp"
#include "base/stop.hpp"

namespace rt::particles {

namespace {

constexpr double PI = 3.14159265358979;

// Parameters that would take the logarithm of a non-positive number, divide
// by zero, leave no Simpson step or send x = 0 into the Mie solution, caught
// before anything is written.
void check_inputs(const ParticleInputs& in) {
    // The planner rounds an even NMIEPTS down to an odd count. A value of 2 would leave 1 point
    // and a division by 0 in DX, while 3 and 4 both give 3 points and two steps.
    if (in.NMIEPTS < 3)
        layer_stop(in.L, "NMIEPTS = " + std::to_string(in.NMIEPTS) +
                             " leaves no Simpson step; the irregular-particle integration needs at least 3 "
                             "radius points.");
    // The same bound as the sphere integration's: beyond it a layer would
    // take a day and a report of gigabytes.
    if (in.NMIEPTS > MAX_MIEPTS)
        layer_stop(in.L, "NMIEPTS = " + std::to_string(in.NMIEPTS) +
                             ", but the size integration takes at most 512 radius points.");
    // Written as a negated comparison so that a NaN is refused too; the checks of G and AMU1 work
    // the same way.
    if (!(in.XLARGE > 0.0))
        layer_stop(in.L, "XLARGE = " + number(in.XLARGE) +
                             " must be positive: it is the size parameter that separates the small (Mie) from "
                             "the large irregular particles.");
    if (!(in.G > 0.0))
        layer_stop(in.L, "the transmission-lobe parameter G = " + number(in.G) +
                             " of the irregular particles must be positive (the lobe's slope is 2/pi ln G).");
    if (in.THETA_MIN == 0.0)
        layer_stop(in.L, "THETA_MIN = 0: the extremum of the transmission lobe's exponent cannot lie at 0 "
                         "degrees (its curvature divides by THETA_MIN).");
    if (!(in.AMU1 > 0.0))
        layer_stop(in.L, "the real part of the refractive index, AMU1 = " + number(in.AMU1) + ", must be positive.");
    require_wavelength(in.L, in.WAVL);
    check_sizparm_inputs(in.A, in.B, in.L);
}

// In this report X0 stands for XLARGE and R for RSURFACE.
void write_header(const ParticleInputs& in, text::Sink& out) {
    text::write(out,
                "(1X, 'Irregular particle scatttering run for: ', /, ' LAMBDA = ', F6.4, '  A = ', F6.3, "
                "'  B = ', F6.4, /, ' AMU1 = ', F6.4, '  AMU2 = ', F7.5, /, ' X0 = ', F6.4, /, ' R = ', F6.4, /, "
                "' G = ', F7.3)",
                {in.WAVL, in.A, in.B, in.AMU1, in.AMU2, in.XLARGE, in.RSURFACE, in.G});
}

// Reflection and transmission lobes, each scaled to unit mean over the
// sphere; QR is the mean Fresnel reflectance, the reflection efficiency of
// a large sphere.
void surface_lobes(const ParticleInputs& in, IrrscatrWork& w) {
    w.QD = 1.0;  // Fraunhofer diffraction removes the projected area once
    fresnel_reflection(in.AMU1, in.AMU2, w.angles, w.IR);
    // QR is taken before IR is scaled: afterwards IR has unit mean and carries only the shape, so
    // combine needs QR to restore the strength of the reflection.
    w.QR = INTEGRAL(w.IR, w.angles.THETA);
    // The negated test also catches NaN. With AMU1 = 1 and AMU2 = 0, M2 is 1 and the forward angle
    // gives 0/0 in the Fresnel formula, which makes QR NaN.
    if (!(w.QR > 0.0))
        layer_stop(in.L, "the refractive index AMU1 = " + number(in.AMU1) + ", AMU2 = " + number(in.AMU2) +
                             " reflects nothing at the surface of a large particle (|m| = 1).");
    w.CR = 1.0 / w.QR;
    for (int i = 1; i <= NANG; ++i) w.IR(i) = w.CR * w.IR(i);

    transmission_lobe(in.G, in.THETA_MIN, w.angles, w.IT);
    const double T0 = INTEGRAL(w.IT, w.angles.THETA);
    // For G > 1 and a positive THETA_MIN, c2 is positive and the exponent grows towards 180
    // degrees. G = 10 with THETA_MIN = 0.1 gives c2 of about 420 and an exponent above 4000, far
    // beyond the range of a double.
    if (!(T0 > 0.0) || !std::isfinite(T0))
        layer_stop(in.L, "the transmission lobe exp(1 + c1 theta + c2 theta^2) of G = " + number(in.G) +
                             ", THETA_MIN = " + number(in.THETA_MIN) + " overflows and cannot be normalised.");
    w.CT = 1.0 / T0;
    for (int i = 1; i <= NANG; ++i) w.IT(i) = w.CT * w.IT(i);
}

// A = 0 selects the tabulated distribution, for which integrate_range calls SIZSPL before its
// first point.
double number_density(const ParticleInputs& in, const SizeDistribution& sd, double r) {
    return in.A == 0.0 ? SIZVAL(sd, r) : SIZDIS(r, in.A, in.B);
}

// Composite Simpson weights for an odd n: n = 7 gives 1, 4, 2, 4, 2, 4, 1, which sum to 18, and
// the later factor DR / 3 turns that into the length of 6 steps.
double simpson_weight(int j, int n) {
    if (j == 1 || j == n) return 1.0;
    return j % 2 == 0 ? 4.0 : 2.0;
}

// Replaces a zero divisor by 1, so that the quotients of a range without particles come out as 0/1
// = 0 instead of NaN.
double or_one(double d) { return d == 0.0 ? 1.0 : d; }

// One size-parameter range: the radius table, the Simpson integrals of the
// cross-sections, and the range's angular accumulator (the small particles'
// Mie intensity, or the large particles' diffraction pattern weighted by
// their projected area). XINT, the running trapezoidal integral of the
// absorption over radius, continues from the previous range.
void integrate_range(const ParticleInputs& in, SizeDistribution& sd, const SizeRange& range,
                     const SimpsonRange& sr, bool large, double k, double& XINT, RangeTotals& t, IrrscatrWork& w,
                     text::Sink& single_out, text::Sink& console) {
    text::write(single_out, "(/, /, /)");
    text::write(single_out,
                "(5X, 'R', 10X, 'X', 8X, 'QEXT', 8X, 'QSCA', 8X, 'QABS', 8X, 'ALBEDO', 4X, 'N(R)', 4X, "
                "'N(R)*PI*R**2', 3X, 'ABS', 8X, 'SCA', 8X, 'XINT')");
    // The work storage outlives a call, so totals and accumulator are cleared even for an empty
    // range; combine then reads zeros and not values of an earlier layer.
    t = RangeTotals{};
    PhaseTable& acc = large ? w.PD : w.PS;
    acc.fill(0.0);
    // Step in radius, as x = k r. It is negative when the small range runs downward from XMIN to
    // XLARGE; the sums then come out negative, while quotients such as SSUM / GSUM keep their
    // sign.
    const double DR = sr.step / k;
    if (sr.n > 0) {
        if (in.A == 0.0) SIZSPL(sd, range);
        double QEXT = 0.0, QSCA = 0.0, QABS = 0.0, ALBEDO = 0.0;
        double ABS_previous = 0.0;
        for (int j = 1; j <= sr.n; ++j) {
            const double r = (sr.start + (j - 1) * sr.step) / k;
            const double n = number_density(in, sd, r);
            const double x = r * k;
            MIEHISS(x, in.AMU1, in.AMU2, w.S11, QEXT, QSCA, QABS, ALBEDO, w.mie, single_out);
            if (large) diffraction_pattern(x, w.angles, w.D, console);
            const double a = PI * (r * r) * n;  // projected area of the particles at r
            const double SCA = a * QSCA;
            const double ABS = a * QABS;
            // The trapezoid needs a left neighbour, so the first point of a range adds nothing. No
            // interval is lost between the ranges, because they meet at XLARGE.
            if (j > 1) XINT = XINT + 0.5 * DR * (ABS + ABS_previous);
            ABS_previous = ABS;
            text::write(single_out, "(1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4)",
                        {r, x, QEXT, QSCA, QABS, ALBEDO, n, a, ABS, SCA, XINT});

            const double c = simpson_weight(j, sr.n);
            // Plain weighted sums; the common factor DR / 3 is applied once after the loop.
            t.NSUM += c * n;
            t.GSUM += c * a;
            t.SSUM += c * SCA;
            t.ASUM += c * ABS;
            if (large) {
                // Deliberate: the forward entry takes the 0.1-degree value,
                // which cuts the top off the diffraction peak of the large
                // particles; the normalisation of ID depends on it.
                for (int i = 1; i <= NANG; ++i)
                    acc(i) += c * w.D(i == 1 ? 2 : i) * PI * (x * x) * n / k;
            } else {
                for (int i = 1; i <= NANG; ++i) {
                    w.S11(i) = n * w.S11(i);
                    acc(i) += c * w.S11(i);
                }
            }
        }
    }
    t.NSUM = t.NSUM * (DR / 3.0);
    t.GSUM = t.GSUM * (DR / 3.0);
    t.SSUM = t.SSUM * (DR / 3.0);
    t.ASUM = t.ASUM * (DR / 3.0);
    // Dividing by the projected area gives an efficiency, dividing by the number gives a mean
    // cross-section per particle.
    t.QSCA = t.SSUM / or_one(t.GSUM);
    t.KSCA = t.SSUM / or_one(t.NSUM);
    t.QABS = t.ASUM / or_one(t.GSUM);
    t.KABS = t.ASUM / or_one(t.NSUM);
    text::write(single_out, "(/, /, 7X, 'N(R) =', E13.6, /, /)", {t.NSUM});
    text::write(single_out, "(7X, 'PI*R*R*N(R) =', E13.6, /, /)", {t.GSUM});
    text::write(single_out, "(7X, 'K(SCA) =', E13.6, /, /)", {t.KSCA});
    text::write(single_out, "(7X, 'Q(SCA) =', E13.6, /, /)", {t.QSCA});
    text::write(single_out, "(7X, 'K(ABS) =', E13.6, /, /)", {t.KABS});
    text::write(single_out, "(7X, 'Q(ABS) =', E13.6, /, /)", {t.QABS});

    if (large) {
        // CD brings ID to unit mean, so constant factors in PD do not affect its shape. For an
        // empty range the step and PD are 0, hence S = 0, CD stays 1 and ID is 0 throughout.
        for (int i = 1; i <= NANG; ++i) w.ID(i) = (sr.step / 3.0) * w.PD(i);
        const double S = INTEGRAL(w.ID, w.angles.THETA);
        w.CD = S == 0.0 ? 1.0 : 1.0 / S;
        for (int i = 1; i <= NANG; ++i) w.ID(i) = w.CD * w.ID(i);
    } else if (t.NSUM == 0.0 || t.KSCA == 0.0) {
        w.PSMALL.fill(0.0);  // a range without particles contributes nothing
    } else {
        // 4 pi / (k^2 C_sca) per particle: unit mean over the sphere.
        for (int i = 1; i <= NANG; ++i)
            w.PSMALL(i) = (DR / 3.0) * w.PS(i) * (1.0 / (k * k)) / t.NSUM * 12.56637061435916 / t.KSCA;
    }
}

void check_transmission(const ParticleInputs& in, const IrrscatrWork& w) {
    // An empty large range has Q(SCA) = 0 and so QT = -(QD + QR), which is negative without being
    // an error; it is let through because combine uses the lobes only when that range has points.
    if (w.ranges.large.n == 0 || w.QT >= 0.0) return;
    layer_stop(in.L, "XLARGE = " + number(in.XLARGE) +
                         " is too small for the large-particle model: the particles above it scatter Q(SCA) = " +
                         number(w.large.QSCA) + ", less than diffraction and reflection alone (QD + QR = " +
                         number(w.QD + w.QR) + "), so the transmission efficiency QT = " + number(w.QT) +
                         " is negative and the phase function would be negative. Raise XLARGE to the size "
                         "parameter where geometric optics begins to hold (2 or more).");
}

// The two ranges in proportion to their geometric cross-sections; the
// large particles' phase function is their efficiency-weighted mean of
// reflection, diffraction and transmission, QR IR + QD ID + QT IT, which
// equals Q(SCA)2 times their phase function without dividing by Q(SCA)2.
void combine(const ParticleInputs& in, PopulationOptics& out, IrrscatrWork& w, text::Sink& single_out) {
    const RangeTotals& s = w.small;
    const RangeTotals& l = w.large;
    const double GTOT = s.GSUM + l.GSUM;
    // Must come before the division by GTOT below.
    if (GTOT == 0.0)
        layer_stop(in.L, "the size distribution holds no particles between XMIN = " + number(w.XMIN) +
                             " and XMAX = " + number(w.XMAX) + ".");
    // Shares of the projected area. They add up to 1 but can leave 0 to 1 when the small range
    // runs downward: GSUM of -1 and 5 give GTOT = 4, f2 = 1.25 and f1 = -0.25, which takes off the
    // stretch below XMIN that the large range covers in excess.
    const double f2 = l.GSUM / GTOT;
    const double f1 = 1.0 - f2;
    // RSURFACE raises or lowers only the scattering of the large range, not its absorption. With
    // f2 = 0.25, both Q(SCA) = 2 and RSURFACE = 1.2 this is 1.5 + 0.6 = 2.1.
    const double QSTSCA = f1 * s.QSCA + f2 * l.QSCA * in.RSURFACE;
    const double QSTABS = f1 * s.QABS + f2 * l.QABS;
    const double QSTEXT = QSTSCA + QSTABS;
    text::write(single_out, "(7X, 'QST(SCA) =', E13.6, /, /)", {QSTSCA});
    text::write(single_out, "(7X, 'QST(ABS) =', E13.6, /, /)", {QSTABS});
    text::write(single_out, "(7X, 'QST(EXT) =', E13.6, /, /)", {QSTEXT});

    if (w.ranges.large.n > 0) {
        for (int i = 1; i <= NANG; ++i) {
            // The three lobes have unit mean and QR + QD + QT equals the large range's Q(SCA), so
            // this term has that mean. Dividing the weighted sum by QSTSCA therefore brings P back
            // to unit mean.
            const double large_term = w.QR * w.IR(i) + w.QD * w.ID(i) + w.QT * w.IT(i);
            out.P(i) = (f1 * s.QSCA * w.PSMALL(i) + f2 * in.RSURFACE * large_term) / QSTSCA;
        }
    } else {
        out.P = w.PSMALL;
    }

    const double NTOT = s.NSUM + l.NSUM;
    // GTOT / NTOT is the mean projected area per particle, which turns an efficiency into a
    // cross-section: 2.1 with a mean area of 3 um^2 gives 6.3 um^2.
    out.KSCA = QSTSCA * GTOT / NTOT;
    out.KABSC = QSTABS * GTOT / NTOT;
    out.KEXT = out.KSCA + out.KABSC;
    out.W = out.KSCA / out.KEXT;
    text::write(single_out, "(7X, 'KST(SCA) =', E13.6, /, /)", {out.KSCA});
    text::write(single_out, "(7X, 'KST(ABS) =', E13.6, /, /)", {out.KABSC});
    text::write(single_out, "(7X, 'KST(EXT) =', E13.6, /, /)", {out.KEXT});
    text::write(single_out, "(7X, 'W =', E13.6, /, /)", {out.W});
    text::write(single_out, "(7X, 'CD =', E13.6, 2X, 'CR =', E13.6, 2X, 'CT =', E13.6, /, /)", {w.CD, w.CR, w.CT});
    text::write(single_out, "(7X, 'QD =', E13.6, 2X, 'QR =', E13.6, 2X, 'QT =', E13.6, /, /)", {w.QD, w.QR, w.QT});
}

void write_listing(const PopulationOptics& out, const IrrscatrWork& w, text::Sink& single_out) {
    text::write(single_out, "(/, /, /)");
    text::write(single_out,
                "(11X, 'THETA', 9X, 'P(THETA)', 6X, 'ID(THETA)', 6X, 'IR(THETA)', 6X, 'IT(THETA)', 6X, "
                "'CP(THETA)', 4X, 'LOG(CP(THETA))')");
    for (int i = 1; i <= NANG; ++i) {
        // Where P is not positive the logarithm is undefined and 0 is printed, the same value as
        // for P = 1.
        const double logp = out.P(i) > 0.0 ? std::log10(out.P(i)) : 0.0;
        // The column headed P(THETA) holds the phase function of the small range alone; the
        // combined one is under CP(THETA).
        text::write(single_out, "(5X, 1P, 7E15.6)",
                    {w.angles.THETA(i), w.PSMALL(i), w.ID(i), w.IR(i), w.IT(i), out.P(i), logp});
    }
}

}  // namespace

void IRRSCATR(const ParticleInputs& in, SizeDistribution& sd, const SizeRange& range, PopulationOptics& out,
              IrrscatrWork& work, text::Sink& single_out, text::Sink& console) {
    check_inputs(in);
    IrrscatrWork& w = work;
    const double k = 6.28318530717958 / in.WAVL;
    double XINT = 0.0;
    write_header(in, single_out);
    fill_irregular_angles(w.angles);

    // Needs the angle grid just filled, and supplies the QR that the transmission efficiency is
    // computed from.
    surface_lobes(in, w);

    SIZPARM(in.A, in.B, in.WAVL, w.XMIN, w.XMAX, sd, range, in.L);
    text::write(single_out, "(' XMIN = ', F9.5, '   X0 = ', F9.5, '   XMAX = ', F9.5)",
                {w.XMIN, in.XLARGE, w.XMAX});
    w.ranges = plan_irregular_ranges(w.XMIN, w.XMAX, in.XLARGE, in.NMIEPTS);
    // The planner marks a range that is too long with 8193 points, one above the limit of 8192, so
    // the stop comes before any Mie solution is computed.
    if (w.ranges.small.n > MAX_RANGE_POINTS || w.ranges.large.n > MAX_RANGE_POINTS)
        layer_stop(in.L, "the size-parameter ranges XMIN = " + number(w.XMIN) + " to XLARGE = " + number(in.XLARGE) +
                             " to XMAX = " + number(w.XMAX) + " would take more than " +
                             std::to_string(MAX_RANGE_POINTS) + " Simpson points at the step of the whole range.");

    // The small range goes first because XINT runs on from one range into the next.
    integrate_range(in, sd, range, w.ranges.small, false, k, XINT, w.small, w, single_out, console);
    integrate_range(in, sd, range, w.ranges.large, true, k, XINT, w.large, w, single_out, console);

    // Transmission takes what diffraction and reflection leave of the Mie scattering efficiency:
    // Q(SCA) = 2.2 with QD = 1 and QR = 0.07 leaves QT = 1.13. The check has to follow before
    // combine uses QT as a weight.
    w.QT = w.large.QSCA - w.QD - w.QR;
    check_transmission(in, w);
    combine(in, out, w, single_out);
    write_listing(out, w, single_out);

    out.GASYM = INTEGRA1(out.P, w.angles.THETA);
    text::write(single_out, "(/, /, /)");
    text::write(single_out, "(12X, 'G =', E13.6, /, /)", {out.GASYM});
    // Should come out close to 1; a departure shows how well the angle grid resolves P.
    w.GTEST = INTEGRAL(out.P, w.angles.THETA);
    text::write(single_out, "(8X, 'GTEST =', E13.6)", {w.GTEST});
}

}  // namespace rt::particles
