#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doubling/doubl.hpp"
#include "doubling/doubling_fixture.hpp"
#include "doubling/starting_layer.hpp"
#include "phase/phase_functions.hpp"
#include "base/stop.hpp"

namespace {

using rt::Matrix11;
using rt::NMU;
using rt::doubling::DoublingState;

struct Doubling : ::testing::Test {
    DoublingState st;
    rt::text::StringSink single_out, console;
    rt::doubling::Reports reports{single_out, console};

    Doubling() { rt::testing::set_quadrature(st); }

    // One doubling that must end in the divergent-series stop.
    void expect_stop_16() {
        int IFIRST = 0;
        try {
            rt::doubling::DOUBL(st, IFIRST, reports);
            FAIL() << "the series was summed";
        } catch (const rt::Stop& stop) {
            EXPECT_EQ(stop.status(), 16);
            EXPECT_TRUE(std::string(stop.what()).ends_with("check the layer's albedo.\n16")) << stop.what();
            EXPECT_NE(std::string(stop.what()).find("divergent series in Fourier term " + std::to_string(st.MTERM) +
                                                    ":"),
                      std::string::npos)
                << stop.what();
        }
    }

    // Starting layer of first plus FAC times second order at thickness tau0,
    // from the phase matrices in S and T.
    void start(double w, double tau0, double FAC) {
        st.WSC = w;
        st.TAU0 = tau0;
        Matrix11 R1, T1, R2, T2;
        rt::doubling::FRSTORDR(st, R1, T1);
        rt::doubling::SCNDORDR(st, R2, T2);
        for (int j = 1; j <= NMU; ++j)
            for (int i = 1; i <= NMU; ++i) {
                st.S(i, j) = R1(i, j) + FAC * R2(i, j);
                st.T(i, j) = T1(i, j) + FAC * T2(i, j);
            }
    }
    void double_to(double TAUEND) {
        st.TAUEND = TAUEND;
        st.IDONE = 0;
        int IFIRST = 0;
        rt::doubling::DOUBL(st, IFIRST, reports);
        EXPECT_EQ(IFIRST, 1);
        EXPECT_EQ(st.IDONE, 1);
    }
};

TEST_F(Doubling, ConservativeIsotropicLayerConservesEnergy) {
    st.S.fill(1.0);
    st.T.fill(1.0);
    start(1.0, std::ldexp(1.0, -10), 1.0);
    double_to(1.0 / 1.4);
    EXPECT_EQ(st.TAU0, 1.0) << "ten doublings of 2^-10";
    for (int a = 1; a <= NMU; ++a) {
        double reflected = 0.0, transmitted = 0.0;
        for (int i = 1; i <= NMU; ++i) {
            reflected += st.WT(i) * st.S(i, a) / (2.0 * st.XMU(a));
            transmitted += st.WT(i) * st.T(i, a) / (2.0 * st.XMU(a));
        }
        // The starting layer neglects third and higher orders; from 2^-10 the
        // schedule closes the budget to about 2.1e-5.
        EXPECT_NEAR(reflected + transmitted + std::exp(-1.0 / st.XMU(a)), 1.0, 3e-5) << "cosine " << a;
    }
}

TEST_F(Doubling, NonScatteringLayerStaysDark) {
    struct Case {
        const char* name;
        double phase, w;
    };
    for (const Case c : {Case{"no phase function", 0.0, 1.0}, Case{"zero albedo", 1.0, 0.0}}) {
        SCOPED_TRACE(c.name);
        st.S.fill(c.phase);
        st.T.fill(c.phase);
        start(c.w, std::ldexp(1.0, -10), 1.0);
        double_to(1.0 / 1.4);
        EXPECT_EQ(rt::testing::largest(st.S), 0.0);
        EXPECT_EQ(rt::testing::largest(st.T), 0.0);
    }
}

TEST_F(Doubling, MakesAtLeastOneStep) {
    st.S.fill(0.0);
    st.T.fill(0.0);
    st.TAU0 = 1.0;
    double_to(0.5);
    EXPECT_EQ(st.TAU0, 2.0);
}

// ---- Doubling against adding two halves with a matrix inverse ----

using Dense = std::vector<std::vector<double>>;

Dense dense(int n, double v = 0.0) { return Dense(n, std::vector<double>(n, v)); }
Dense mul(const Dense& a, const Dense& b) {
    const int n = static_cast<int>(a.size());
    Dense c = dense(n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}
Dense add(const Dense& a, const Dense& b, double sb = 1.0) {
    Dense c = a;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a.size(); ++j) c[i][j] += sb * b[i][j];
    return c;
}
// Gauss-Jordan inverse with partial pivoting.
Dense inverse(Dense a) {
    const int n = static_cast<int>(a.size());
    Dense inv = dense(n);
    for (int i = 0; i < n; ++i) inv[i][i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        std::swap(inv[p], inv[c]);
        const double d = a[c][c];
        for (int j = 0; j < n; ++j) {
            a[c][j] /= d;
            inv[c][j] /= d;
        }
        for (int r = 0; r < n; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int j = 0; j < n; ++j) {
                    a[r][j] -= f * a[c][j];
                    inv[r][j] -= f * inv[c][j];
                }
            }
    }
    return inv;
}

