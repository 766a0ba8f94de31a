/*
 * Computes Lorenz-Mie efficiencies and scattered intensities for one sphere, as reference values.
 * The continued fraction gives the logarithmic derivative at the top order only, and the downward
 * recurrence fills the lower orders from it. One upward pass then forms the coefficients a and b
 * and sums the efficiencies, and the angle loop reuses the stored coefficients for every
 * direction. Both x and m must be nonzero, since they are divisors.
 */
#include "particles/reference_mie.hpp"

#include <cmath>
#include <stdexcept>

namespace rt::testing {

namespace {

using ld = long double;
using cld = std::complex<long double>;

// D_n(z) = (n+1)/z - 1/((2n+3)/z - 1/((2n+5)/z - ...)) by the modified Lentz method.
cld lentz_log_derivative(int n, cld z) {
    const ld tiny = 1e-300L;
    cld f = ld(n + 1) / z;
    cld C = f;
    // Starting from D = 0, the first pass turns f into f - 1/b, the fraction cut after its second
    // term; each later pass takes in one more term.
    cld D = 0;
    for (int k = 1; k < 10000000; ++k) {
        const cld b = ld(2 * n + 2 * k + 1) / z;
        D = b - D;
        // A vanishing denominator is replaced by a tiny value so that the reciprocal stays finite.
        if (std::abs(D) < tiny) D = tiny;
        D = ld(1) / D;
        C = b - ld(1) / C;
        if (std::abs(C) < tiny) C = tiny;
        const cld delta = C * D;
        f *= delta;
        if (std::abs(delta - ld(1)) < 1e-19L) return f;
    }
    throw std::runtime_error("continued fraction did not converge");
}

}  // namespace

// Index 101 gives 10 degrees, 102 gives 11 and 271 gives 180.
std::vector<double> nominal_grid() {
    std::vector<double> t;
    for (int i = 1; i <= 271; ++i) t.push_back(i <= 101 ? 0.1 * (i - 1) : i - 91.0);
    return t;
}

ReferenceMie reference_mie(double x_in, double n_real, double k_imag, const std::vector<double>& theta_deg) {
    const ld x = x_in;
    const cld m(n_real, k_imag);
    const cld z = m * x;
    // For x = 1 this is int(7.05) + 30 = 37 orders.
    const int nmax = static_cast<int>(x_in + 4.05 * std::cbrt(x_in) + 2.0) + 30;

    std::vector<cld> D(static_cast<std::size_t>(nmax + 1));
    D[static_cast<std::size_t>(nmax)] = lentz_log_derivative(nmax, z);
    // Runs downward because rounding errors shrink in this direction, while upward they can grow
    // when the sphere absorbs.
    for (int n = nmax; n >= 1; --n) {
        const cld nz = ld(n) / z;
        D[static_cast<std::size_t>(n - 1)] = nz - ld(1) / (D[static_cast<std::size_t>(n)] + nz);
    }

    std::vector<cld> a(static_cast<std::size_t>(nmax + 1)), b(static_cast<std::size_t>(nmax + 1));
    ld psi0 = std::cos(x), psi1 = std::sin(x);   // psi_{-1}, psi_0
    ld chi0 = -std::sin(x), chi1 = std::cos(x);  // chi_{-1}, chi_0
    cld xi1(psi1, -chi1);
    ld sext = 0, ssca = 0;
    for (int n = 1; n <= nmax; ++n) {
        const ld psi = ld(2 * n - 1) / x * psi1 - psi0;
        const ld chi = ld(2 * n - 1) / x * chi1 - chi0;
        const cld xi(psi, -chi);
        const cld Dn = D[static_cast<std::size_t>(n)];
        // Here psi1 and xi1 still hold order n - 1, so they may be shifted only after an and bn
        // are formed.
        const cld ta = Dn / m + ld(n) / x;
        const cld tb = m * Dn + ld(n) / x;
        const cld an = (ta * psi - psi1) / (ta * xi - xi1);
        const cld bn = (tb * psi - psi1) / (tb * xi - xi1);
        a[static_cast<std::size_t>(n)] = an;
        b[static_cast<std::size_t>(n)] = bn;
        sext += ld(2 * n + 1) * (an.real() + bn.real());
        ssca += ld(2 * n + 1) * (std::norm(an) + std::norm(bn));
        psi0 = psi1;
        psi1 = psi;
        chi0 = chi1;
        chi1 = chi;
        xi1 = xi;
    }

    ReferenceMie r;
    r.QEXT = static_cast<double>(2 * sext / (x * x));
    r.QSCA = static_cast<double>(2 * ssca / (x * x));
    const ld deg = 3.14159265358979323846264338327950288L / 180;
    for (std::size_t j = 0; j <= theta_deg.size(); ++j) {
        // j == size(): the forward direction for S1_forward.
        const ld mu = j < theta_deg.size() ? std::cos(theta_deg[j] * deg) : ld(1);
        // With these starting values order 1 gives tau = mu, and the next pi is 3 mu.
        ld pim1 = 0, pin = 1;  // pi_{n-1}, pi_n
        cld S1 = 0, S2 = 0;
        for (int n = 1; n <= nmax; ++n) {
            const ld tau = n * mu * pin - (n + 1) * pim1;
            const ld fn = ld(2 * n + 1) / (ld(n) * (n + 1));
            S1 += fn * (a[static_cast<std::size_t>(n)] * pin + b[static_cast<std::size_t>(n)] * tau);
            S2 += fn * (a[static_cast<std::size_t>(n)] * tau + b[static_cast<std::size_t>(n)] * pin);
            const ld next = (ld(2 * n + 1) / n) * mu * pin - (ld(n + 1) / n) * pim1;
            pim1 = pin;
            pin = next;
        }
        if (j < theta_deg.size())
            r.S11.push_back(static_cast<double>((std::norm(S1) + std::norm(S2)) / 2));
        else
            r.S1_forward = std::complex<double>(static_cast<double>(S1.real()), static_cast<double>(S1.imag()));
    }
    return r;
}

}  // namespace rt::testing
