#include "doubling/extra_directions.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "numerics/gauss_legendre.hpp"

namespace rt::doubling {

Directions make_directions(const Cosines& XMU, const std::vector<double>& extra) {
    if (static_cast<int>(extra.size()) > MAXEXTRA)
        throw std::logic_error(std::to_string(extra.size()) + " extra directions, at most " +
                               std::to_string(MAXEXTRA));
    Directions d;
    for (int i = 1; i <= NMU; ++i) d.MU(i) = XMU(i);
    for (double mu : extra) {
        if (!(mu > 0.0 && mu <= 1.0)) throw std::logic_error("extra direction cosine " + std::to_string(mu));
        d.MU(++d.N) = mu;
    }
    return d;
}

namespace {

// Renormalisation factor of the quadrature at the cosines (mu_a, mu_b): the
// factors of the 11 x 11 matrix interpolated in both cosines (four-point
// Lagrange, as the adding program interpolates in direction), so that an
// extra cosine on a quadrature cosine gets that cosine's factors.
double interpolated_factor(const Matrix11& RF, const Cosines& XMU, double MA, double MB, int b_index) {
    double column[NMU];
    for (int j = 1; j <= NMU; ++j) {
        double row[NMU];
        for (int i = 1; i <= NMU; ++i) row[i - 1] = RF(i, j);
        column[j - 1] = LAGRN2(XMU.data(), row, NMU, MA);
    }
    if (b_index <= NMU) return column[b_index - 1];
    return LAGRN2(XMU.data(), column, NMU, MB);
}

}  // namespace

void extra_phase_matrices(int NCOEF, const PhaseTable& PFUNC, const phase::AngularTables& tables, double F,
                          const Matrix11& RF, bool reflection_peak, const Cosines& WT, ExtraLayer& layer) {
    const Directions& d = layer.dirs;
    const int pairs = d.extra() == 0 ? 0 : extra_pair(d.N, d.N) + 1;
    layer.R.resize(static_cast<std::size_t>(pairs));
    layer.T.resize(static_cast<std::size_t>(pairs));
    std::vector<double> factor(static_cast<std::size_t>(pairs));
    Cosines XMU;
    for (int i = 1; i <= NMU; ++i) XMU(i) = d.MU(i);
    phase::AzimuthValues V;
    for (int a = NMU + 1; a <= d.N; ++a)
        for (int b = 1; b <= a; ++b) {
            const std::size_t p = static_cast<std::size_t>(extra_pair(a, b));
            phase::weighted_azimuths(NCOEF, d.MU(a), d.MU(b), PFUNC, tables, V);
            phase::fourier_coefficients(V, tables, 1, NCOEF, layer.R[p], layer.T[p]);
            for (int m = 1; m <= NCOEF; ++m) {
                layer.R[p](m) /= 1.0 - F;
                layer.T[p](m) /= 1.0 - F;
            }
            factor[p] = interpolated_factor(RF, XMU, d.MU(a), d.MU(b), b);
        }
    // The renormalised geometry (transmission, or reflection for a back-peaked
    // phase function) of an extra row is scaled once more so that the row's
    // azimuth mean integrates to 1 over the quadrature, as RENORMG makes every
    // row of the quadrature do: light incident along an extra direction is
    // then conserved by a conservative layer. On a quadrature cosine that
    // factor is 1 within RENORMG's tolerance.
    Vec<double, MAXDIR> c;
    c.fill(1.0);
    for (int a = NMU + 1; a <= d.N; ++a) {
        double kept = 0.0, scaled = 0.0;
        for (int j = 1; j <= NMU; ++j) {
            const std::size_t p = static_cast<std::size_t>(extra_pair(a, j));
            const double PR = layer.R[p](1), PT = layer.T[p](1);
            kept += WT(j) * (reflection_peak ? PT : PR);
            scaled += WT(j) * factor[p] * (reflection_peak ? PR : PT);
        }
        if (scaled > 0.0) c(a) = (2.0 - kept) / scaled;
    }
    for (int a = NMU + 1; a <= d.N; ++a)
        for (int b = 1; b <= a; ++b) {
            const std::size_t p = static_cast<std::size_t>(extra_pair(a, b));
            const double k = factor[p] * (b <= NMU ? c(a) : std::sqrt(c(a) * c(b)));
            phase::FourierTerms& scaled = reflection_peak ? layer.R[p] : layer.T[p];
            for (int m = 1; m <= NCOEF; ++m) scaled(m) *= k;
        }
}

namespace {

void set_quadrature_block(DirMatrix& out, const Matrix11& core) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) out(i, j) = core(i, j);
}