// Adding of two identical layers (R, T, direct transmission E). In S-function
// form the interaction of two layers is the quadrature sum
// f sum_l A(i, l) WT(l)/XMU(l) B(l, j), f = 1/2 for the azimuth mean and 1/4
// for the other terms (the azimuth integral of a product of two cosine
// terms); with X~ = X D, D = f diag(WT/XMU), that is an ordinary matrix
// product, and
//   R2~ = R~ + (E + T~) R~ (1 - R~ R~)^-1 (E + T~),
//   T2~ = (E + T~) (1 - R~ R~)^-1 (E + T~) - E E.
void add_two_halves(const DoublingState& half, double f, Matrix11& S2, Matrix11& T2) {
    const int n = NMU;
    Dense R = dense(n), T = dense(n), E = dense(n), I = dense(n);
    std::vector<double> D(n);
    for (int l = 0; l < n; ++l) D[l] = f * half.WT(l + 1) / half.XMU(l + 1);
    for (int i = 0; i < n; ++i) {
        E[i][i] = std::exp(-half.TAU0 / half.XMU(i + 1));
        I[i][i] = 1.0;
        for (int j = 0; j < n; ++j) {
            R[i][j] = half.S(i + 1, j + 1) * D[j];
            T[i][j] = half.T(i + 1, j + 1) * D[j];
        }
    }
    const Dense M = inverse(add(I, mul(R, R), -1.0));
    const Dense ET = add(E, T);
    const Dense Rt = add(R, mul(mul(ET, mul(R, M)), ET));
    const Dense Tt = add(mul(mul(ET, M), ET), mul(E, E), -1.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            S2(i + 1, j + 1) = Rt[i][j] / D[j];
            T2(i + 1, j + 1) = Tt[i][j] / D[j];
        }
}

