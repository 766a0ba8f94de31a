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

}  // namespace rt::sky
