// The angular components of the large irregular particles: Fresnel
// reflection, the transmission lobe and Fraunhofer diffraction.
#include <gtest/gtest.h>

#include <cmath>

#include "particles/integral.hpp"
#include "particles/irregular_lobes.hpp"

namespace rt::particles {
namespace {

IrregularAngles angles() {
    IrregularAngles g;
    fill_irregular_angles(g);
    return g;
}

// Mean reflectance of a dielectric sphere, integral over the incidence
// angle i of R(i) sin 2i, with the textbook Fresnel amplitudes in cos i and
// the refraction angle t (Bohren & Huffman 2.7), by the midpoint rule.
double hemispherical_reflectance(double n) {
    const int N = 200000;
    const double half_pi = 1.5707963267948966;
    double sum = 0.0;
    for (int j = 0; j < N; ++j) {
        const double i = (j + 0.5) * half_pi / N;
        const double ci = std::cos(i);
        const double ct = std::sqrt(1.0 - std::sin(i) * std::sin(i) / (n * n));
        const double rs = (ci - n * ct) / (ci + n * ct);
        const double rp = (n * ci - ct) / (n * ci + ct);
        sum += 0.5 * (rs * rs + rp * rp) * std::sin(2.0 * i);
    }
    return sum * half_pi / N;
}

TEST(IrregularLobes, FresnelReflectionLimitsAndMeanReflectance) {
    const IrregularAngles g = angles();
    for (double n : {1.33, 1.5, 2.0}) {
        PhaseTable IR{};
        fresnel_reflection(n, 0.0, g, IR);
        EXPECT_DOUBLE_EQ(IR(1), 1.0) << "grazing incidence reflects totally, n = " << n;
        const double normal = (n - 1.0) / (n + 1.0);
        EXPECT_NEAR(IR(NANG), normal * normal, 1e-15) << "back-scattering is normal incidence, n = " << n;
        EXPECT_NEAR(INTEGRAL(IR, g.THETA), hemispherical_reflectance(n), 2e-6) << "n = " << n;
    }
}

TEST(IrregularLobes, AbsorbingIndexEntersThroughItsModulus) {
    const IrregularAngles g = angles();
    PhaseTable absorbing{}, modulus{};
    fresnel_reflection(1.5, 0.2, g, absorbing);
    fresnel_reflection(std::sqrt(1.5 * 1.5 + 0.2 * 0.2), 0.0, g, modulus);
    for (int i = 1; i <= NANG; ++i) EXPECT_NEAR(absorbing(i), modulus(i), 1e-15) << "entry " << i;
}

TEST(IrregularLobes, IndexBelowOneReflectsTotallyBeyondTheCriticalAngle) {
    // m = 0.75: total reflection for incidence beyond asin(0.75) = 48.6 deg,
    // scattering angles below 180 - 2 * 48.6 = 82.8 deg.
    const IrregularAngles g = angles();
    PhaseTable IR{};
    fresnel_reflection(0.75, 0.0, g, IR);
    for (int i = 1; i <= NANG; ++i) {
        ASSERT_TRUE(std::isfinite(IR(i))) << "entry " << i;
        if (g.THETA(i) <= 82.0) {
            EXPECT_EQ(IR(i), 1.0) << "theta " << g.THETA(i);
        } else if (g.THETA(i) >= 83.0) {
            EXPECT_LT(IR(i), 1.0) << "theta " << g.THETA(i);
        }
    }
}

TEST(IrregularLobes, TransmissionLobeShapes) {
    const IrregularAngles g = angles();
    PhaseTable IT{};
    transmission_lobe(1.0, 120.0, g, IT);  // G = 1: isotropic, e everywhere
    for (int i = 1; i <= NANG; ++i) EXPECT_DOUBLE_EQ(IT(i), std::exp(1.0));

    struct Lobe {
        double G, THETA_MIN;
        int extremum;  // grid entry of THETA_MIN
    };
    for (const Lobe l : {Lobe{4.0, 90.0, 181}, Lobe{0.25, 60.0, 151}, Lobe{3.0, 150.0, 241}}) {
        transmission_lobe(l.G, l.THETA_MIN, g, IT);
        // The exponent has its extremum at THETA_MIN: a minimum for G > 1
        // (forward and backward lobes), a maximum for G < 1.
        for (int i = 1; i <= NANG; ++i) {
            if (l.G > 1.0) {
                EXPECT_GE(IT(i), IT(l.extremum)) << "entry " << i;
            } else {
                EXPECT_LE(IT(i), IT(l.extremum)) << "entry " << i;
            }
        }
        // IT(0) / IT(THETA_MIN) = exp(-c1 THETA_MIN / 2) = G^(THETA_MIN / 180).
        EXPECT_NEAR(IT(1) / IT(l.extremum), std::pow(l.G, l.THETA_MIN / 180.0), 1e-12) << "G = " << l.G;
    }
}

TEST(IrregularLobes, DiffractionPatternOfASphere) {
    const IrregularAngles g = angles();
    for (double x : {0.8, 7.5, 250.0}) {
        PhaseTable D{};
        text::StringSink console;
        diffraction_pattern(x, g, D, console);
        EXPECT_TRUE(console.lines.empty());
        const double forward = x * x / (4.0 * 3.14159265358979);
        EXPECT_NEAR(D(1), forward, 1e-14 * forward);
        for (int i = 2; i <= 181; ++i) {
            const double t = g.THETA(i) * 3.14159265358979323846 / 180.0;
            const double z = x * std::sin(t);
            const double airy = 2.0 * std::cyl_bessel_j(1.0, z) / z;
            const double ref = airy * airy * forward * 0.5 * (1.0 + std::cos(t) * std::cos(t));
            EXPECT_NEAR(D(i), ref, 1e-9 * ref + 1e-14 * forward) << "x = " << x << ", theta " << g.THETA(i);
        }
        for (int i = 182; i <= NANG; ++i) EXPECT_EQ(D(i), D(181));
    }
}

}  // namespace
}  // namespace rt::particles