// The seven terms and their geometric tail stand in for the inverse; on these
// layers they match it far better than the 1e-6 the model needs. Summed
// exactly, the step is the inverse to round-off.
TEST_F(Doubling, LastStepEqualsAddingTwoHalvesWithAMatrixInverse) {
    struct Case {
        const char* name;
        int MTERM;
        double w, FAC, f, tau;
        bool exact;
        double tolerance;
    };
    const Case cases[] = {
        {"azimuth mean, w = 0.95", 1, 0.95, 1.0, 0.5, 1.0, false, 1e-8},
        {"azimuth mean, conservative", 1, 1.0, 1.0, 0.5, 1.0, false, 1e-8},
        {"second term, w = 0.95", 2, 0.95, 0.5, 0.25, 1.0, false, 1e-8},
        {"azimuth mean, conservative and thick", 1, 1.0, 1.0, 0.5, 16.0, false, 1e-6},
        {"azimuth mean, conservative and thick, summed exactly", 1, 1.0, 1.0, 0.5, 16.0, true, 1e-11},
        {"second term, conservative and thick, summed exactly", 2, 1.0, 0.5, 0.25, 64.0, true, 1e-11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        st.EXACT = c.exact;
        rt::testing::set_phase_matrices(st, rt::testing::henyey_greenstein_table(0.6), 3, c.MTERM);
        start(c.w, c.tau * std::ldexp(1.0, -14), c.FAC);
        double_to(0.5 * c.tau / 1.4);
        ASSERT_EQ(st.TAU0, 0.5 * c.tau);
        Matrix11 S2, T2;
        add_two_halves(st, c.f, S2, T2);
        double_to(c.tau / 1.4);
        ASSERT_EQ(st.TAU0, c.tau);
        EXPECT_TRUE(rt::testing::matrices_agree(st.S, S2, c.tolerance, c.tolerance));
        EXPECT_TRUE(rt::testing::matrices_agree(st.T, T2, c.tolerance, c.tolerance));
        EXPECT_TRUE(rt::testing::symmetric(st.S));
        EXPECT_TRUE(rt::testing::symmetric(st.T));
    }
}

// A reflection that couples only cosines 1 and 2: its odd powers live on
// (1, 2), its even powers on the diagonal, so every other term of each
// element is 0. The sixth term of (1, 2) is 0 (no tail: r = 0), and so is the
// seventh of (1, 1). With no transmission the new layer is
//   S(1, 2) = s + e1 e2 (W1 + W3 + W5 + W7),  T(i, i) = e_i^2 (W2 + W4 + W6).
TEST_F(Doubling, VanishingSixthTermMeansNoGeometricTail) {
    const double s = 0.4, f = 0.5;
    st.S.fill(0.0);
    st.T.fill(0.0);
    st.S(1, 2) = st.S(2, 1) = s;
    st.TAU0 = 0.01;
    const double C1 = st.WT(1) / st.XMU(1), C2 = st.WT(2) / st.XMU(2);
    const double e1 = std::exp(-0.01 / st.XMU(1)), e2 = std::exp(-0.01 / st.XMU(2));
    const double p = f * f * s * s * C1 * C2;
    double_to(0.0);
    EXPECT_NEAR(st.S(1, 2), s + e1 * e2 * s * (1 + p + p * p + p * p * p), 1e-15);
    EXPECT_EQ(st.S(2, 1), st.S(1, 2));
    EXPECT_NEAR(st.T(1, 1), e1 * e1 * f * s * s * C2 * (1 + p + p * p), 1e-15);
    EXPECT_NEAR(st.T(2, 2), e2 * e2 * f * s * s * C1 * (1 + p + p * p), 1e-15);
    EXPECT_EQ(st.S(1, 1), 0.0);
    EXPECT_EQ(st.T(1, 2), 0.0);
    EXPECT_EQ(st.S(3, 3), 0.0);
}

// With WT = XMU the quadrature factors are 1, and a reflection of 2 I makes
// (R D)^2 = I for the azimuth mean: every power of the reflection is 2 I, the
// reflections never die out and I - (R D)^2 is 0. Whether the series finds
// this (a ratio of 1 at the first element) or the step is summed exactly
// from the start, the run stops with stop code 16.
TEST_F(Doubling, ReflectionsThatNeverDieOutStopWithCode16) {
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "summed exactly" : "series");
        single_out.lines.clear();
        console.lines.clear();
        rt::testing::set_quadrature(st);
        st.WT = st.XMU;
        st.S.fill(0.0);
        for (int i = 1; i <= NMU; ++i) st.S(i, i) = 2.0;
        st.T.fill(0.0);
        st.MTERM = 1;
        st.EXACT = exact;
        st.TAU0 = 0.5;
        st.TAUEND = 1.0;
        expect_stop_16();
        const std::vector<std::string> report = {
            "",
            "          SINGULAR MULTIPLE-REFLECTION SYSTEM AT PIVOT  1      0.500000E+00",
            "          PIVOT =     0.00000E+00   LARGEST ROW SUM =     0.00000E+00",
            "",
            "",
        };
        EXPECT_EQ(single_out.lines, report);
        const std::vector<std::string> screen = {
            " Program stopped by divergent series in DOUBL:",
            " The multiple reflections between two layers of TAU =     0.50000     do not die out:",
            " I - (R D)**2 is singular to working precision (pivot  1 =  0.00000E+00).",
        };
        EXPECT_EQ(console.lines, screen);
    }
}

