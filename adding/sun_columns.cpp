#include "adding/sun_columns.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/stop.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;

// exp(-TAU / mu), cut to 0 beyond 100 optical depths as ADDUP cuts it.
double cut_transmission(double TAU, double mu) {
    const double x = TAU / mu;
    return x <= 100.0 ? std::exp(-x) : 0.0;
}

}  // namespace

SunDirections sun_directions(const SolarGeometry& sun) {
    SunDirections sd;
    std::vector<double> angles;
    for (int I = 1; I <= sun.NTHETA; ++I) {
        auto at = std::find(angles.begin(), angles.end(), sun.THETA0(I));
        if (at == angles.end()) {
            angles.push_back(sun.THETA0(I));
            sd.MU0(++sd.NS) = sun.XMU0(I);
            at = angles.end() - 1;
        }
        sd.of_level(I) = static_cast<int>(at - angles.begin()) + 1;
    }
    return sd;
}

void SunColumnWork::open(const std::string& extra_path) {
    on = std::filesystem::exists(extra_path);
    if (on && !extra.open(extra_path)) throw InputError(extra_path, 0, "cannot be opened for reading");
}

void load_sun_columns(SunColumnWork& x, const LoaderState& ld, const CaseData& cs, const SunDirections& sd, int M,
                      int L) {
    x.R1.fill(0.0);
    x.T1.fill(0.0);
    x.SS.fill(0.0);
    x.TS.fill(0.0);
    if (M > cs.MAXCO(L)) return;
    const int NREC = ld.LREC(L) + M;
    db::ExtraTermRecord& r = *x.record;
    if (!x.extra.read_term(NREC, r) || r.NE < sd.NS)
        throw InputError("TAPE10X.DAT", 0,
                         "has no rows of the " + std::to_string(sd.NS) + " suns for record " + std::to_string(NREC) +
                             " of TAPE10I.DAT: run layerbuild again");
    // Row s of the record is sun s; its values over the quadrature are the
    // column of that sun (the matrices are symmetric).
    for (int s = 1; s <= sd.NS; ++s)
        for (int i = 1; i <= N; ++i) {
            x.R1(i, s) = r.S(s, i);
            x.T1(i, s) = r.T(s, i);
            x.SS(i, s) = r.SS(s, i);
            x.TS(i, s) = r.TS(s, i);
        }
}

void addup_sun_columns(const Quadrature& q, const AddupWork& wk, const SunDirections& sd, double TAU,
                       const Matrix11& R1, const Matrix11& T1, bool nothing_below, bool not_scattering,
                       SunColumnWork& x, int M) {
    if (nothing_below) {
        x.RB = x.R1;
        return;
    }
    Cosines E;
    for (int k = 1; k <= N; ++k) E(k) = cut_transmission(TAU, q.XMU(k));
    if (not_scattering) {
        for (int s = 1; s <= sd.NS; ++s)
            for (int i = 1; i <= N; ++i) x.RB(i, s) = E(i) * x.RB(i, s) * cut_transmission(TAU, sd.MU0(s));
        return;
    }
    const Cosines& w = product_weights(q, M);
    const Matrix11& B = wk.B;
    for (int s = 1; s <= sd.NS; ++s) {
        // B(., s) = RB(., s) + B w R1 w RB(., s): the bounces of the light
        // the atmosphere below reflects from sun s.
        double v[N + 1];
        for (int k = 1; k <= N; ++k) {
            double t = 0.0;
            for (int l = 1; l <= N; ++l) t += R1(k, l) * w(l) * x.RB(l, s);
            v[k] = w(k) * t;
        }
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += B(i, k) * v[k];
            x.B(i, s) = x.RB(i, s) + t;
        }
        // RB = R1 + (E + T1 w) B (E + w T1), column s, with A = B w T1.
        const double Es = cut_transmission(TAU, sd.MU0(s));
        double A_col[N + 1], A_row[N + 1];
        for (int i = 1; i <= N; ++i) {
            double a = 0.0, b = 0.0;
            for (int k = 1; k <= N; ++k) {
                a += B(i, k) * w(k) * x.T1(k, s);   // A(i, s)
                b += x.B(k, s) * w(k) * T1(k, i);   // A(s, i) = sum_k B(s, k) w(k) T1(k, i)
            }
            A_col[i] = a;
            A_row[i] = b;
        }
        for (int i = 1; i <= N; ++i) {
            double ctA = 0.0;
            for (int k = 1; k <= N; ++k) ctA += w(k) * T1(k, i) * A_col[k];
            x.RB(i, s) = x.R1(i, s) + E(i) * x.B(i, s) * Es + E(i) * A_col[i] + A_row[i] * Es + ctA;
        }
    }
}

namespace {

// out(., s) = M w v(., s) summed over the quadrature: a matrix applied to
// one column.
void apply(const Matrix11& M, const Cosines& w, const SunColumns& v, int s, double* out) {
    for (int i = 1; i <= N; ++i) {
        double t = 0.0;
        for (int k = 1; k <= N; ++k) t += M(i, k) * w(k) * v(k, s);
        out[i] = t;
    }
}

}  // namespace

void start_downward_columns(SunColumnWork& x) {
    x.R = x.R1;
    x.X1 = x.T1;
    x.SSA = x.TS;
}