// out(a, b) = f sum over the quadrature l of A(a, l) WT(l) / XMU(l) B(l, b),
// for every pair with a direction outside the quadrature: the rows a > 11
// (for b <= a when `symmetric`, mirrored), and for a non-symmetric product
// also the columns b > 11 of the quadrature rows. The quadrature blocks of
// A and B must be set where they are read.
void extra_product(DirMatrix& out, const DirMatrix& A, const DirMatrix& B, const Cosines& C, double f, int N,
                   bool symmetric) {
    auto sum = [&](int a, int b) {
        double s = 0.0;
        for (int l = 1; l <= NMU; ++l) s += A(a, l) * C(l) * B(l, b);
        return f * s;
    };
    for (int a = NMU + 1; a <= N; ++a)
        for (int b = 1; b <= (symmetric ? a : N); ++b) {
            out(a, b) = sum(a, b);
            if (symmetric) out(b, a) = out(a, b);
        }
    if (!symmetric)
        for (int a = 1; a <= NMU; ++a)
            for (int b = NMU + 1; b <= N; ++b) out(a, b) = sum(a, b);
}

Cosines quadrature_factors(const DoublingState& st) {
    Cosines C;
    for (int l = 1; l <= NMU; ++l) C(l) = st.WT(l) / st.XMU(l);
    return C;
}

// Two cosines closer than this are one direction in the depth integrals:
// the limit form then errs by about this much relative, the general form
// by the rounding error divided by it.
constexpr double COINCIDENT = 1e-8;
bool same(double x, double y) { return std::fabs(x - y) <= COINCIDENT; }

// The depth integrals of the starting layer (those of the quadrature, for
// any cosines), with e_x = exp(-tau / mu_x); each coincidence of cosines has
// its own limit form. `precise` forms the small differences with expm1, as
// the quadrature's do in the same mode.
struct Integrals {
    double TAU;
    bool precise;

    double e(double m) const { return std::exp(-TAU / m); }
    double stopped(double x, double y) const {
        return precise ? -std::expm1(-TAU * (1.0 / x + 1.0 / y)) : 1.0 - e(x) * e(y);
    }
    double diff(double x, double y) const {
        return precise ? e(y) * std::expm1(TAU * (1.0 / y - 1.0 / x)) : e(x) - e(y);
    }
    double G(double x, double y) const { return same(x, y) ? TAU / x * e(x) : x / (x - y) * diff(x, y); }
    double H(double x, double y) const { return x / (x + y) * stopped(x, y); }
    double XDN(double MA, double MB, double MK) const {
        if (!same(MK, MA)) return (H(MA, MB) - H(MK, MB)) / (4.0 * (MA - MK));
        return (MB / (MA + MB) * stopped(MA, MB) - TAU / MA * e(MA) * e(MB)) / (4.0 * (MA + MB));
    }
    double XUP(double MA, double MB, double MK) const { return (H(MA, MB) - e(MA) * G(MK, MB)) / (4.0 * (MA + MK)); }
    double U(double MA, double MB, double MK) const { return (G(MA, MB) - e(MA) * H(MK, MB)) / (4.0 * (MA + MK)); }
    double D(double MA, double MB, double MK) const {
        if (!same(MK, MA)) return (G(MA, MB) - G(MK, MB)) / (4.0 * (MA - MK));
        if (!same(MA, MB)) return (TAU / MA * e(MA) - MB / (MA - MB) * diff(MA, MB)) / (4.0 * (MA - MB));
        return TAU * TAU * e(MA) / (8.0 * MA * MA * MA);
    }
};

}  // namespace

void extra_term_matrices(const ExtraLayer& layer, int MTERM, const DoublingState& st, ExtraWork& x) {
    x.dirs = &layer.dirs;
    set_quadrature_block(x.S, st.S);
    set_quadrature_block(x.T, st.T);
    for (int a = NMU + 1; a <= layer.dirs.N; ++a)
        for (int b = 1; b <= a; ++b) {
            const std::size_t p = static_cast<std::size_t>(extra_pair(a, b));
            x.S(a, b) = x.S(b, a) = layer.R[p](MTERM);
            x.T(a, b) = x.T(b, a) = layer.T[p](MTERM);
        }
}