// ---- Series whose ratio is unreliable although its terms have died out ----

// A reflection that couples only the cosines a and b, written so that the
// factors C(l) = WT(l)/XMU(l) drop out of its powers:
//   S(a, a) = eps / C(a), S(b, b) = eps / C(b), S(a, b) = q / sqrt(C(a) C(b)),
// whose k-th term at (a, b) is f^(k-1) ((eps + q)^k - (eps - q)^k) / 2. For
// |eps| << q the odd terms go as f^(k-1) q^k and the even ones as
// f^(k-1) k eps q^(k-1): the ratio W7/W6 = f q^2 / (6 eps) of the off-diagonal
// element is >= 1 in magnitude while W7/W1 = (f q)^6 is tiny, and the diagonal
// elements, whose ratio is about 7 f eps, keep the ordinary tail.
struct CoupledPair {
    int a, b;
    double f, eps, q;
};

void set_coupled_pair(DoublingState& st, const CoupledPair& p) {
    const double Ca = st.WT(p.a) / st.XMU(p.a), Cb = st.WT(p.b) / st.XMU(p.b);
    st.S.fill(0.0);
    st.T.fill(0.0);
    st.S(p.a, p.a) = p.eps / Ca;
    st.S(p.b, p.b) = p.eps / Cb;
    st.S(p.a, p.b) = st.S(p.b, p.a) = p.q / std::sqrt(Ca * Cb);
}

// A doubled layer of such a reflection stays symmetric and on the 2 x 2 block.
void expect_symmetric_within_the_pair(const DoublingState& st, const CoupledPair& p) {
    EXPECT_TRUE(rt::testing::symmetric(st.S));
    EXPECT_TRUE(rt::testing::symmetric(st.T));
    for (int i = 1; i <= NMU; ++i)
        for (int j = 1; j <= NMU; ++j)
            if ((i != p.a && i != p.b) || (j != p.a && j != p.b)) {
                EXPECT_EQ(st.S(i, j), 0.0);
                EXPECT_EQ(st.T(i, j), 0.0);
            }
}

// The seven terms W[k](x, y), x, y in {a, b}, by products on the 2 x 2 block
// (every other element of the reflection is 0).
struct BlockTerms {
    double W[8][2][2];
};
BlockTerms block_terms(const DoublingState& st, const CoupledPair& p) {
    const int idx[2] = {p.a, p.b};
    double S[2][2], C[2];
    for (int x = 0; x < 2; ++x) {
        C[x] = st.WT(idx[x]) / st.XMU(idx[x]);
        for (int y = 0; y < 2; ++y) S[x][y] = st.S(idx[x], idx[y]);
    }
    BlockTerms t{};
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) t.W[1][x][y] = S[x][y];
    for (int k = 2; k <= 7; ++k)
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int l = 0; l < 2; ++l) t.W[k][x][y] += p.f * t.W[k - 1][x][l] * C[l] * S[l][y];
    return t;
}

