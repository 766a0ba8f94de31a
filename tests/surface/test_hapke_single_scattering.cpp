// The Hapke ground's Fourier terms against the single scattering the adding
// program puts in their place.
//
// The ground's term records carry SS = S: the adding program takes the
// ground's whole Fourier series away as single scattering and adds in its
// place, for viewing cosine mu, solar cosine mu0 and azimuth phi, the exact
// ground term
//     w mu0 mu / (mu0 + mu) (H(mu) H(mu0) + P(Theta) - 1),
// H(x) = (1 + 2x) / (1 + gamma x), gamma = 2 sqrt(1 - w), P read from the
// ground's phase-function record, attenuated by exp(-tau/mu0) from the top.
// Both are in the same S-function form, 4 mu mu0 times the reflection
// function, and become the radiance F0 S / (4 pi mu) with the same factor. So
// with the attenuation left out, the Fourier series of HAPFOUR summed over
// the terms, sum_m PR(m) cos((m - 1) phi), must be that ground term; for
// mu = mu0 and phi = 180 degrees it is what the geometric albedo takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"
#include "surface/hapke.hpp"

namespace {

using rt::surface::HapkeParameters;

// Degrees per radian as the single-scattering sums write it.
constexpr double DEG = 57.29577951;

// The phase-function angles in radians as the adding program tabulates them:
// 0 to 10 degrees in steps of 0.1, then 11 to 180 in steps of 1.
rt::PhaseTable angles_in_radians() {
    rt::PhaseTable ANGR;
    for (int k = 1; k <= rt::NANG; ++k)
        ANGR(k) = (k <= 101 ? (k - 1) * 0.1 : 10.0 + (k - 101)) * 0.017453292519943278;
    return ANGR;
}

// The ground term of the upward single scattering, unattenuated.
double single_scattering_ground(double mu, double mu0, double phi_deg, double w, const rt::PhaseTable& PFUNC,
                                const rt::PhaseTable& ANGR) {
    const double cos_theta =
        std::cos(phi_deg / DEG) * std::sqrt(1.0 - mu0 * mu0) * std::sqrt(1.0 - mu * mu) - mu * mu0;
    const double theta_deg = DEG * std::acos(std::clamp(cos_theta, -1.0, 1.0));
    const double P = rt::LAGRN2(ANGR.data(), PFUNC.data(), rt::NANG, theta_deg / DEG);
    const double gamma = 2.0 * std::sqrt(1.0 - w);
    auto H = [gamma](double x) { return (1.0 + 2.0 * x) / (1.0 + gamma * x); };
    return w * mu0 * mu / (mu0 + mu) * (H(mu) * H(mu0) + P - 1.0);
}

struct GroundCase {
    const char* name;
    double w;
    HapkeParameters p;
};

void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }

class HapkeSingleScattering : public ::testing::TestWithParam<GroundCase> {
protected:
    rt::phase::AngularTables tables;
    rt::Cosines XMU, WT;
    rt::PhaseTable ANGR = angles_in_radians();
    rt::PhaseTable PFUNC;
    void SetUp() override {
        rt::PhaseTable one;
        one.fill(1.0);
        rt::phase::PHASD(one, tables);
        rt::GAULEG(0.0, 1.0, XMU, WT, 11);
        rt::surface::hapke_phase_function(GetParam().p, PFUNC);
    }
    // The ground's reflection at azimuth phi (degrees) from its Fourier terms.
    double fourier_sum(double mu, double mu0, double phi_deg) const {
        rt::phase::FourierTerms PR, PT;
        rt::surface::HAPFOUR(rt::phase::MAXTERMS, mu, mu0, GetParam().w, PFUNC, tables, PR, PT);
        double sum = 0.0;
        for (int m = 1; m <= rt::phase::MAXTERMS; ++m) sum += PR(m) * std::cos((m - 1) * phi_deg / DEG);
        return sum;
    }
};

TEST_P(HapkeSingleScattering, FourierSeriesSumsToTheExactGroundTerm) {
    const double w = GetParam().w;
    const struct {
        double mu, mu0;
    } pairs[] = {{XMU(1), XMU(11)}, {XMU(4), XMU(7)}, {XMU(9), XMU(2)}, {0.2, 0.65}, {0.83, 0.41}};
    for (const auto& c : pairs)
        for (double phi : {0.0, 40.0, 90.0, 137.0, 180.0}) {
            const double exact = single_scattering_ground(c.mu, c.mu0, phi, w, PFUNC, ANGR);
            EXPECT_NEAR(fourier_sum(c.mu, c.mu0, phi), exact, 2e-5 * exact)
                << "mu " << c.mu << " mu0 " << c.mu0 << " phi " << phi;
        }
}

TEST_P(HapkeSingleScattering, BackscatteringDiagonalOfTheGeometricAlbedo) {
    // mu = mu0 and phi = 180: the scattering angle is 180 degrees, the top of
    // the opposition surge. Near it the phase angle is g = sin(theta) |pi - phi|
    // and the surge B0 / (1 + tan(g/2) / h) falls with the slope B0 / (2h), so
    // the reflectance has a cusp of slope s in phi there; the coefficients of
    // such a cusp fall off as 4 s / (pi m^2), and the series cut after N
    // terms misses about 2 s / (pi N) at the cusp. Without a surge the
    // reflectance is smooth and the series converges like the others.
    const double w = GetParam().w;
    const HapkeParameters& p = GetParam().p;
    const double N = rt::phase::MAXTERMS;
    for (int k = 1; k <= rt::NMU; ++k) {
        const double mu = XMU(k);
        const double exact = single_scattering_ground(mu, mu, 180.0, w, PFUNC, ANGR);
        const double lobes_backward = PFUNC(rt::NANG) / (1.0 + p.B0);  // P at phase angle 0
        const double slope =
            p.B0 == 0.0 ? 0.0 : w * mu / 2.0 * lobes_backward * p.B0 / (2.0 * p.H) * std::sqrt(1.0 - mu * mu);
        const double truncation = 2.0 * slope / (3.14159265358979 * N);
        EXPECT_NEAR(fourier_sum(mu, mu, 180.0), exact, 2e-5 * exact + 1.5 * truncation) << "mu " << mu;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, HapkeSingleScattering,
    ::testing::Values(GroundCase{"backward_lobe_no_surge", 0.6, {0.0, 0.3, 0.7, 0.0}},
                      GroundCase{"forward_lobe_with_surge", 0.6, {0.8, 0.25, 0.2, 0.3}},
                      GroundCase{"conservative_grains_narrow_surge", 1.0, {0.5, 0.2, 0.3, 0.1}},
                      GroundCase{"dark_grains", 0.15, {0.4, 0.4, 0.9, 0.06}}),
    [](const ::testing::TestParamInfo<GroundCase>& param) { return std::string(param.param.name); });

}  // namespace
