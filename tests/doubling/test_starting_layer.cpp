#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "doubling/exxp.hpp"
#include "doubling/starting_layer.hpp"
#include "doubling/doubling_fixture.hpp"
#include "phase/phase_functions.hpp"

namespace {

using rt::Matrix11;
using rt::NMU;
using rt::doubling::DoublingState;

// First- and second-order reflection and transmission of a homogeneous layer
// by direct numerical integration over depth (Gauss-Legendre on every depth
// interval), for the azimuth-mean term and incident flux pi: the source of
// single scattering at depth t is (w/4) P e^(-t/mu_a), the internal singly
// scattered intensities are integrated from it, the second-order source is
// (w/2) sum_k WT(k) P I1(t, k), and the emerging intensity I gives the
// S-function 4 mu_b I.
struct DepthIntegration {
    static constexpr int NG = 64;
    const DoublingState& st;
    double w, tau;
    std::vector<double> x, wx;  // Gauss-Legendre on [0, 1]

    explicit DepthIntegration(const DoublingState& s) : st(s), w(s.WSC), tau(s.TAU0), x(NG), wx(NG) {
        rt::GAULEG(0.0, 1.0, x, wx, NG);
    }
    template <class Fn>
    double integrate(double lo, double hi, Fn f) const {
        double sum = 0.0;
        for (int n = 0; n < NG; ++n) sum += wx[n] * f(lo + (hi - lo) * x[n]);
        return (hi - lo) * sum;
    }
    double mu(int k) const { return st.XMU(k); }
    // Singly scattered intensity at depth t in direction k, going down / up.
    double down1(int a, int k, double t) const {
        return integrate(0.0, t, [&](double s) {
            return 0.25 * w * st.T(k, a) * std::exp(-s / mu(a)) * std::exp(-(t - s) / mu(k)) / mu(k);
        });
    }
    double up1(int a, int k, double t) const {
        return integrate(t, tau, [&](double s) {
            return 0.25 * w * st.S(k, a) * std::exp(-s / mu(a)) * std::exp(-(s - t) / mu(k)) / mu(k);
        });
    }
    void first_order(Matrix11& R1, Matrix11& T1) const {
        for (int a = 1; a <= NMU; ++a)
            for (int b = 1; b <= NMU; ++b) {
                R1(b, a) = 4.0 * mu(b) * integrate(0.0, tau, [&](double t) {
                    return 0.25 * w * st.S(b, a) * std::exp(-t / mu(a)) * std::exp(-t / mu(b)) / mu(b);
                });
                T1(b, a) = 4.0 * mu(b) * integrate(0.0, tau, [&](double t) {
                    return 0.25 * w * st.T(b, a) * std::exp(-t / mu(a)) * std::exp(-(tau - t) / mu(b)) / mu(b);
                });
            }
    }
    void second_order(Matrix11& R2, Matrix11& T2) const {
        for (int a = 1; a <= NMU; ++a) {
            // Internal fields on the outer depth nodes.
            std::vector<double> dn(NG * NMU), upw(NG * NMU);
            for (int n = 0; n < NG; ++n)
                for (int k = 1; k <= NMU; ++k) {
                    dn[n * NMU + k - 1] = down1(a, k, tau * x[n]);
                    upw[n * NMU + k - 1] = up1(a, k, tau * x[n]);
                }
            for (int b = 1; b <= NMU; ++b) {
                double r = 0.0, t2 = 0.0;
                for (int n = 0; n < NG; ++n) {
                    const double t = tau * x[n];
                    double Jup = 0.0, Jdown = 0.0;
                    for (int k = 1; k <= NMU; ++k) {
                        const double Id = dn[n * NMU + k - 1], Iu = upw[n * NMU + k - 1];
                        Jup += st.WT(k) * (st.S(b, k) * Id + st.T(b, k) * Iu);
                        Jdown += st.WT(k) * (st.T(b, k) * Id + st.S(b, k) * Iu);
                    }
                    Jup *= 0.5 * w;
                    Jdown *= 0.5 * w;
                    r += wx[n] * Jup * std::exp(-t / mu(b)) / mu(b);
                    t2 += wx[n] * Jdown * std::exp(-(tau - t) / mu(b)) / mu(b);
                }
                R2(b, a) = 4.0 * mu(b) * tau * r;
                T2(b, a) = 4.0 * mu(b) * tau * t2;
            }
        }
    }
};

struct StartingLayer : ::testing::Test {
    DoublingState st;
    StartingLayer() { rt::testing::set_quadrature(st); }
};

TEST_F(StartingLayer, BothOrdersAgreeWithADirectDepthIntegration) {
    struct Case {
        const char* name;
        rt::PhaseTable P;
        double w, tau;
    };
    const Case cases[] = {
        {"isotropic, conservative", rt::testing::isotropic(), 1.0, 0.3},
        {"Henyey-Greenstein g = 0.6", rt::testing::henyey_greenstein_table(0.6), 0.9, 0.3},
        {"Rayleigh, thin", rt::testing::tabulate(rt::testing::rayleigh), 0.7, 0.01},
    };
    for (const auto& c : cases)
        for (const bool precise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (precise ? ", free of cancellation" : ""));
            rt::testing::set_phase_matrices(st, c.P, 1);
            st.WSC = c.w;
            st.TAU0 = c.tau;
            st.EXACT = precise;
            Matrix11 R1, T1, R2, T2, R1n, T1n, R2n, T2n;
            rt::doubling::FRSTORDR(st, R1, T1);
            rt::doubling::SCNDORDR(st, R2, T2);
            const DepthIntegration numeric(st);
            numeric.first_order(R1n, T1n);
            numeric.second_order(R2n, T2n);
            EXPECT_TRUE(rt::testing::matrices_agree(R1, R1n, 1e-10));
            EXPECT_TRUE(rt::testing::matrices_agree(T1, T1n, 1e-10));
            EXPECT_TRUE(rt::testing::matrices_agree(R2, R2n, 1e-8));
            EXPECT_TRUE(rt::testing::matrices_agree(T2, T2n, 1e-8));
            for (const Matrix11* m : {&R1, &T1, &R2, &T2}) EXPECT_TRUE(rt::testing::symmetric(*m));
        }
}