struct SeriesSums {
    double QO, QE;
};
// Odd and even sums with a geometric tail of ratio r^2, r = W7/W6.
SeriesSums with_tail(const double (&W)[8]) {
    const double r = W[7] / W[6], d = 1.0 - r * r;
    return {W[1] + W[3] + W[5] + W[7] / d, W[2] + W[4] + W[6] + r * W[7] / d};
}
// Five terms, with a tail of ratio q^2 (q = W5/W4) only when |q| <= 1e-4.
SeriesSums cut_after_fifth(const double (&W)[8]) {
    const double q = W[5] / W[4];
    const double r2 = (q > 1.0 || std::fabs(q) > 1e-4) ? 0.0 : q;
    const double d2 = 1.0 - r2 * r2;
    return {W[1] + W[3] + W[5] / d2, W[2] + W[4] + r2 * W[5] / d2};
}

// One doubling step of such a layer (T = 0): the new layer is
//   S(x, y) = S(x, y) + e_x e_y QO(x, y),  T(x, y) = e_x e_y QE(x, y),
// with the diagonal elements summed with their tail and (a, b) cut after its
// fifth term, as no tail of ratio >= 1 may be added. The azimuth mean and a
// second Fourier term (negative elements, W5/W4 < 0) are both covered.
TEST_F(Doubling, DiedOutSeriesWithRatioAboveOneIsCutAfterTheFifthTerm) {
    const CoupledPair cases[] = {
        {3, 8, 0.5, 0.0018, 0.18},
        {2, 9, 0.25, -0.0036, 0.36},
    };
    for (const auto& p : cases) {
        SCOPED_TRACE("cosines " + std::to_string(p.a) + ", " + std::to_string(p.b));
        rt::testing::set_quadrature(st);
        st.MTERM = p.f == 0.5 ? 1 : 2;
        set_coupled_pair(st, p);
        const Matrix11 S0 = st.S;
        const BlockTerms t = block_terms(st, p);

        double Wab[8], Waa[8], Wbb[8];
        for (int k = 1; k <= 7; ++k) {
            Wab[k] = t.W[k][0][1];
            Waa[k] = t.W[k][0][0];
            Wbb[k] = t.W[k][1][1];
        }
        // The fixture is where it should be: at (a, b) a ratio beyond 1 and a
        // seventh term below 1e-6 of the first (but above 1e-7 of it); on the
        // diagonal a small ratio.
        ASSERT_GE(std::fabs(Wab[7] / Wab[6]), 1.0);
        ASSERT_LE(std::fabs(Wab[7] / Wab[1]), 1e-6);
        ASSERT_GT(std::fabs(Wab[7] / Wab[1]), 1e-7);
        ASSERT_LT(std::fabs(Waa[7] / Waa[6]), 0.01);
        ASSERT_LT(std::fabs(Wbb[7] / Wbb[6]), 0.01);

        st.TAU0 = 0.02;
        const double ea = std::exp(-0.02 / st.XMU(p.a)), eb = std::exp(-0.02 / st.XMU(p.b));
        double_to(0.0);
        EXPECT_EQ(st.TAU0, 0.04) << "one step";
        EXPECT_TRUE(single_out.lines.empty());
        EXPECT_TRUE(console.lines.empty());

        const SeriesSums ab = cut_after_fifth(Wab), aa = with_tail(Waa), bb = with_tail(Wbb);
        const double tol = 1e-13;
        EXPECT_NEAR(st.S(p.a, p.b), S0(p.a, p.b) + ea * eb * ab.QO, tol * std::fabs(S0(p.a, p.b)));
        EXPECT_NEAR(st.T(p.a, p.b), ea * eb * ab.QE, tol * std::fabs(ea * eb * ab.QE));
        EXPECT_NEAR(st.S(p.a, p.a), S0(p.a, p.a) + ea * ea * aa.QO, tol * std::fabs(ea * ea * aa.QO));
        EXPECT_NEAR(st.T(p.a, p.a), ea * ea * aa.QE, tol * std::fabs(ea * ea * aa.QE));
        EXPECT_NEAR(st.S(p.b, p.b), S0(p.b, p.b) + eb * eb * bb.QO, tol * std::fabs(eb * eb * bb.QO));
        EXPECT_NEAR(st.T(p.b, p.b), eb * eb * bb.QE, tol * std::fabs(eb * eb * bb.QE));
        expect_symmetric_within_the_pair(st, p);

        // Summing (a, b) with its tail, or with all seven terms, would give a
        // visibly different layer: the comparison above tells them apart.
        const SeriesSums tail = with_tail(Wab);
        EXPECT_GT(std::fabs(tail.QO - ab.QO), 1e3 * tol * std::fabs(S0(p.a, p.b)));
        EXPECT_GT(std::fabs(tail.QE - ab.QE), 1e3 * tol * std::fabs(ab.QE));
        EXPECT_GT(std::fabs(Wab[7]), 1e3 * tol * std::fabs(S0(p.a, p.b)));
        EXPECT_GT(std::fabs(Wab[6]), 1e3 * tol * std::fabs(ab.QE));
    }
}

