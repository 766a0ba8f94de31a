// Fractal aggregates of one kind: the growth by doublings, the corrections
// and the normalisation of AGG_MAKE_271, against what the physics of the
// model guarantees and against the Lorenz-Mie monomer.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <memory>
#include <string>

#include "particles/agg_make_271.hpp"
#include "particles/aggregate_growth.hpp"
#include "particles/aggregate_quadrature.hpp"
#include "particles/miehiss_271.hpp"
#include "particles/test_agg_support.hpp"

namespace rt::particles {
namespace {

using testing::half_integral;

struct Monomer {
    double x, n, k;
};

std::ostream& operator<<(std::ostream& os, const Monomer& m) {
    return os << "x = " << m.x << ", m = " << m.n << " - " << m.k << "i";
}

// One aggregate computed by AGG_MAKE_271, with its own work storage.
struct Aggregate {
    double QSAGG = 0, QAAGG = 0;
    PhaseTable P{}, PPOL{}, PS11{}, PS33{};
};

Aggregate make_aggregate(int NMON, const Monomer& m, AggMake271Work& work, text::Sink& console) {
    Aggregate a;
    AGG_MAKE_271(NMON, m.x, m.n, m.k, a.QSAGG, a.QAAGG, a.P, a.PPOL, a.PS11, a.PS33, work, console);
    return a;
}

class AggregateTest : public ::testing::Test {
protected:
    Aggregate make(int NMON, const Monomer& m) { return make_aggregate(NMON, m, *work, console); }
    // The grown phase function (before the corrections) and the growth record.
    AggregateGrowth grow(int NMON, const Monomer& m, PhaseTable& PM) {
        const AggregateGrowth g = grow_aggregate(NMON, m.x, m.n, m.k, *work, console);
        PM = work->PM;
        return g;
    }
    struct MieMonomer {
        PhaseTable P{}, POL{}, P33{}, P34{};
        double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    };
    MieMonomer mie(const Monomer& m) {
        MieMonomer r;
        MIEHISS_271(m.x, m.n, m.k, r.P, r.QEXT, r.QSCA, r.QABS, r.ALBEDO, r.POL, r.P33, r.P34, *mie_work, console);
        return r;
    }