// A starting layer of the thick layers' and the accurate mode's depths
// (2^-25 to 2^-19) scatters a fraction tau0 / mu of the light; formed as
// differences of attenuation factors near 1, that fraction keeps only an
// absolute accuracy of 1e-16, a relative one of up to 1e-7 at 2^-30. In a
// conservative layer the error acts as an albedo off by as much, which
// doubling to tau = 1e5 amplified to a budget error of 5e-3 (HG g = 0.6).
// Free of cancellation (EXACT), the light the layer scatters is the light
// it stops, 1 - exp(-tau0 / mu), to rounding.
TEST_F(StartingLayer, AVeryThinConservativeLayerScattersWhatItStops) {
    st.S.fill(1.0);  // isotropic: (1/2) sum_j WT(j) (S + T) = 1 to rounding
    st.T.fill(1.0);
    st.WSC = 1.0;
    struct Case {
        int n;             // tau0 = 2^-n
        double precise;    // tolerance free of cancellation: rounding, and at 2^-19
                           // the light scattered three times or more
        double standard;   // what the standard forms lose at least, or 0
    };
    for (const Case& c : {Case{30, 1e-13, 1e-8}, Case{25, 1e-13, 1e-9}, Case{19, 1e-10, 0.0}})
        for (const bool precise : {false, true}) {
            SCOPED_TRACE("tau0 = 2^-" + std::to_string(c.n) + (precise ? ", free of cancellation" : ""));
            const double tau = std::ldexp(1.0, -c.n);
            st.TAU0 = tau;
            st.EXACT = precise;
            Matrix11 R1, T1, R2, T2;
            rt::doubling::FRSTORDR(st, R1, T1);
            rt::doubling::SCNDORDR(st, R2, T2);
            double worst = 0.0;
            for (int a = 1; a <= NMU; ++a) {
                double scattered = 0.0;
                for (int i = 1; i <= NMU; ++i)
                    scattered += st.WT(i) * (R1(i, a) + R2(i, a) + T1(i, a) + T2(i, a)) / (2.0 * st.XMU(a));
                const double stopped = -std::expm1(-tau / st.XMU(a));
                worst = std::max(worst, std::fabs(scattered / stopped - 1.0));
            }
            if (precise) {
                EXPECT_LT(worst, c.precise);
            } else {
                EXPECT_GT(worst, c.standard) << "the standard forms lose the relative accuracy";
            }
        }
}

// The special forms for coincident cosines must be the limits of the general
// ones: moving cosine 7 onto cosine 6 (with no quadrature weight, and the
// phase matrices of cosine 6) makes the general formulas approach them.
TEST_F(StartingLayer, CoincidentCosinesGiveTheLimitsOfTheGeneralFormulas) {
    rt::testing::set_phase_matrices(st, rt::testing::henyey_greenstein_table(0.5), 1);
    st.WSC = 0.95;
    st.TAU0 = 0.2;
    st.WT(7) = 0.0;
    for (int j = 1; j <= NMU; ++j) {
        st.S(7, j) = st.S(j, 7) = st.S(6, j);
        st.T(7, j) = st.T(j, 7) = st.T(6, j);
    }
    st.S(7, 7) = st.S(6, 6);
    st.T(7, 7) = st.T(6, 6);
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "free of cancellation" : "standard forms");
        st.EXACT = precise;
        DoublingState near = st;
        near.XMU(7) = st.XMU(6) * (1.0 + 1e-5);

        Matrix11 R1, T1, R2, T2, nR1, nT1, nR2, nT2;
        rt::doubling::FRSTORDR(st, R1, T1);
        rt::doubling::SCNDORDR(st, R2, T2);
        rt::doubling::FRSTORDR(near, nR1, nT1);
        rt::doubling::SCNDORDR(near, nR2, nT2);
        const std::pair<const Matrix11*, const Matrix11*> pairs[] = {
            {&R1, &nR1}, {&T1, &nT1}, {&R2, &nR2}, {&T2, &nT2}};
        for (const auto& [exact, moved] : pairs) {
            for (int b = 1; b <= NMU; ++b) {
                if (b == 7) continue;
                // (b, 6) with the limit forms where b = 6, against (b, 7) with the general ones.
                EXPECT_NEAR((*moved)(b, 7), (*exact)(b, 6), 1e-4 * std::fabs((*exact)(b, 6))) << "row " << b;
            }
            EXPECT_NEAR((*moved)(7, 7), (*exact)(6, 6), 1e-4 * std::fabs((*exact)(6, 6)));
        }
    }
}