// The same coupled pair with q = 0.25 (and C = 1 by WT = XMU, so that the
// terms are the plain powers): W7/W1 = (f q)^6 = 3.8e-6 lies above 1e-6 with
// a ratio W7/W6 of about 521 at (2, 5), so the series does not settle there,
// although the reflections die out fast (eigenvalues f (eps +- q) of R D).
// The step is summed exactly instead; on the 2 x 2 block, with
// lambda = eps +- q,
//   QO = R (1 - f^2 R^2)^-1:    (1/2) [l+ / (1 - f^2 l+^2) -+ l- / (1 - f^2 l-^2)],
//   QE = f R^2 (1 - f^2 R^2)^-1: (1/2) [f l+^2 / (1 - f^2 l+^2) -+ f l-^2 / (1 - f^2 l-^2)]
// at (a, b) and (a, a) = (b, b), and the new layer is S + e_x e_y QO, e_x e_y QE.
TEST_F(Doubling, SeriesThatDoesNotSettleIsSummedExactly) {
    const CoupledPair p{2, 5, 0.5, 1e-5, 0.25};
    st.WT = st.XMU;
    set_coupled_pair(st, p);
    const Matrix11 S0 = st.S;
    st.MTERM = 1;
    st.TAU0 = 0.25;
    double_to(0.0);
    EXPECT_TRUE(single_out.lines.empty());
    EXPECT_TRUE(console.lines.empty());

    const double lp = p.eps + p.q, lm = p.eps - p.q, f = p.f;
    const double op = lp / (1 - f * f * lp * lp), om = lm / (1 - f * f * lm * lm);
    const double ep = f * lp * lp / (1 - f * f * lp * lp), em = f * lm * lm / (1 - f * f * lm * lm);
    const double ea = std::exp(-0.25 / st.XMU(p.a)), eb = std::exp(-0.25 / st.XMU(p.b));
    const double tol = 1e-14;
    EXPECT_NEAR(st.S(p.a, p.b), S0(p.a, p.b) + ea * eb * 0.5 * (op - om), tol);
    EXPECT_NEAR(st.S(p.a, p.a), S0(p.a, p.a) + ea * ea * 0.5 * (op + om), tol);
    EXPECT_NEAR(st.S(p.b, p.b), S0(p.b, p.b) + eb * eb * 0.5 * (op + om), tol);
    EXPECT_NEAR(st.T(p.a, p.b), ea * eb * 0.5 * (ep - em), tol);
    EXPECT_NEAR(st.T(p.a, p.a), ea * ea * 0.5 * (ep + em), tol);
    EXPECT_NEAR(st.T(p.b, p.b), eb * eb * 0.5 * (ep + em), tol);
    expect_symmetric_within_the_pair(st, p);
}

}  // namespace