void adddn_sun_columns(const Quadrature& q, const AdddnWork& wk, const SunDirections& sd, double TAUC, double TAU,
                       const Matrix11& X2, const Matrix11& X1, const Matrix11& T, bool block_reflects,
                       bool slab_reflects, SunColumnWork& x, int M) {
    Cosines EC, EB;
    for (int k = 1; k <= N; ++k) {
        EC(k) = std::exp(-TAUC / q.XMU(k));
        EB(k) = std::exp(-TAU / q.XMU(k));
    }
    const SunColumns& S = x.R1;   // the block's reflection and diffuse transmission
    const SunColumns& Tc = x.T1;
    for (int s = 1; s <= sd.NS; ++s) {
        const double ECs = std::exp(-TAUC / sd.MU0(s));
        if (!block_reflects) {
            for (int i = 1; i <= N; ++i) x.X1(i, s) = EB(i) * x.X1(i, s);
            continue;
        }
        if (!slab_reflects) {
            for (int i = 1; i <= N; ++i) {
                x.R(i, s) = EC(i) * ECs * S(i, s);
                x.X1(i, s) = Tc(i, s) * ECs;
            }
            continue;
        }
        const Cosines& w = product_weights(q, M);
        // SB(., s) = S(., s) + SB w X2 w S(., s); SQ(., s) = X2 w SB(., s).
        double v[N + 1], u[N + 1];
        apply(X2, w, S, s, v);
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += wk.SB(i, k) * w(k) * v[k];
            x.SB(i, s) = S(i, s) + t;
        }
        apply(X2, w, x.SB, s, u);
        for (int i = 1; i <= N; ++i) x.SQ(i, s) = u[i];
        // H = SB w X1: its column s, and its row s from the column of SB.
        double H[N + 1], Hrow[N + 1];
        apply(wk.SB, w, x.X1, s, H);
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += x.SB(k, s) * w(k) * X1(k, i);
            Hrow[i] = t;
        }
        // X1 = T EC + EB X1 + EB SQ EC + T F + L EC + EB SQ F + L F, column s,
        // with F = w X1 and L = G^T SQ, G = w T, all of the slab on entry.
        double TF[N + 1], SQF[N + 1], Lc[N + 1], LF[N + 1];
        apply(T, w, x.X1, s, TF);
        apply(wk.SQ, w, x.X1, s, SQF);
        apply(wk.L, w, x.X1, s, LF);
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += w(k) * T(k, i) * x.SQ(k, s);
            Lc[i] = t;
        }
        for (int i = 1; i <= N; ++i) {
            double fh = 0.0;
            for (int k = 1; k <= N; ++k) fh += w(k) * X1(k, i) * H[k];
            const double R = x.R(i, s) + EC(i) * x.SB(i, s) * ECs + ECs * Hrow[i] + EC(i) * H[i] + fh;
            const double X1new = Tc(i, s) * ECs + EB(i) * x.X1(i, s) + EB(i) * x.SQ(i, s) * ECs + TF[i] +
                                 Lc[i] * ECs + EB(i) * SQF[i] + LF[i];
            x.R(i, s) = R;
            u[i] = X1new;
        }
        for (int i = 1; i <= N; ++i) x.X1(i, s) = u[i];
    }
}

void between_sun_columns(const Quadrature& q, const BetweenWork& wk, const SunDirections& sd, double TAUC,
                         const Matrix11& X2, const Matrix11& RB, int I, SunColumnWork& x, int M) {
    const SunColumns& RBc = x.RBELOW(I);
    constexpr double FOUR_PI = 12.56637061436;
    bool nothing_below = true;
    for (int j = 1; j <= N && nothing_below; ++j)
        for (int i = 1; i <= N; ++i)
            if (RB(i, j) != 0.0) nothing_below = false;
    const double qf = M == 1 ? 0.5 : 0.25;
    Cosines w;
    for (int k = 1; k <= N; ++k) w(k) = qf * q.WT(k) / q.XMU(k);
    for (int s = 1; s <= sd.NS; ++s) {
        if (nothing_below) {
            for (int j = 1; j <= N; ++j) {
                x.D(j, s) = x.X1(j, s) / (FOUR_PI * q.XMU(j));
                x.U(j, s) = 0.0;
            }
            continue;
        }
        const double g = std::exp(-TAUC / sd.MU0(s));
        // Dsum(., s) = RB(., s) + Dsum w X2 w RB(., s); C(., s) = X2 w Dsum(., s).
        double v[N + 1], Dsum[N + 1], C[N + 1], B2[N + 1], A2[N + 1];
        apply(X2, w, RBc, s, v);
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += wk.Dsum(i, k) * w(k) * v[k];
            Dsum[i] = RBc(i, s) + t;
        }
        for (int i = 1; i <= N; ++i) {
            double t = 0.0;
            for (int k = 1; k <= N; ++k) t += X2(i, k) * w(k) * Dsum[k];
            C[i] = t;
        }
        apply(wk.C, w, x.X1, s, B2);
        apply(wk.Dsum, w, x.X1, s, A2);
        for (int j = 1; j <= N; ++j) {
            const double m = FOUR_PI * q.XMU(j);
            x.D(j, s) = (g * C[j] + x.X1(j, s) + B2[j]) / m;
            x.U(j, s) = (g * Dsum[j] + A2[j]) / m;
        }
    }
}

}  // namespace rt::sky