void extra_single_scattering(const ExtraWork& x, double WSC, double TAU, ExtraRows& rows) {
    const Directions& d = *x.dirs;
    const Integrals I{TAU, false};
    for (int a = NMU + 1; a <= d.N; ++a)
        for (int b = 1; b <= d.N; ++b) {
            const double MA = d.MU(a), MB = d.MU(b);
            const double SUM = 1.0 / MA + 1.0 / MB;
            rows.SS(a - NMU, b) = WSC * x.S(a, b) / SUM * (1.0 - std::exp(-SUM * TAU));
            // mu_a mu_b / (mu_a - mu_b) (e_a - e_b) = mu_b G(a, b); tau e_a on the diagonal.
            rows.TS(a - NMU, b) = WSC * x.T(a, b) * MB * I.G(MA, MB);
        }
}

void extra_starting_layer(const DoublingState& st, double FAC, ExtraWork& x) {
    const Directions& d = *x.dirs;
    const Integrals I{st.TAU0, st.EXACT};
    const double W = st.WSC;
    DirMatrix& S = x.S;
    DirMatrix& T = x.T;
    // Results into QO and QE first: the phase matrices are read throughout.
    for (int p = NMU + 1; p <= d.N; ++p)
        for (int q = 1; q <= p; ++q) {
            // The quadrature's order: a the larger cosine.
            const bool swap = d.MU(q) > d.MU(p);
            const int a = swap ? q : p, b = swap ? p : q;
            const double MA = d.MU(a), MB = d.MU(b);
            const double R1 = S(a, b) * W * MA * MB / (MA + MB) *
                              (st.EXACT ? I.stopped(MA, MB) : 1.0 - std::exp(-st.TAU0 * (1.0 / MA + 1.0 / MB)));
            const double T1 = T(a, b) * W * MB * I.G(MA, MB);
            double sumR = 0.0, sumT = 0.0;
            for (int k = 1; k <= NMU; ++k) {
                const double MK = d.MU(k), w = st.WT(k);
                sumR += w * (S(b, k) * T(k, a) * I.XDN(MA, MB, MK) + T(b, k) * S(k, a) * I.XUP(MA, MB, MK));
                sumT += w * (S(b, k) * S(k, a) * I.U(MA, MB, MK) + T(b, k) * T(k, a) * I.D(MA, MB, MK));
            }
            const double scale = 2.0 * MA * MB * W * W;
            x.QO(p, q) = x.QO(q, p) = R1 + FAC * scale * sumR;
            x.QE(p, q) = x.QE(q, p) = T1 + FAC * scale * sumT;
        }
    for (int p = NMU + 1; p <= d.N; ++p)
        for (int q = 1; q <= p; ++q) {
            S(p, q) = S(q, p) = x.QO(p, q);
            T(p, q) = T(q, p) = x.QE(p, q);
        }
    set_quadrature_block(S, st.S);
    set_quadrature_block(T, st.T);
}