    std::unique_ptr<AggMake271Work> work = std::make_unique<AggMake271Work>();
    std::unique_ptr<Miehiss271Work> mie_work = std::make_unique<Miehiss271Work>();
    text::StringSink console;
};

// Titan-like haze monomers at visible wavelengths, a small Rayleigh monomer
// and a larger one of high index, all inside the model's range.
const Monomer haze{0.63, 1.65, 0.05};
const Monomer tholin{0.3, 1.6, 0.1};
const Monomer rayleigh{0.05, 1.6, 0.1};
const Monomer glassy{1.0, 2.0, 0.001};

TEST(AggregateQuadrature, SimpsonRuleIntegratesKnownFunctions) {
    const AggregateAngles angles;
    PhaseTable one{}, cos1{}, cos2{}, rayleigh_phase{};
    for (int i = 1; i <= NANG; ++i) {
        const double mu = std::cos(angles.RAD_MAKE(i));
        one(i) = 1.0;
        cos1(i) = mu;
        cos2(i) = mu * mu;
        rayleigh_phase(i) = 0.75 * (1.0 + mu * mu);
    }
    for (const PhaseTable* s : {&angles.SIN_AGG2, &angles.SIN_MAKE}) {
        EXPECT_NEAR(SIMP(one, *s), 2.0, 1e-8);  // integral of sin over 0 .. pi
        EXPECT_NEAR(SIMP(cos1, *s), 0.0, 1e-8);
        EXPECT_NEAR(SIMP(cos2, *s), 2.0 / 3.0, 1e-8);
        EXPECT_NEAR(SIMP(rayleigh_phase, *s), 2.0, 1e-8);  // a phase function of unit mean
    }
    // The grid comes from repeated addition: the nominal angles to rounding.
    for (int i = 1; i <= NANG; ++i)
        EXPECT_NEAR(angles.THETA(i), static_cast<double>(testing::nominal_degrees(i)), 1e-12) << "angle index " << i;
}

// NMON = 2: one doubling with N = 1. At 0 deg the pair's structure factor is
// 1, so the forward intensity is multiplied by the amplitude factor alone
// (about 4, coherent addition of two monomers); where 3.24 x^2 sin^2(theta/2)
// is large it tends to 0.924/1.924 of that.
TEST_F(AggregateTest, PairIsOneDoublingWithTheStructureFactor) {
    const Monomer big{2.0, 1.5, 0.01};  // 3.24 x^2 = 13: the factor has decayed at 180 deg
    PhaseTable PM1{}, PM2{};
    const AggregateGrowth g1 = grow(1, big, PM1);
    const AggregateGrowth g2 = grow(2, big, PM2);
    EXPECT_EQ(g1.ND, 0);
    EXPECT_EQ(g2.ND, 1);
    EXPECT_FALSE(g2.NONPOW);
    const double A = PM2(1) / PM1(1);
    EXPECT_GT(A, 3.0);
    EXPECT_LT(A, 4.3);
    EXPECT_NEAR(PM2(271) / PM1(271) / A, 0.924 / 1.924, 1e-5);
    double previous = 2.0;
    for (int i = 1; i <= NANG; ++i) {
        const double factor = PM2(i) / PM1(i) / A;
        EXPECT_LE(factor, previous + 1e-15) << "angle index " << i;  // falls monotonically with angle
        previous = factor;
    }
    EXPECT_EQ(g2.QSAGG, 0.5 * SIMP(PM2, work->angles.SIN_MAKE) / std::pow(2.0, 0.6666666666666666));
}

// NMON = 4: two doublings and no extrapolation. The Gaussian part of the
// second step's structure factor, a pair of 2-clusters, is the square of the
// first step's: its width shrinks with the cluster.
TEST_F(AggregateTest, FourMonomersAreTwoDoublings) {
    PhaseTable PM1{}, PM2{}, PM4{};
    grow(1, haze, PM1);
    grow(2, haze, PM2);
    const AggregateGrowth g4 = grow(4, haze, PM4);
    EXPECT_EQ(g4.ND, 2);
    EXPECT_FALSE(g4.NONPOW);
    const double c = 0.924 / 1.924;
    const double A1 = PM2(1) / PM1(1), A2 = PM4(1) / PM2(1);
    for (int i = 2; i <= NANG; ++i) {
        const double gauss1 = (PM2(i) / PM1(i) / A1 - c) / (1.0 - c);
        const double gauss2 = (PM4(i) / PM2(i) / A2 - c) / (1.0 - c);
        EXPECT_NEAR(gauss2, gauss1 * gauss1, 1e-11) << "angle index " << i;
    }
}

// A count between two powers of two: the phase function is extrapolated
// linearly in log2 of the monomer number from the last two doublings, so
// ln(PM_NM / PM_2N) / ln(PM_2N / PM_N) = log2(NM) - ND at every angle
// (log2(3) - 1 for NMON = 3).
struct Extrapolation {
    int NMON, ND;
};

std::ostream& operator<<(std::ostream& o, const Extrapolation& e) { return o << "NMON " << e.NMON; }

class ExtrapolatedCount : public AggregateTest, public ::testing::WithParamInterface<Extrapolation> {};

TEST_P(ExtrapolatedCount, IsLinearInLog2OfTheMonomerNumber) {
    const auto [NMON, ND] = GetParam();
    PhaseTable PMN{}, PM2N{}, PMNM{};
    grow(1 << (ND - 1), glassy, PMN);
    grow(1 << ND, glassy, PM2N);
    const AggregateGrowth g = grow(NMON, glassy, PMNM);
    EXPECT_EQ(g.ND, ND);
    EXPECT_TRUE(g.NONPOW);
    const double weight = std::log2(static_cast<double>(NMON)) - ND;
    for (int i = 1; i <= NANG; ++i)
        EXPECT_NEAR(std::log(PMNM(i) / PM2N(i)) / std::log(PM2N(i) / PMN(i)), weight, 1e-9) << "angle index " << i;
    EXPECT_NEAR(g.QSAGG, 0.5 * SIMP(PMNM, work->angles.SIN_MAKE) / std::pow(NMON, 2.0 / 3.0), 1e-14 * g.QSAGG);
}

INSTANTIATE_TEST_SUITE_P(Counts, ExtrapolatedCount,
                         ::testing::Values(Extrapolation{3, 1}, Extrapolation{5, 2}, Extrapolation{6, 2},
                                           Extrapolation{7, 2}, Extrapolation{100, 6}, Extrapolation{1000, 9}));

// The half-integral of P sin(theta) is 1 for every monomer count, and the
// corrections add one isotropic part to the grown phase function: P - PS11
// is the same at every angle.
class EveryCount : public AggregateTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCount, PhaseFunctionHasUnitMean) {
    for (const Monomer& m : {haze, tholin, rayleigh, glassy}) {
        const Aggregate a = make(GetParam(), m);
        EXPECT_NEAR(half_integral(a.P), 1.0, 1e-9) << m;
        EXPECT_GT(a.QSAGG, 0.0) << m;
        EXPECT_GT(a.QAAGG, 0.0) << m;
        const double isotropic = a.P(1) - a.PS11(1);
        for (int i = 1; i <= NANG; ++i) {
            EXPECT_GE(a.P(i), 0.0) << m << ", angle index " << i;
            EXPECT_NEAR(a.P(i) - a.PS11(i), isotropic, 1e-12 * a.P(1)) << m << ", angle index " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, EveryCount, ::testing::Values(1, 2, 3, 4, 5, 7, 8, 16, 37, 64, 256, 1000, 1024));

// No result may depend on an earlier call: with the same work storage, the
// order A, B and the order B, A give identical results, also for a single
// monomer after a large aggregate.
TEST_F(AggregateTest, ResultsDoNotDependOnEarlierCalls) {
    struct Call {
        int NMON;
        Monomer m;
    };
    const Call calls[][2] = {{{1, haze}, {256, haze}}, {{1, glassy}, {1024, tholin}}, {{3, rayleigh}, {2, glassy}}};
    for (const auto& pair : calls) {
        const Aggregate a1 = make(pair[0].NMON, pair[0].m);
        const Aggregate b1 = make(pair[1].NMON, pair[1].m);
        const Aggregate b2 = make(pair[1].NMON, pair[1].m);
        const Aggregate a2 = make(pair[0].NMON, pair[0].m);
        for (const auto& [first, second] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
            EXPECT_EQ(first->QSAGG, second->QSAGG);
            EXPECT_EQ(first->QAAGG, second->QAAGG);
            EXPECT_EQ(first->P, second->P);
            EXPECT_EQ(first->PPOL, second->PPOL);
            EXPECT_EQ(first->PS11, second->PS11);
            EXPECT_EQ(first->PS33, second->PS33);
        }
        // A fresh work storage gives the same as a used one.
        const auto fresh = std::make_unique<AggMake271Work>();
        const Aggregate a3 = make_aggregate(pair[0].NMON, pair[0].m, *fresh, console);
        EXPECT_EQ(a3.P, a1.P);
        EXPECT_EQ(a3.QSAGG, a1.QSAGG);
    }
}

// A single monomer keeps the monomer's absorption exactly, and in the
// small-particle limit, where the polarisation correction and the
// backscattering term vanish as x^2, its scattering is the monomer's
// Lorenz-Mie scattering.
TEST_F(AggregateTest, SingleSmallMonomerIsTheMieSphere) {
    for (const Monomer& m : {Monomer{0.01, 1.5, 0.0}, Monomer{0.01, 1.6, 0.1}, Monomer{0.02, 1.33, 0.01}}) {
        const MieMonomer sphere = mie(m);
        const Aggregate a = make(1, m);
        EXPECT_EQ(a.QAAGG, sphere.QABS) << m;
        EXPECT_NEAR(a.QSAGG, sphere.QSCA, 1e-3 * sphere.QSCA) << m;
        for (int i = 1; i <= NANG; ++i) EXPECT_NEAR(a.P(i), sphere.P(i), 1e-3) << m << ", angle index " << i;
    }
    // Larger monomers depart from the sphere, but the absorption stays the monomer's.
    const Aggregate a = make(1, haze);
    EXPECT_EQ(a.QAAGG, mie(haze).QABS);
}

// Cross-sections (per monomer, in units of pi r^2) as the monomer count grows.
double scattering_cross_section(const Aggregate& a, int NMON) { return a.QSAGG * std::pow(NMON, 2.0 / 3.0); }
double absorption_cross_section(const Aggregate& a, int NMON) { return a.QAAGG * std::pow(NMON, 2.0 / 3.0); }

// Small monomers absorb independently: the aggregate's absorption is NMON
// times the monomer's, up to the fitted near-field enhancement (a few per
// cent here). Scattering grows faster than NMON: in the coherent
// (Rayleigh-Gans) limit NMON x^2 << 1 as NMON^2, later more slowly.
TEST_F(AggregateTest, CrossSectionsScaleWithTheMonomerCount) {
    const Aggregate one = make(1, rayleigh);
    double previous = scattering_cross_section(one, 1);
    for (int NMON : {2, 3, 4, 5, 6, 7, 8, 16, 32, 64, 128, 256, 512, 1024}) {
        const Aggregate a = make(NMON, rayleigh);
        const double absorption = absorption_cross_section(a, NMON) / (NMON * one.QAAGG);
        EXPECT_GE(absorption, 1.0) << "NMON = " << NMON;
        EXPECT_LE(absorption, 1.1) << "NMON = " << NMON;
        const double CS = scattering_cross_section(a, NMON);
        EXPECT_GT(CS, previous) << "NMON = " << NMON;
        EXPECT_GT(CS, NMON * one.QSAGG) << "NMON = " << NMON;
        previous = CS;
    }
    const Monomer tiny{0.02, 1.6, 0.1};
    const Aggregate single = make(1, tiny);
    for (int NMON : {2, 4, 8, 16}) {
        const double coherent = scattering_cross_section(make(NMON, tiny), NMON) / (NMON * NMON * single.QSAGG);
        EXPECT_NEAR(coherent, 1.0, 0.05) << "NMON = " << NMON;
    }
}

// A non-absorbing monomer gives a non-absorbing aggregate.
TEST_F(AggregateTest, NonAbsorbingMonomersDoNotAbsorb) {
    for (int NMON : {1, 2, 3, 64, 256}) {
        const Aggregate a = make(NMON, Monomer{0.63, 1.5, 0.0});
        EXPECT_NEAR(a.QAAGG, 0.0, 1e-12 * a.QSAGG) << "NMON = " << NMON;
    }
}

// Outside its range the model stops and says where: for every failure the
// message names x, NMON and the refractive index.
struct OutOfRange {
    int NMON;
    Monomer m;
    const char* reason;  // part of the message
};

TEST_F(AggregateTest, LeavingTheModelRangeStops) {
    const OutOfRange cases[] = {
        {2048, {1.0, 2.0, 0.001}, "D = 1 - NMON^(0.25 - 0.218 k) B"},  // D has passed through 0
        {1, {1.7, 2.5, 0.0}, "C0 + PM(1)"},
        {1, {1.9, 2.5, 0.0}, "I0 = 275 exceeds 271"},
        {1, {3.3, 1.5, 0.0}, "exceeds 271"},
        {3, {1.5, 2.5, 0.0}, "QSAGG"},
        {1, {1.1, 2.5, 0.0}, "the phase function is negative"},
        {0, {0.5, 1.5, 0.0}, "at least one monomer"},
        {-4, {0.5, 1.5, 0.0}, "at least one monomer"},
        {8, {0.0, 1.5, 0.0}, "size parameter is not positive"},
        {8, {0.5, 0.0, 0.1}, "real part of the refractive index is not positive"},
    };
    for (const OutOfRange& c : cases) {
        Aggregate a;
        try {
            AGG_MAKE_271(c.NMON, c.m.x, c.m.n, c.m.k, a.QSAGG, a.QAAGG, a.P, a.PPOL, a.PS11, a.PS33, *work, console);
            ADD_FAILURE() << "no stop for NMON = " << c.NMON << ", " << c.m;
        } catch (const AggregateModelStop& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_NE(text.find("NMON = " + std::to_string(c.NMON)), std::string::npos) << text;
            EXPECT_NE(text.find("x = "), std::string::npos) << text;
            EXPECT_NE(text.find(" - "), std::string::npos) << text;
            EXPECT_EQ(e.status(), 1);
        }
    }
}

TEST_F(AggregateTest, StopMessageNamesTheAggregate) {
    Aggregate a;
    try {
        AGG_MAKE_271(2048, 1.0, 2.0, 0.001, a.QSAGG, a.QAAGG, a.P, a.PPOL, a.PS11, a.PS33, *work, console);
        FAIL() << "no stop";
    } catch (const AggregateModelStop& e) {
        const std::string text = e.message(" Layer 3, structure line 12:");
        EXPECT_EQ(text.rfind(" Layer 3, structure line 12: the fractal-aggregate model leaves its range (D = ", 0), 0u)
            << text;
        EXPECT_NE(text.find(") for x = 1, NMON = 2048, m = 2 - 0.001i; the run stops."), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace rt::particles
