#include "exact_adding.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "skyadd/startup.hpp"

namespace skytest {

namespace {
constexpr int N = rt::NMU;
}

Matrix11 identity() {
    Matrix11 m;
    for (int i = 1; i <= N; ++i) m(i, i) = 1.0;
    return m;
}

// Gauss-Jordan elimination with partial pivoting.
Matrix11 inverse(const Matrix11& m) {
    Matrix11 a = m;
    Matrix11 inv = identity();
    for (int c = 1; c <= N; ++c) {
        int p = c;
        for (int r = c + 1; r <= N; ++r)
            if (std::fabs(a(r, c)) > std::fabs(a(p, c))) p = r;
        if (a(p, c) == 0.0) throw std::runtime_error("singular matrix");
        for (int k = 1; k <= N; ++k) {
            std::swap(a(c, k), a(p, k));
            std::swap(inv(c, k), inv(p, k));
        }
        const double d = a(c, c);
        for (int k = 1; k <= N; ++k) {
            a(c, k) /= d;
            inv(c, k) /= d;
        }
        for (int r = 1; r <= N; ++r) {
            if (r == c) continue;
            const double f = a(r, c);
            for (int k = 1; k <= N; ++k) {
                a(r, k) -= f * a(c, k);
                inv(r, k) -= f * inv(c, k);
            }
        }
    }
    return inv;
}

Matrix11 wprod(const Matrix11& a, const Cosines& w, const Matrix11& b) {
    Matrix11 out;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            double s = 0.0;
            for (int k = 1; k <= N; ++k) s += a(i, k) * w(k) * b(k, j);
            out(i, j) = s;
        }
    return out;
}

Matrix11 transpose(const Matrix11& m) {
    Matrix11 t;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) t(i, j) = m(j, i);
    return t;
}

Matrix11 scaled(const Matrix11& m, double f) {
    Matrix11 s;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) s(i, j) = m(i, j) * f;
    return s;
}

namespace {

Matrix11 plus(const Matrix11& a, const Matrix11& b) {
    Matrix11 s;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) s(i, j) = a(i, j) + b(i, j);
    return s;
}
// diag(e) m and m diag(e).
Matrix11 rows_by(const Cosines& e, const Matrix11& m) {
    Matrix11 s;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) s(i, j) = e(i) * m(i, j);
    return s;
}
Matrix11 cols_by(const Matrix11& m, const Cosines& e) {
    Matrix11 s;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) s(i, j) = m(i, j) * e(j);
    return s;
}

// Light entering a at the top and leaving the pair at the top (R) and at the
// bottom (T). The downward field at the boundary solves
// d = T_a + E_a + Rb_a w R_b w d (direct incidence written as a column).
void one_way(const Slab& a, const Slab& b, const Cosines& w, Matrix11& R, Matrix11& T, InterfaceField* field) {
    // K = Rb_a w R_b; the diffuse downward field D = M (T_a + K w... ) with
    // M = (1 - Rb_a w R_b w)^-1 applied without ever forming w^-1.
    const Matrix11 K = wprod(a.Rb, w, b.R);
    Matrix11 IminusKw = identity();
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) IminusKw(i, j) -= K(i, j) * w(j);
    const Matrix11 Minv = inverse(IminusKw);
    // D = Minv (T_a + K diag(E_a)): the diffuse downward field at the boundary.
    Matrix11 D;
    {
        const Matrix11 src = plus(a.T, cols_by(K, a.E));
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                double s = 0.0;
                for (int k = 1; k <= N; ++k) s += Minv(i, k) * src(k, j);
                D(i, j) = s;
            }
    }
    // Upward field at the boundary: R_b applied to the diffuse and direct downward light.
    const Matrix11 U = plus(wprod(b.R, w, D), cols_by(b.R, a.E));
    R = plus(a.R, plus(wprod(a.Tb, w, U), rows_by(a.E, U)));
    T = plus(wprod(b.T, w, D), plus(cols_by(b.T, a.E), rows_by(b.E, D)));
    if (field) {
        field->D = D;
        field->U = U;
    }
}