namespace {

// The element-wise series of the quadrature's doubling step (seven powers,
// then a geometric tail of ratio r^2, r = W7 / W6) for one element of the
// powers; false where it does not settle.
bool series_element(const double* W, double& QO, double& QE) {
    const double r = W[6] == 0.0 ? 0.0 : W[7] / W[6];
    const double d = 1.0 - r * r;
    if (d > 0.0) {
        QO = W[1] + W[3] + W[5] + W[7] / d;
        QE = W[2] + W[4] + W[6] + r * W[7] / d;
        return true;
    }
    if (std::fabs(W[7] / W[1]) - 1e-6 > 0.0) return false;
    const double q = W[4] == 0.0 ? 0.0 : W[5] / W[4];
    const double r2 = (q > 1.0 || std::fabs(q) > 1e-4) ? 0.0 : q;
    const double d2 = 1.0 - r2 * r2;
    QO = W[1] + W[3] + W[5] / d2;
    QE = W[2] + W[4] + r2 * W[5] / d2;
    return true;
}

bool series_sums(const DoublingState& st, double f, ExtraWork& x) {
    const int N = x.dirs->N;
    const Cosines C = quadrature_factors(st);
    x.WORK(1) = x.S;
    for (int k = 2; k <= 7; ++k) extra_product(x.WORK(k), x.WORK(k - 1), x.S, C, f, N, true);
    for (int a = NMU + 1; a <= N; ++a)
        for (int b = 1; b <= a; ++b) {
            double W[8];
            for (int k = 1; k <= 7; ++k) W[k] = x.WORK(k)(a, b);
            if (!series_element(W, x.QO(a, b), x.QE(a, b))) return false;
            x.QO(b, a) = x.QO(a, b);
            x.QE(b, a) = x.QE(a, b);
        }
    return true;
}

// QE = R D QO and QO = R + R D QE, exact for the sums of the quadrature: the
// extra rows over the quadrature first, then the corner of extra pairs.
void exact_sums(const DoublingState& st, double f, ExtraWork& x) {
    const int N = x.dirs->N;
    const Cosines C = quadrature_factors(st);
    const DirMatrix& R = x.S;
    auto rdq = [&](int a, const DirMatrix& Q, int b) {  // f sum_l R(a, l) C(l) Q(l, b)
        double s = 0.0;
        for (int l = 1; l <= NMU; ++l) s += R(a, l) * C(l) * Q(l, b);
        return f * s;
    };
    for (int a = NMU + 1; a <= N; ++a)
        for (int b = 1; b <= NMU; ++b) {
            x.QE(a, b) = x.QE(b, a) = rdq(a, x.QO, b);
            x.QO(a, b) = x.QO(b, a) = R(a, b) + rdq(a, x.QE, b);
        }
    for (int a = NMU + 1; a <= N; ++a)
        for (int b = NMU + 1; b <= a; ++b) {
            x.QE(a, b) = x.QE(b, a) = rdq(a, x.QO, b);
            x.QO(a, b) = x.QO(b, a) = R(a, b) + rdq(a, x.QE, b);
        }
}

}  // namespace

void extra_reflection_sums(const DoublingState& st, double f, bool series, ExtraWork& x) {
    set_quadrature_block(x.QO, st.work.QO);
    set_quadrature_block(x.QE, st.work.QE);
    if (!series || !series_sums(st, f, x)) exact_sums(st, f, x);
    for (int i = 1; i <= x.dirs->N; ++i) x.E(i) = std::exp(-st.TAU0 / x.dirs->MU(i));
}

void extra_transmission_products(const DoublingState& st, double f, ExtraWork& x) {
    const int N = x.dirs->N;
    const Cosines C = quadrature_factors(st);
    extra_product(x.X1, x.QO, x.T, C, f, N, false);
    extra_product(x.X4, x.QE, x.T, C, f, N, false);
    extra_product(x.X3, x.T, x.T, C, f, N, true);
    set_quadrature_block(x.X1, st.work.WORK(1));
    set_quadrature_block(x.X4, st.work.WORK(4));
    extra_product(x.X6, x.T, x.X1, C, f, N, true);
    extra_product(x.X7, x.T, x.X4, C, f, N, true);
}

void extra_combine_halves(const DoublingState& st, ExtraWork& x) {
    const int N = x.dirs->N;
    const DirCosines& E = x.E;
    for (int a = NMU + 1; a <= N; ++a)
        for (int b = 1; b <= a; ++b) {
            const double EA = E(a), EB = E(b);
            x.S(a, b) = x.S(a, b) + EA * EB * x.QO(a, b) + EA * x.X1(a, b) + EB * x.X1(b, a) + x.X6(a, b);
            x.T(a, b) = (EA + EB) * x.T(a, b) + EA * EB * x.QE(a, b) + x.X3(a, b) + EA * x.X4(a, b) +
                        EB * x.X4(b, a) + x.X7(a, b);
            x.S(b, a) = x.S(a, b);
            x.T(b, a) = x.T(a, b);
        }
    set_quadrature_block(x.S, st.S);
    set_quadrature_block(x.T, st.T);
}

void extra_layer_rows(const ExtraWork& x, ExtraRows& rows) {
    rows.NE = x.dirs->extra();
    for (int e = 1; e <= rows.NE; ++e) rows.MU(e) = x.dirs->MU(NMU + e);
    for (int a = NMU + 1; a <= x.dirs->N; ++a)
        for (int b = 1; b <= x.dirs->N; ++b) {
            rows.S(a - NMU, b) = x.S(a, b);
            rows.T(a - NMU, b) = x.T(a, b);
        }
}

}  // namespace rt::doubling