TEST_F(StartingLayer, ThinLayersScaleAsTheOrderOfScattering) {
    rt::testing::set_phase_matrices(st, rt::testing::henyey_greenstein_table(0.4), 1);
    st.WSC = 1.0;
    Matrix11 R1a, T1a, R2a, T2a, R1b, T1b, R2b, T2b;
    st.TAU0 = 1e-5;
    rt::doubling::FRSTORDR(st, R1a, T1a);
    rt::doubling::SCNDORDR(st, R2a, T2a);
    st.TAU0 = 2e-5;
    rt::doubling::FRSTORDR(st, R1b, T1b);
    rt::doubling::SCNDORDR(st, R2b, T2b);
    for (int i = 1; i <= NMU; ++i)
        for (int j = 1; j <= NMU; ++j) {
            // Corrections of relative order tau / mu (up to 2e-3 at the
            // most grazing cosine) and rounding in the closed forms.
            EXPECT_NEAR(R1b(i, j) / R1a(i, j), 2.0, 1e-2);
            EXPECT_NEAR(T1b(i, j) / T1a(i, j), 2.0, 1e-2);
            EXPECT_NEAR(R2b(i, j) / R2a(i, j), 4.0, 2e-2);
            EXPECT_NEAR(T2b(i, j) / T2a(i, j), 4.0, 2e-2);
        }
}

TEST(Exxp, IsExactlyZeroAtAndBelowTheGuard) {
    EXPECT_EQ(rt::doubling::EXXP(-179.0), 0.0);
    EXPECT_EQ(rt::doubling::EXXP(-500.0), 0.0);
    EXPECT_EQ(rt::doubling::EXXP(-178.9999), std::exp(-178.9999));
    EXPECT_GT(rt::doubling::EXXP(-178.9999), 0.0);
    EXPECT_EQ(rt::doubling::EXXP(0.0), 1.0);
    EXPECT_EQ(rt::doubling::EXXP(-1.5), std::exp(-1.5));
}

// What the starting layer keeps of its thickness and cosines is the same
// as a fresh state computes: after another thickness, after moved cosines,
// and back. Both versions of the second-order kernel give the same bytes.
TEST_F(StartingLayer, KeptIntegralsAndBothKernelsGiveTheBytesOfAFreshState) {
    rt::testing::set_phase_matrices(st, rt::testing::henyey_greenstein_table(0.7), 4, 2);
    st.WSC = 0.93;
    struct Step {
        double TAU0;
        double moved;  // factor on XMU(4)
    };
    for (const Step& step : {Step{0.01, 1.0}, Step{0.02, 1.0}, Step{0.02, 1.001}, Step{0.01, 1.0}}) {
        SCOPED_TRACE("TAU0 " + std::to_string(step.TAU0) + ", XMU(4) times " + std::to_string(step.moved));
        DoublingState& kept = st;
        auto fresh = std::make_unique<DoublingState>(st);
        fresh->work.starting.valid = false;
        rt::testing::set_quadrature(*fresh);
        fresh->XMU(4) *= step.moved;
        kept.XMU = fresh->XMU;
        kept.TAU0 = fresh->TAU0 = step.TAU0;
        Matrix11 R1, T1, R2, T2, fR1, fT1, fR2, fT2, nR2, nT2;
        rt::doubling::FRSTORDR(kept, R1, T1);
        rt::doubling::SCNDORDR(kept, R2, T2);
        rt::doubling::FRSTORDR(*fresh, fR1, fT1);
        rt::doubling::SCNDORDR(*fresh, fR2, fT2, rt::VectorWidth::narrow);
        rt::doubling::SCNDORDR(kept, nR2, nT2, rt::VectorWidth::narrow);
        EXPECT_EQ(R1, fR1);
        EXPECT_EQ(T1, fT1);
        EXPECT_EQ(R2, fR2);
        EXPECT_EQ(T2, fT2);
        EXPECT_EQ(nR2, R2);
        EXPECT_EQ(nT2, T2);
    }
}

}  // namespace
