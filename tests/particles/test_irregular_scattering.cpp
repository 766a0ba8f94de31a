// IRRSCATR: optics of irregular particles. Physics first: the phase
// function is normalised and positive, the albedo physical, the small
// particles alone reproduce an independent Lorenz-Mie integration over the
// distribution, RSURFACE scales only the large particles' scattering, and
// the model stops where it cannot hold.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "particles/integral.hpp"
#include "particles/irrscatr.hpp"
#include "particles/reference_mie.hpp"
#include "particles/sizparm.hpp"
#include "base/stop.hpp"

namespace rt::particles {

// Names the population in the test list; it stands in the namespace of the
// type, where the test framework looks for it.
void PrintTo(const ParticleInputs& in, std::ostream* o) {
    *o << "A " << in.A << ", B " << in.B << ", m " << in.AMU1 << " - " << in.AMU2 << "i, XLARGE " << in.XLARGE;
}

namespace {

ParticleInputs population(double A, double B, double AMU1, double AMU2, double XLARGE, double RSURFACE, double G,
                          double THETA_MIN, int NMIEPTS) {
    ParticleInputs in;
    in.L = 7;
    in.A = A;
    in.B = B;
    in.AMU1 = AMU1;
    in.AMU2 = AMU2;
    in.XLARGE = XLARGE;
    in.RSURFACE = RSURFACE;
    in.G = G;
    in.THETA_MIN = THETA_MIN;
    in.WAVL = 0.5;
    in.NMIEPTS = NMIEPTS;
    return in;
}

// Haze of micron-sized weakly absorbing particles, large ones above x = 4.
ParticleInputs haze() { return population(1.0, 0.1, 1.5, 0.001, 4.0, 1.0, 2.0, 120.0, 41); }

struct IrrRun {
    ParticleInputs in;
    std::unique_ptr<IrrscatrWork> work = std::make_unique<IrrscatrWork>();
    std::unique_ptr<SizeDistribution> sd = std::make_unique<SizeDistribution>();
    SizeRange range{};
    PopulationOptics out;
    text::StringSink report, console;

