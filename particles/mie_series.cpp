#include "particles/mie_series.hpp"

#include <algorithm>
#include <cmath>

#include "particles/mie_angles.hpp"
#include "particles/stop_messages.hpp"

namespace rt::particles {

MieTermCounts mie_term_counts(double X, double RFR, double RFI) {
    const double zr = RFR * X;
    const double zi = -RFI * X;
    const double zabs = std::sqrt(zr * zr + zi * zi);
    if (!(X > 0.0) || !std::isfinite(X))
        throw MieSphereRefused("the Mie solution needs a positive, finite size parameter, but X = " + number(X));
    if (!(zabs <= MAX_MIE_MX) || X > MAX_MIE_MX)
        throw MieSphereRefused("a sphere of size parameter X = " + number(X) + " and refractive index m = " +
                               number(RFR) + " - i " + number(RFI) + " has |m X| = " + number(zabs) +
                               ", more than the Mie work arrays serve (X and |m X| up to " + number(MAX_MIE_MX) + ")");
    MieTermCounts c;
    c.NMX = static_cast<int>(zabs + 50.0);
    // Inside a sphere of lower index the field needs more orders than |m x|.
    if (RFR < 1.0) c.NMX = static_cast<int>(c.NMX + (1.0 - RFR) * X);
    c.NSTOP = std::min(c.NMX, MAX_MIE_TERMS);
    c.NSTART = static_cast<int>(0.75 * X + c.NMX + 50.0);
    c.NMIN = std::min(X + 4.05 * std::cbrt(X) + 2.0, static_cast<double>(c.NSTOP));
    return c;
}

MieSeriesWork::MieSeriesWork() {
    build_mie_angles(THETA);
    for (int i = 1; i <= NANG; ++i)
        rows.MU[static_cast<std::size_t>(i - 1)] = std::cos(THETA(i) * 0.017453292519943278);
    rows.MU[NANG] = rows.MU[NANG - 1];
}

namespace {

// rho_n and sigma_n for n = NSTART down to 1, from zero above NSTART. The
// ratios of spherical Bessel functions of the first kind are continued
// fractions; run downward from well above |z| they are stable for every
// index (Bohren & Huffman 4.8, Wiscombe 1980).
void downward_ratios(double X, double zr, double zi, int NSTART, MieSeriesWork& w) {
    const double zz = zr * zr + zi * zi;
    double rhor = 0.0;
    double rhoi = 0.0;
    double sigma = 0.0;
    double F = 2.0 * NSTART + 1.0;
    for (int n = NSTART; n >= 1; --n) {
        // rho_n = 1 / (F/z - rho_{n+1}) with F/z = F (zr - i zi) / |z|^2.
        const double dr = F * zr / zz - rhor;
        const double di = -(F * zi / zz) - rhoi;
        const double dd = dr * dr + di * di;
        rhor = dr / dd;
        rhoi = -di / dd;
        sigma = X / (F - sigma * X);
        if (n <= MAX_MIE_TERMS) {
            w.RHO(n) = {rhor, rhoi};
            w.SIGMA(n) = sigma;
        }
        F -= 2.0;
    }
}

}  // namespace

bool mie_coefficients(double X, double RFR, double RFI, MieSeriesWork& w) {
    using cplx = std::complex<double>;
    const MieTermCounts c = mie_term_counts(X, RFR, RFI);
    w.counts = c;
    const double zr = RFR * X;
    const double zi = -RFI * X;
    const double zz = zr * zr + zi * zi;
    downward_ratios(X, zr, zi, c.NSTART, w);

    const cplx m(RFR, -RFI);
    const double sx = std::sin(X);
    const double cx = std::cos(X);
    double psi = 0.0;
    double chi = 0.0;   // chi_n
    double ratio = 0.0; // chi_{n-2} / chi_{n-1}
    w.SE = 0.0;
    w.SS = 0.0;
    w.NLAST = c.NSTOP;
    w.converged = false;
    for (int n = 1; n <= c.NSTOP; ++n) {
        // Riccati-Bessel functions of the real argument: psi_n by the stored
        // ratios, chi_n by its own ratio upward (stable for the growing kind).
        double chid = 0.0;
        if (n == 1) {
            psi = w.SIGMA(1) * sx;
            chi = cx / X + sx;
            ratio = cx / chi;
            chid = cx - chi / X;
        } else {
            psi = psi * w.SIGMA(n);
            const double q = X / ((2 * n - 1) - ratio * X);
            const double chin = chi / q;
            ratio = q;
            chid = chi - n * chin / X;
            chi = chin;
        }
        // Logarithmic derivatives of psi_n(mX) and psi_n(X).
        const cplx D = 1.0 / w.RHO(n) - cplx(n * zr / zz, -(n * zi / zz));
        const double Pn = 1.0 / w.SIGMA(n) - n / X;
        const double C = chi / psi;
        const double Cd = chid / psi;
        const cplx an = (m * Pn - D) / (m * cplx(Pn, Cd) - cplx(1.0, C) * D);
        const cplx bn = (Pn - m * D) / (cplx(Pn, Cd) - m * cplx(1.0, C) * D);
        w.AN(n) = an;
        w.BN(n) = bn;
        const double T = (n + 0.5) * (an.real() + bn.real());
        w.SE += T;
        w.SS += (n + 0.5) * (std::norm(an) + std::norm(bn));
        if (n >= 2 && n >= c.NMIN && (T / w.SE) * (T / w.SE) <= 1e-22) {
            w.NLAST = n;
            w.converged = true;
            break;
        }
    }
    return w.converged;
}

void mie_efficiencies(double X, const MieSeriesWork& w, double& QEXT, double& QSCA, double& QABS,
                      double& ALBEDO) {
    QEXT = 4.0 * w.SE / (X * X);
    QSCA = 4.0 * w.SS / (X * X);
    QABS = QEXT - QSCA;
    ALBEDO = QSCA / QEXT;
}

void mie_amplitudes(MieSeriesWork& w) {
    // Orders outer, angles inner: every angle runs the same recurrence for
    // pi_n and tau_n, the rows stay in cache, and the angle loop, free of
    // dependences between angles, runs on pairs of angles.
    AngleRows& r = w.rows;
    {
        const double ar = w.AN(1).real(), ai = w.AN(1).imag();
        const double br = w.BN(1).real(), bi = w.BN(1).imag();
        for (std::size_t i = 0; i < NANG_PADDED; ++i) {
            r.S1R[i] = 1.5 * (ar + r.MU[i] * br);
            r.S1I[i] = 1.5 * (ai + r.MU[i] * bi);
            r.S2R[i] = 1.5 * (r.MU[i] * ar + br);
            r.S2I[i] = 1.5 * (r.MU[i] * ai + bi);
            r.PI0[i] = 0.0;
            r.PI1[i] = 1.0;
        }
    }
    for (int n = 2; n <= w.NLAST; ++n) {
        const double c2n1 = 2.0 * n - 1.0;
        const double dn = n;
        const double dnm1 = n - 1.0;
        const double dnp1 = n + 1.0;
        const double f = (2.0 * n + 1.0) / (dn * dnp1);
        const double ar = w.AN(n).real(), ai = w.AN(n).imag();
        const double br = w.BN(n).real(), bi = w.BN(n).imag();
        for (std::size_t i = 0; i < NANG_PADDED; ++i) {
            const double pin = (c2n1 * r.MU[i] * r.PI1[i] - dn * r.PI0[i]) / dnm1;
            const double taun = dn * r.MU[i] * pin - dnp1 * r.PI1[i];
            r.S1R[i] += f * (ar * pin + br * taun);
            r.S1I[i] += f * (ai * pin + bi * taun);
            r.S2R[i] += f * (ar * taun + br * pin);
            r.S2I[i] += f * (ai * taun + bi * pin);
            r.PI0[i] = r.PI1[i];
            r.PI1[i] = pin;
        }
    }
}

}  // namespace rt::particles