Slab flipped(const Slab& s) {
    Slab f;
    f.R = s.Rb;
    f.Rb = s.R;
    f.T = s.Tb;
    f.Tb = s.T;
    f.E = s.E;
    return f;
}

}  // namespace

Slab combine(const Slab& a, const Slab& b, const Cosines& w, InterfaceField* field) {
    Slab out;
    one_way(a, b, w, out.R, out.T, field);
    one_way(flipped(b), flipped(a), w, out.Rb, out.Tb, nullptr);
    for (int k = 1; k <= N; ++k) out.E(k) = a.E(k) * b.E(k);
    return out;
}

Slab homogeneous(const Matrix11& S, const Matrix11& T, double tau, const Cosines& XMU) {
    Slab s;
    s.R = S;
    s.Rb = S;
    s.T = T;
    s.Tb = T;
    for (int k = 1; k <= N; ++k) s.E(k) = std::exp(-tau / XMU(k));
    return s;
}

Matrix11 single_reflection(double tau, double omega, double P, const Cosines& XMU) {
    Matrix11 m;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            const double mi = XMU(i), mj = XMU(j);
            m(i, j) = omega * P * mi * mj / (mi + mj) * -std::expm1(-tau * (1.0 / mi + 1.0 / mj));
        }
    return m;
}

Matrix11 single_transmission(double tau, double omega, double P, const Cosines& XMU) {
    Matrix11 m;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            const double mi = XMU(i), mj = XMU(j);
            // (e_i - e_j), without cancellation while e_i and e_j are close,
            // and without 0 x infinity for an opaque layer.
            const double a = tau / mj - tau / mi;
            const double difference =
                a > 700.0 ? std::exp(-tau / mi) - std::exp(-tau / mj) : std::exp(-tau / mj) * std::expm1(a);
            m(i, j) = i == j ? omega * P * tau * std::exp(-tau / mi) : omega * P * mi * mj / (mi - mj) * difference;
        }
    return m;
}

rt::db::TermRecord isotropic_layer(double tau, double omega, const rt::sky::Quadrature& q) {
    constexpr int DOUBLINGS = 30;
    const double tau0 = std::ldexp(tau, -DOUBLINGS);
    Slab s = homogeneous(single_reflection(tau0, omega, 1.0, q.XMU), single_transmission(tau0, omega, 1.0, q.XMU),
                         tau0, q.XMU);
    for (int n = 0; n < DOUBLINGS; ++n) s = combine(s, s, q.HWTOMU);
    rt::db::TermRecord r;
    r.W = omega;
    r.TAU = tau;
    // Symmetrise away the rounding of the doubling.
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            r.S(i, j) = 0.5 * (s.R(i, j) + s.R(j, i));
            r.T(i, j) = 0.5 * (s.T(i, j) + s.T(j, i));
        }
    r.SS = single_reflection(tau, omega, 1.0, q.XMU);
    r.TS = single_transmission(tau, omega, 1.0, q.XMU);
    return r;
}

Matrix11 lambert(double r, const Cosines& XMU) {
    Matrix11 m;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) m(i, j) = 4.0 * r * XMU(i) * XMU(j);
    return m;
}

double relative_difference(const Matrix11& a, const Matrix11& b) {
    double scale = 0.0, diff = 0.0;
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            scale = std::max(scale, std::fabs(b(i, j)));
            diff = std::max(diff, std::fabs(a(i, j) - b(i, j)));
        }
    return scale > 0.0 ? diff / scale : diff;
}

rt::sky::Quadrature standard_quadrature() {
    rt::sky::Quadrature q;
    rt::sky::set_up_quadrature(q);
    return q;
}

}  // namespace skytest