    explicit IrrRun(const ParticleInputs& p) : in(p) {}
    IrrRun& go() {
        IRRSCATR(in, *sd, range, out, *work, report, console);
        return *this;
    }
};

class IrregularPopulations : public ::testing::TestWithParam<ParticleInputs> {};

TEST_P(IrregularPopulations, NormalisedPositivePhaseFunctionAndPhysicalAlbedo) {
    IrrRun run(GetParam());
    run.go();
    const IrrscatrWork& w = *run.work;
    const PopulationOptics& o = run.out;
    ASSERT_GT(w.ranges.small.n, 0);
    ASSERT_GT(w.ranges.large.n, 0);
    // Each component has unit mean, so the combination has it to the
    // accuracy with which the grid resolves the small particles' peak.
    EXPECT_NEAR(INTEGRAL(w.ID, w.angles.THETA), 1.0, 1e-12);
    EXPECT_NEAR(INTEGRAL(w.IR, w.angles.THETA), 1.0, 1e-12);
    EXPECT_NEAR(INTEGRAL(w.IT, w.angles.THETA), 1.0, 1e-12);
    EXPECT_EQ(w.GTEST, INTEGRAL(o.P, w.angles.THETA));
    EXPECT_NEAR(w.GTEST, 1.0, 2e-3);
    for (int i = 1; i <= NANG; ++i) EXPECT_GT(o.P(i), 0.0) << "entry " << i;
    // The large particles' scattering is shared out without loss.
    EXPECT_NEAR(w.QD + w.QR + w.QT, w.large.QSCA, 1e-12);
    EXPECT_GE(w.QT, 0.0);
    EXPECT_GE(o.W, 0.0);
    EXPECT_LE(o.W, 1.0);
    EXPECT_DOUBLE_EQ(o.KEXT, o.KSCA + o.KABSC);
    EXPECT_DOUBLE_EQ(o.W, o.KSCA / o.KEXT);
    EXPECT_DOUBLE_EQ(o.GASYM, INTEGRA1(o.P, w.angles.THETA));
    EXPECT_GT(o.GASYM, 0.0);  // particles larger than the wavelength scatter forward
    EXPECT_LT(o.GASYM, 1.0);
    EXPECT_TRUE(run.console.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Populations, IrregularPopulations,
    ::testing::Values(haze(), population(2.0, 0.05, 1.33, 0.0, 6.0, 0.7, 1.0, 90.0, 40),
                      population(0.5, 0.2, 1.6, 0.05, 3.0, 1.3, 0.5, 60.0, 31),
                      population(3.0, 0.3, 1.5, 0.01, 10.0, 1.0, 4.0, 150.0, 41),
                      population(1.5, 0.1, 1.75, 0.3, 5.0, 1.0, 2.0, -30.0, 25)));

// Lorenz-Mie integration over the same radii, independent of MIEHISS and of
// the Simpson sums: the reference solution of the tests on a fine grid.
struct MieReference {
    double KSCA = 0, KEXT = 0;
    std::vector<double> P;  // at the requested angles, unit mean over the sphere
};

MieReference integrate_mie(const ParticleInputs& in, double RMIN, double RMAX, const std::vector<double>& theta) {
    const int N = 600;  // Simpson panels
    const double k = 6.28318530717958 / in.WAVL;
    const double h = (RMAX - RMIN) / N;
    double NT = 0, CS = 0, CE = 0;
    std::vector<double> I(theta.size(), 0.0);
    for (int j = 0; j <= N; ++j) {
        const double r = RMIN + j * h;
        const double c = (j == 0 || j == N) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
        const double c1 = 1.0 - 3.0 * in.B, rm = in.A * c1;
        const double n = std::pow(r / rm, c1 / in.B) * std::exp((rm - r) / (in.A * in.B));
        const auto m = testing::reference_mie(r * k, in.AMU1, in.AMU2, theta);
        const double area = 3.14159265358979323846 * r * r;
        NT += c * n;
        CS += c * n * area * m.QSCA;
        CE += c * n * area * m.QEXT;
        for (std::size_t a = 0; a < theta.size(); ++a) I[a] += c * n * m.S11[a];
    }
    MieReference ref;
    ref.KSCA = CS / NT;
    ref.KEXT = CE / NT;
    for (double v : I) ref.P.push_back(4.0 * 3.14159265358979323846 * v / (k * k * CS));
    return ref;
}

TEST(IrregularScattering, SmallParticlesAloneReproduceLorenzMie) {
    // XLARGE above the whole range: only spheres, by Simpson's rule.
    IrrRun run(population(0.05, 0.05, 1.5, 0.001, 50.0, 1.0, 2.0, 120.0, 41));
    run.go();
    const IrrscatrWork& w = *run.work;
    ASSERT_EQ(w.ranges.large.n, 0);
    ASSERT_EQ(w.ranges.small.n, 41);
    const double k = 6.28318530717958 / 0.5;
    const std::vector<double> theta{0.0, 5.0, 30.0, 90.0, 150.0, 180.0};
    const MieReference ref = integrate_mie(run.in, w.XMIN / k, w.XMAX / k, theta);
    EXPECT_NEAR(run.out.KSCA, ref.KSCA, 1e-5 * ref.KSCA);
    EXPECT_NEAR(run.out.KEXT, ref.KEXT, 1e-5 * ref.KEXT);
    EXPECT_NEAR(run.out.W, ref.KSCA / ref.KEXT, 1e-7);
    const int entries[] = {1, 51, 121, 181, 241, 271};
    for (std::size_t a = 0; a < theta.size(); ++a)
        EXPECT_NEAR(run.out.P(entries[a]), ref.P[a], 1e-5 * ref.P[a]) << "theta " << theta[a];
    for (int i = 1; i <= NANG; ++i) EXPECT_EQ(run.out.P(i), w.PSMALL(i));
    EXPECT_NEAR(w.GTEST, 1.0, 1e-6);  // a smooth Rayleigh-like pattern
}

TEST(IrregularScattering, EmptyLargeRangeIgnoresRsurface) {
    IrrRun a(population(0.05, 0.05, 1.5, 0.001, 50.0, 1.0, 2.0, 120.0, 40));
    IrrRun b(population(0.05, 0.05, 1.5, 0.001, 50.0, 3.0, 2.0, 120.0, 40));
    a.go();
    b.go();
    EXPECT_EQ(a.out.KSCA, b.out.KSCA);
    EXPECT_EQ(a.out.KEXT, b.out.KEXT);
    EXPECT_EQ(a.out.P, b.out.P);
    const RangeTotals& s = a.work->small;
    EXPECT_DOUBLE_EQ(a.out.W, s.QSCA / (s.QSCA + s.QABS));
    // Its tables show zero totals, no diffraction, and QT = -QD - QR.
    EXPECT_EQ(a.work->large.NSUM, 0.0);
    EXPECT_EQ(a.work->CD, 1.0);
    for (int i = 1; i <= NANG; ++i) EXPECT_EQ(a.work->ID(i), 0.0);
    EXPECT_DOUBLE_EQ(a.work->QT, -1.0 - a.work->QR);
}

TEST(IrregularScattering, RsurfaceScalesOnlyTheLargeParticlesScattering) {
    // With RSURFACE = 1 the model keeps the Mie extinction and albedo of the
    // whole distribution and only reshapes the phase function; other values
    // scale the large particles' scattering linearly and leave absorption.
    // Absorbing enough to damp the Mie ripple, so that 101 Simpson points
    // settle the integrals over either split of the range.
    auto with = [](double R, double XLARGE) {
        ParticleInputs p = population(1.0, 0.1, 1.5, 0.03, XLARGE, R, 2.0, 120.0, 101);
        IrrRun run(p);
        run.go();
        return run.out;
    };
    const PopulationOptics r05 = with(0.5, 4.0), r1 = with(1.0, 4.0), r15 = with(1.5, 4.0);
    const PopulationOptics mie = with(1.0, 1e3);  // all particles as spheres
    EXPECT_NEAR(r1.KEXT, mie.KEXT, 1e-5 * mie.KEXT);
    EXPECT_NEAR(r1.W, mie.W, 1e-5);
    EXPECT_NEAR(r15.KSCA - r1.KSCA, r1.KSCA - r05.KSCA, 1e-12 * r1.KSCA);
    EXPECT_LT(r05.KSCA, r1.KSCA);
    EXPECT_EQ(r05.KABSC, r1.KABSC);
    EXPECT_EQ(r15.KABSC, r1.KABSC);
}

TEST(IrregularScattering, XlargeAtAnEndOfTheRangeGivesNoZeroOverZero) {
    auto limits = [&](const ParticleInputs& p) {
        double XMIN = 0, XMAX = 0;
        auto sd = std::make_unique<SizeDistribution>();
        SIZPARM(p.A, p.B, p.WAVL, XMIN, XMAX, *sd, SizeRange{}, p.L);
        return std::pair{XMIN, XMAX};
    };
    {
        // XLARGE = XMAX: the large range has zero length, only spheres.
        ParticleInputs p = haze();
        p.XLARGE = limits(p).second;
        IrrRun run(p);
        run.go();
        EXPECT_EQ(run.work->ranges.large.n, 0);
        for (int i = 1; i <= NANG; ++i) ASSERT_EQ(run.out.P(i), run.work->PSMALL(i));
        EXPECT_TRUE(std::isfinite(run.out.W));
        const RangeTotals& s = run.work->small;
        EXPECT_DOUBLE_EQ(run.out.W, s.QSCA / (s.QSCA + s.QABS));
    }
    {
        // XLARGE = XMIN for cloud drops of x = 15 and more: all particles
        // are large.
        ParticleInputs p = population(5.0, 0.05, 1.33, 0.0, 1.0, 1.0, 2.0, 120.0, 21);
        p.XLARGE = limits(p).first;
        ASSERT_GT(p.XLARGE, 10.0);
        IrrRun run(p);
        run.go();
        EXPECT_EQ(run.work->ranges.small.n, 0);
        for (int i = 1; i <= NANG; ++i) {
            ASSERT_TRUE(std::isfinite(run.out.P(i))) << "entry " << i;
            EXPECT_EQ(run.work->PSMALL(i), 0.0);
        }
        EXPECT_NEAR(run.work->GTEST, 1.0, 1e-12);
        EXPECT_NEAR(run.out.W, 1.0, 1e-12);  // water does not absorb here
        EXPECT_NEAR(run.out.KSCA * run.work->large.NSUM, run.work->large.SSUM, 1e-12 * run.work->large.SSUM);
    }
}

TEST(IrregularScattering, TabulatedDistributionCountsTheFilesParticles) {
    // A = 0: the distribution of the size-distribution file, here 24 bins of
    // one file layer holding a log-normal-like population around 0.1 um.
    ParticleInputs p = haze();
    p.A = 0.0;
    p.B = 0.0;
    p.XLARGE = 2.0;
    IrrRun run(p);
    SizeDistribution& sd = *run.sd;
    sd.NLAYS = 1;
    sd.NBINS = 24;
    DEFRAD(sd);
    double total = 0.0;
    for (int j = 1; j <= sd.NBINS; ++j) {
        sd.DEN(j, 1) = 1e3 * std::exp(-0.5 * std::pow((j - 10.0) / 2.5, 2));
        total += sd.DEN(j, 1);
    }
    run.range = SizeRange{7, 1, 1};
    run.go();
    const IrrscatrWork& w = *run.work;
    const double k = 6.28318530717958 / 0.5;
    EXPECT_GT(w.ranges.small.n, 0);
    EXPECT_GT(w.ranges.large.n, 0);
    EXPECT_NEAR(w.XMIN / k, sd.RLO(1), 1e-15);
    // Number per unit radius integrated over radius: the particles of the
    // bins, to the accuracy of the spline through the bin centres.
    EXPECT_NEAR(w.small.NSUM + w.large.NSUM, total, 0.03 * total);
    EXPECT_NEAR(w.GTEST, 1.0, 2e-3);
    EXPECT_GE(run.out.W, 0.0);
    EXPECT_LE(run.out.W, 1.0);
    for (int i = 1; i <= NANG; ++i) EXPECT_GT(run.out.P(i), 0.0) << "entry " << i;
}

struct Mended {
    const char* what;
    ParticleInputs in;
    const char* culprit;  // text the message must contain
};

TEST(IrregularScattering, ParametersTheModelCannotUseStopNamingTheLayer) {
    auto change = [](auto edit) {
        ParticleInputs p = haze();
        edit(p);
        return p;
    };
    const Mended cases[] = {
        {"G = 0", change([](ParticleInputs& p) { p.G = 0.0; }), "G = 0 "},
        {"G < 0", change([](ParticleInputs& p) { p.G = -1.0; }), "G = -1 "},
        {"THETA_MIN = 0", change([](ParticleInputs& p) { p.THETA_MIN = 0.0; }), "THETA_MIN = 0"},
        {"NMIEPTS = 2", change([](ParticleInputs& p) { p.NMIEPTS = 2; }), "NMIEPTS = 2 "},
        {"XLARGE = 0", change([](ParticleInputs& p) { p.XLARGE = 0.0; }), "XLARGE = 0 "},
        {"XLARGE < 0", change([](ParticleInputs& p) { p.XLARGE = -2.0; }), "XLARGE = -2 "},
        {"AMU1 = 0", change([](ParticleInputs& p) { p.AMU1 = 0.0; }), "AMU1 = 0,"},
        {"WAVL = 0", change([](ParticleInputs& p) { p.WAVL = 0.0; }), "WAVL = 0 "},
        {"A < 0", change([](ParticleInputs& p) { p.A = -1.0; }), "A = -1 "},
        {"B = 0", change([](ParticleInputs& p) { p.B = 0.0; }), "B = 0 "},
    };
    for (const Mended& c : cases) {
        IrrRun run(c.in);
        try {
            run.go();
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const Stop& s) {
            const std::string text = s.what();
            EXPECT_EQ(s.status(), 1) << c.what;
            EXPECT_EQ(text.rfind(" Layer 7: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.culprit), std::string::npos) << text;
        }
        EXPECT_TRUE(run.report.lines.empty()) << c.what << ": the stop comes before the report";
    }
}

TEST(IrregularScattering, XlargeTooSmallForTheLargeParticleModelStops) {
    // Particles of x = 0.5 to 1.3 taken as large scatter far less than
    // diffraction alone: QT = Q(SCA) - QD - QR = -1.04, and the combined
    // phase function would be negative at many angles.
    IrrRun run(population(0.05, 0.05, 1.5, 0.001, 0.5, 1.0, 2.0, 120.0, 40));
    try {
        run.go();
        FAIL() << "no stop";
    } catch (const Stop& s) {
        const std::string text = s.what();
        EXPECT_EQ(s.status(), 1);
        EXPECT_EQ(text.rfind(" Layer 7: ", 0), 0u) << text;
        EXPECT_NE(text.find("XLARGE = 0.5 is too small for the large-particle model"), std::string::npos) << text;
        EXPECT_NE(text.find("QT = -1.0"), std::string::npos) << text;
    }
    const IrrscatrWork& w = *run.work;
    EXPECT_NEAR(w.QT, -1.04, 0.01);
    int negative = 0;
    for (int i = 1; i <= NANG; ++i) negative += (w.QR * w.IR(i) + w.QD * w.ID(i) + w.QT * w.IT(i)) < 0.0;
    EXPECT_GT(negative, 50);
    // The range tables are written; the combination is not.
    ASSERT_FALSE(run.report.lines.empty());
    for (const std::string& line : run.report.lines) EXPECT_EQ(line.find("QST(SCA)"), std::string::npos);
}

}  // namespace
}  // namespace rt::particles
