// The skyadd program end to end on synthetic layer databases: the reports
// line by line, the band logic, energy conservation at every level, and
// every way a run ends early.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "exact_adding.hpp"
#include "netcdf_compare.hpp"
#include "sky_test_db.hpp"
#include "skyadd/startup.hpp"
#include "support/test_support.hpp"

namespace {

using namespace skytest;
using rt::testing::ScratchDir;

const double PI = 3.14159265358979;

std::string padded(const std::string& s) { return s + std::string(132 - s.size(), ' '); }

Case lambert_case(double r, double F0, double WAVLMIN = 0.5, double WAVLMAX = 0.6) {
    Case c;
    c.WAVLMIN = WAVLMIN;
    c.WAVLMAX = WAVLMAX;
    c.GR = r;
    c.F0 = F0;
    c.blocks.push_back(lambert_block(r));
    return c;
}

ScratchDir::Result run(const ScratchDir& dir, const std::vector<Case>& cases, bool end_record = true) {
    write_database(dir.file("TAPE10I.DAT").string(), cases, end_record);
    return dir.run(SKYRT_SKYADD);
}

// ---------------------------------------------------------------------------
// A Lambert ground alone: every number of the report is known in closed form.

TEST(SkyaddReports, LambertGroundAloneLineByLine) {
    ScratchDir dir;
    write_inputs(dir, 60.0);
    const auto r = run(dir, {lambert_case(0.3, 2.0)});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console, "");
    EXPECT_TRUE(dir.exists("model_done"));
    EXPECT_EQ(dir.read("model_done"), "");

    // Albedos: spherical r, geometric 2r/3.
    const auto alb = dir.lines("INTENSI.ALB");
    ASSERT_EQ(alb.size(), 2u);
    EXPECT_EQ(alb[0], "     MIN     MAX     CTR     SPH    GEOM");
    EXPECT_EQ(alb[1], "  0.5000  0.6000  0.5500  0.3000  0.2000");
    EXPECT_NE(dir.read("INTENSI.ALB").find("GEOM\r\n"), std::string::npos) << "report files end lines with CR LF";

    const auto out = dir.lines("INTENSI.OUT");
    ASSERT_GT(out.size(), 120u);
    EXPECT_TRUE(std::regex_match(out[0], std::regex(" [0-3][0-9]-[A-Z][a-z][a-z]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << out[0];
    EXPECT_EQ(out[1], padded(" &PFUNCS TITLE='synthetic' /"));
    EXPECT_EQ(out[2], padded("structure line"));

    // The Gauss report.
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(out[4], "");
    EXPECT_EQ(out[5], "");
    EXPECT_EQ(out[6], "          11 GAUSSIAN POINTS AND WEIGHTS");
    EXPECT_EQ(out[7], "");
    EXPECT_EQ(out[8], "");
    EXPECT_EQ(out[9], "            I" + std::string(23, ' ') + "MU" + std::string(23, ' ') + "WT" +
                          std::string(13, ' ') + "THETA" + std::string(19, ' ') + "HWTOMU" + std::string(19, ' ') +
                          "QWTOMU");
    EXPECT_EQ(out[10], "");
    const rt::sky::Quadrature q = standard_quadrature();
    for (int k = 1; k <= 11; ++k) {
        // (10X, I3, 2(5X, 0P, E20.13), 10X, F8.4, 2(5X, E20.13))
        const std::string& row = out[static_cast<std::size_t>(10 + k)];
        ASSERT_EQ(row.size(), 131u) << row;
        EXPECT_EQ(std::stoi(row.substr(10, 3)), k);
        EXPECT_EQ(row.substr(18, 3), " 0.") << "E20.13 keeps its leading zero";
        EXPECT_NEAR(std::stod(row.substr(18, 20)) / q.XMU(k), 1.0, 1e-12);
        EXPECT_NEAR(std::stod(row.substr(43, 20)) / q.WT(k), 1.0, 1e-12);
        EXPECT_NEAR(std::stod(row.substr(73, 8)), std::acos(q.XMU(k)) * 57.29577951308232, 5e-5);
        EXPECT_NEAR(std::stod(row.substr(86, 20)) / q.HWTOMU(k), 1.0, 1e-12);
        EXPECT_NEAR(std::stod(row.substr(111, 20)) / q.QWTOMU(k), 1.0, 1e-12);
    }

    // The case head and its block line.
    EXPECT_EQ(out[22], " BEGINNING WAVELENGTH INTERVAL  0.5000000 TO  0.6000000");
    EXPECT_EQ(out[23], " WAVELENGTH =   0.5500000 MICRONS GROUND REFLECTIVITY =  0.300000");
    EXPECT_EQ(out[24], " NUMBER OF LAYERS =     1");
    EXPECT_EQ(out[25], " SOLAR ZENITH ANGLE =  60.0000");
    EXPECT_EQ(out[26], " EARTH SOLAR FLUX =     2.00000     (WATTS/SQ METER)");
    EXPECT_EQ(out[27], "     1       0.300000         0.0000");

    // The band report: phase integral 1.5, the fluxes of the one level.
    EXPECT_EQ(out[28], " PHASE INTEGRAL =  1.50000");
    EXPECT_EQ(out[29], "");
    EXPECT_EQ(out[30], "");
    EXPECT_EQ(out[31], " LEVEL       ALT       TAUA         DFD          FD          FU        FNET" +
                           std::string(32, ' ') + "W       TAU UNIT");
    EXPECT_EQ(out[32], "");
    EXPECT_EQ(out[33], "     1   404.000     0.0000 1.00000E+00 0.00000E+00 3.00000E-01 7.00000E-01");

    // Intensity tables of level 1: upward F0 r XMU0 / pi everywhere,
    // downward 0.
    EXPECT_EQ(out[34], "");
    EXPECT_EQ(out[35], "");
    EXPECT_EQ(out[36], "");
    EXPECT_EQ(out[37], "         INTENSITIES (WATTS/SQ.M./STERADIAN) USING  1 FOURIER TERMS AT LEVEL  1");
    EXPECT_EQ(out[38], "          OPTICAL DEPTH =     0.0000     SOLAR ZENITH ANGLE = 60.0000");
    EXPECT_EQ(out[39], "");
    EXPECT_EQ(out[40], "          UPWARD INTENSITIES");
    EXPECT_EQ(out[41], "");
    EXPECT_EQ(out[42], "");
    const std::string& zenith = out[43];
    ASSERT_EQ(zenith.size(), 11u + 11u * 11u);
    for (int k = 1; k <= 11; ++k)
        EXPECT_NEAR(std::stod(zenith.substr(11 * static_cast<std::size_t>(k), 11)), q.THMU(k), 5e-5);
    std::string upward, downward;
    for (int k = 0; k < 11; ++k) {
        upward += "  9.549E-02";  // 2 x 0.3 x 0.5 / pi = 0.0954930
        downward += "  0.000E+00";
    }
    const char* first_rows[3] = {"   1   0.0 ", "   2   1.0 ", "   3   2.0 "};
    for (int J = 0; J < 3; ++J) {
        EXPECT_EQ(out[static_cast<std::size_t>(44 + J)], first_rows[J] + upward);
        EXPECT_EQ(out[static_cast<std::size_t>(44 + 38 + 5 + J)], first_rows[J] + downward);
    }
    EXPECT_EQ(out[44 + 37], "  38 180.0 " + upward);
    EXPECT_EQ(out[82], "");
    EXPECT_EQ(out[83], "");
    EXPECT_EQ(out[84], "          DOWNWARD INTENSITIES");
    EXPECT_EQ(out[85], "");
    EXPECT_EQ(out[86], "");
    EXPECT_EQ(out[87 + 37], "  38 180.0 " + downward);
    EXPECT_EQ(out.size(), 87u + 38u);
    const std::vector<double> up = intensity_values(out[50]);
    for (double v : up) EXPECT_NEAR(v, 2.0 * 0.3 * std::cos(60.0 * 0.017453292519943278) / PI, 1e-4);
}

TEST(SkyaddReports, SecondFourierTermFollowsTheAzimuth) {
    // A ground of two terms: the azimuth mean r and a term c cos(phi) that
    // has no single-scattering part. The level-1 intensity is
    // F0 XMU0 (r + c cos phi) / pi and the geometric albedo 2 (r - c) / 3.
    ScratchDir dir;
    write_inputs(dir, 60.0);
    Case c = lambert_case(0.3, 2.0);
    const rt::sky::Quadrature q = standard_quadrature();
    rt::db::TermRecord second;
    second.W = 0.3;  // the ground's albedo, as in term 1
    second.S = lambert(0.15, q.XMU);
    c.blocks[0].terms.push_back(second);
    const auto r = run(dir, {c});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto alb = dir.lines("INTENSI.ALB");
    ASSERT_EQ(alb.size(), 2u);
    EXPECT_EQ(alb[1], "  0.5000  0.6000  0.5500  0.3000  0.1000");
    const auto out = dir.lines("INTENSI.OUT");
    const int head = find_prefix(out, "         INTENSITIES");
    ASSERT_GE(head, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(head)],
              "         INTENSITIES (WATTS/SQ.M./STERADIAN) USING  2 FOURIER TERMS AT LEVEL  1");
    const struct {
        int J;
        const char* value;
    } rows[] = {{1, "  1.432E-01"}, {22, "  1.194E-01"}, {25, "  9.549E-02"}, {38, "  4.775E-02"}};
    for (const auto& row : rows) {
        const std::string& line = out[static_cast<std::size_t>(head + 6 + row.J)];
        for (int k = 0; k < 11; ++k) EXPECT_EQ(line.substr(11 + 11 * static_cast<std::size_t>(k), 11), row.value) << line;
    }
}

TEST(SkyaddReports, QuantitiesWithoutAValuePrintAsAsterisks) {
    // A black, opaque atmosphere: nothing is reflected (geometric albedo 0,
    // no phase integral) and the direct beam never reaches the ground
    // (exp(-800) underflows, so the slant optical depth is unbounded).
    ScratchDir dir;
    write_inputs(dir, 0.0);
    Case c;
    c.blocks = {isotropic_block(800.0, 0.0), lambert_block(0.0)};
    const auto r = run(dir, {c});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.lines("INTENSI.ALB")[1], "  0.5000  0.6000  0.5500  0.0000  0.0000");
    const auto out = dir.lines("INTENSI.OUT");
    EXPECT_GE(find_line(out, " PHASE INTEGRAL = ********"), 0);
    const int table = find_prefix(out, " LEVEL ");
    ASSERT_GE(table, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(table + 2)].substr(0, 39), "     1   404.000     0.0000 1.00000E+00");
    EXPECT_EQ(out[static_cast<std::size_t>(table + 3)],
              "     2   298.000*********** 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00");
}

// ---------------------------------------------------------------------------
// Bands.

TEST(SkyaddBands, CasesOfOneBandAreSummedAndWeightedByTheSolarFlux) {
    ScratchDir dir;
    write_inputs(dir, 60.0);
    const auto r = run(dir, {lambert_case(0.2, 1.0), lambert_case(0.6, 3.0)});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto alb = dir.lines("INTENSI.ALB");
    ASSERT_EQ(alb.size(), 2u);
    // Spherical (0.2 + 3 x 0.6) / 4 = 0.5; geometric two thirds of it.
    EXPECT_EQ(alb[1], "  0.5000  0.6000  0.5500  0.5000  0.3333");
    const auto out = dir.lines("INTENSI.OUT");
    int begins = 0, reports = 0;
    for (const std::string& l : out) {
        begins += l.rfind(" BEGINNING WAVELENGTH INTERVAL", 0) == 0;
        reports += l.rfind(" PHASE INTEGRAL =", 0) == 0;
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(reports, 1);
    // Fluxes and intensities are plain sums over the cases.
    const auto fluxes = flux_table(out);
    ASSERT_EQ(fluxes.size(), 1u);
    EXPECT_EQ(fluxes[0].text, "     1   404.000     0.0000 2.00000E+00 0.00000E+00 1.00000E+00 1.00000E+00");
    const int up = find_line(out, "          UPWARD INTENSITIES");
    ASSERT_GE(up, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(up + 4)].substr(11, 11), "  3.183E-01");  // (0.2 + 1.8) 0.5 / pi
}

TEST(SkyaddBands, ANewWavelengthClosesTheBand) {
    struct Sequence {
        const char* what;
        std::vector<double> WAVLMIN;
        std::vector<std::string> reported;
    };
    for (const Sequence& s :
         {Sequence{"three bands", {0.5, 0.7, 0.3}, {"  0.5000  0.6000  0.5500  0.4000  0.2667",
                                                    "  0.7000  0.6000  0.6500  0.4000  0.2667",
                                                    "  0.3000  0.6000  0.4500  0.4000  0.2667"}},
          Sequence{"band, band, first band again", {0.5, 0.7, 0.7, 0.5},
                   {"  0.5000  0.6000  0.5500  0.4000  0.2667", "  0.7000  0.6000  0.6500  0.4000  0.2667",
                    "  0.5000  0.6000  0.5500  0.4000  0.2667"}},
          // The end record reads as WAVLMIN 0, yet a last band at 0 is reported.
          Sequence{"last band at 0", {0.5, 0.0, 0.0},
                   {"  0.5000  0.6000  0.5500  0.4000  0.2667", "  0.0000  0.6000  0.3000  0.4000  0.2667"}}}) {
        ScratchDir dir;
        write_inputs(dir, 60.0);
        std::vector<Case> cases;
        for (double w : s.WAVLMIN) cases.push_back(lambert_case(0.4, 1.0, w, 0.6));
        const auto r = run(dir, cases);
        ASSERT_EQ(r.status, 0) << s.what << r.console;
        const auto alb = dir.lines("INTENSI.ALB");
        ASSERT_EQ(alb.size(), 1 + s.reported.size()) << s.what;
        for (std::size_t n = 0; n < s.reported.size(); ++n) EXPECT_EQ(alb[n + 1], s.reported[n]) << s.what;
        EXPECT_TRUE(dir.exists("model_done"));
    }
}

TEST(SkyaddBands, EveryLevelStartsTheNextBandCleared) {
    // A band whose cases have 3 and 2 levels, then a band of 3 levels: its
    // flux table is the same as when it is run alone.
    auto three = [] {
        Case c;
        c.GR = 0.4;
        c.blocks = {isotropic_block(0.3, 0.9), isotropic_block(0.5, 0.8), lambert_block(0.4)};
        return c;
    };
    Case two;
    two.GR = 0.4;
    two.blocks = {isotropic_block(0.3, 0.9), lambert_block(0.4)};
    Case later = three();
    later.WAVLMIN = 0.7;

    ScratchDir both, alone;
    write_inputs(both, 60.0);
    write_inputs(alone, 60.0);
    ASSERT_EQ(run(both, {three(), two, later}).status, 0);
    ASSERT_EQ(run(alone, {later}).status, 0);
    const auto with_band_before = flux_table(both.lines("INTENSI.OUT"), 1);
    const auto by_itself = flux_table(alone.lines("INTENSI.OUT"), 0);
    ASSERT_EQ(with_band_before.size(), 3u);
    ASSERT_EQ(by_itself.size(), 3u);
    for (std::size_t I = 0; I < 3; ++I) EXPECT_EQ(with_band_before[I].text, by_itself[I].text);
}

// A Lambert ground with `terms` Fourier terms: the azimuth mean r and cosine
// terms of a tenth of it without a single-scattering part.
Block ground_of_terms(double r, int terms) {
    const rt::sky::Quadrature q = standard_quadrature();
    Block g = lambert_block(r);
    for (int m = 2; m <= terms; ++m) {
        rt::db::TermRecord t;
        t.W = r;  // every term of a block has the block's albedo
        t.S = lambert(0.1 * r, q.XMU);
        g.terms.push_back(t);
    }
    return g;
}

TEST(SkyaddBands, ABandIsReportedInTheShapeOfItsLastCase) {
    // Band 0.5: a case of 3 levels and 1 term, then one of 2 levels and 3
    // terms. Band 0.7: one case of 4 levels and 2 terms, whose head has been
    // read when the first band is reported. The first report has the last
    // case's 2 levels, its 3 terms and its optical depths; the second the
    // 4 levels and 2 terms of its own case, reported at the end record.
    Case first;
    first.GR = 0.4;
    first.blocks = {isotropic_block(0.3, 0.9), isotropic_block(0.5, 0.8), lambert_block(0.4)};
    Case last;
    last.GR = 0.4;
    last.blocks = {isotropic_block(0.2, 0.9), ground_of_terms(0.4, 3)};
    Case next;
    next.WAVLMIN = 0.7;
    next.WAVLMAX = 0.8;
    next.GR = 0.3;
    next.blocks = {isotropic_block(0.1, 0.5), isotropic_block(0.25, 0.5), isotropic_block(0.4, 0.5),
                   ground_of_terms(0.3, 2)};

    ScratchDir dir;
    write_inputs(dir, 60.0);
    const auto r = run(dir, {first, last, next});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto out = dir.lines("INTENSI.OUT");
    const int second_band = find_line(out, " BEGINNING WAVELENGTH INTERVAL  0.7000000 TO  0.8000000");
    const int first_report = find_prefix(out, " PHASE INTEGRAL =");
    ASSERT_GE(first_report, 0);
    ASSERT_GT(second_band, first_report) << "the first band is reported before the next case begins";
    const int second_report = find_prefix(out, " PHASE INTEGRAL =", second_band);
    ASSERT_GT(second_report, second_band);

    // Flux tables: rows of levels 1 .. NLEV, the last one without the W and
    // TAU columns, "(1X, I5, F10.3, F11.4, 1P, 4E12.5)" = 75 columns.
    const auto band1 = flux_table(out, 0);
    ASSERT_EQ(band1.size(), 2u);
    EXPECT_EQ(band1[0].level, 1);
    EXPECT_EQ(band1[1].level, 2);
    EXPECT_EQ(band1[0].text.size(), 75u + 24u + 9u + 10u);
    EXPECT_EQ(band1[1].text.size(), 75u);
    EXPECT_EQ(band1[1].text.substr(0, 16), "     2   298.000");
    const auto band2 = flux_table(out, 1);
    ASSERT_EQ(band2.size(), 4u);
    EXPECT_EQ(band2[2].text.size(), 75u + 24u + 9u + 10u);
    EXPECT_EQ(band2[3].text.substr(0, 16), "     4   200.000");
    EXPECT_EQ(band2[3].text.size(), 75u);

    // Intensity headers: MMAX, the level and TAUC(I) of the band's last case.
    struct Header {
        int from, to;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const std::string zenith = "     SOLAR ZENITH ANGLE = 60.0000";
    const Header headers[] = {
        {first_report, second_band,
         {{"  3 FOURIER TERMS AT LEVEL  1", "    0.0000"}, {"  3 FOURIER TERMS AT LEVEL  2", "    0.2000"}}},
        {second_report, static_cast<int>(out.size()),
         {{"  2 FOURIER TERMS AT LEVEL  1", "    0.0000"},
          {"  2 FOURIER TERMS AT LEVEL  2", "    0.1000"},
          {"  2 FOURIER TERMS AT LEVEL  3", "    0.3500"},
          {"  2 FOURIER TERMS AT LEVEL  4", "    0.7500"}}},
    };
    for (const Header& h : headers) {
        std::vector<int> at;
        for (int i = h.from; i < h.to; ++i)
            if (out[static_cast<std::size_t>(i)].rfind("         INTENSITIES", 0) == 0) at.push_back(i);
        ASSERT_EQ(at.size(), h.lines.size()) << "one table per level of the band's last case";
        for (std::size_t n = 0; n < at.size(); ++n) {
            const auto line = static_cast<std::size_t>(at[n]);
            EXPECT_EQ(out[line], "         INTENSITIES (WATTS/SQ.M./STERADIAN) USING" + h.lines[n].first);
            EXPECT_EQ(out[line + 1], "          OPTICAL DEPTH = " + h.lines[n].second + zenith);
        }
    }
}

// ---------------------------------------------------------------------------
// Energy: a conservative atmosphere loses no light.

struct EnergyCase {
    const char* name;
    double theta;
    double ground;
};

std::ostream& operator<<(std::ostream& o, const EnergyCase& c) { return o << c.name; }

class SkyaddEnergy : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(SkyaddEnergy, ConservativeAtmosphere) {
    const EnergyCase ec = GetParam();
    ScratchDir dir;
    write_inputs(dir, ec.theta);
    Case c;
    c.F0 = 1.7;
    c.GR = ec.ground;
    c.blocks = {isotropic_block(0.5, 1.0), isotropic_block(1.0, 1.0), isotropic_block(2.0, 1.0),
                lambert_block(ec.ground)};
    const auto r = run(dir, {c});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = flux_table(dir.lines("INTENSI.OUT"));
    ASSERT_EQ(rows.size(), 4u);
    const double incident = std::cos(ec.theta * 0.017453292519943278) * c.F0;
    EXPECT_NEAR(rows[0].DFD / incident, 1.0, 1e-5);
    if (ec.ground == 1.0) {
        // Everything comes back out at the top; no level has a net flux.
        EXPECT_NEAR(rows[0].FU / incident, 1.0, 1e-3);
        for (const FluxRow& row : rows) EXPECT_NEAR(row.FNET / incident, 0.0, 1e-3) << "level " << row.level;
    } else {
        // What is not reflected reaches the black ground.
        const FluxRow& ground = rows[3];
        EXPECT_NEAR((rows[0].FU + ground.DFD + ground.FD) / incident, 1.0, 1e-3);
        EXPECT_EQ(ground.FU, 0.0);
        // The net flux is the same at every level: what the ground absorbs.
        for (const FluxRow& row : rows) EXPECT_NEAR((row.FNET - ground.FNET) / incident, 0.0, 1e-3) << row.level;
    }
    // The slant optical depth of the direct beam is the optical depth.
    EXPECT_NEAR(rows[1].TAUA, 0.5, 1e-4);
    EXPECT_NEAR(rows[3].TAUA, 3.5, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Grounds, SkyaddEnergy,
                         ::testing::Values(EnergyCase{"white ground, sun at 60", 60.0, 1.0},
                                           EnergyCase{"white ground, sun at 30", 30.0, 1.0},
                                           EnergyCase{"black ground, sun at 60", 60.0, 0.0},
                                           EnergyCase{"black ground, sun at 45", 45.0, 0.0}));

// ---------------------------------------------------------------------------
// Ends: normal and early.

TEST(SkyaddRunEnds, DatabaseOfOnlyTheEndRecord) {
    ScratchDir dir;
    write_inputs(dir);
    const auto r = run(dir, {});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console, "");
    EXPECT_TRUE(dir.exists("model_done"));
    EXPECT_EQ(dir.lines("INTENSI.ALB"), std::vector<std::string>{"     MIN     MAX     CTR     SPH    GEOM"});
    const auto out = dir.lines("INTENSI.OUT");
    ASSERT_EQ(out.size(), 22u) << "date, the two copies, the Gauss report";
    EXPECT_EQ(out[6], "          11 GAUSSIAN POINTS AND WEIGHTS");
}

TEST(SkyaddRunEnds, CopiesAtMostTenThousandLinesOfTheCaseFile) {
    ScratchDir dir;
    write_inputs(dir);
    std::string namlist;
    for (int n = 1; n <= 10005; ++n) namlist += "line " + std::to_string(n) + (n % 2 ? "\r\n" : "\n");
    namlist.replace(0, 6, std::string(140, 'x'));  // a first line longer than 132 columns
    dir.write("namlist.int", namlist);
    ASSERT_EQ(run(dir, {}).status, 0);
    const auto out = dir.lines("INTENSI.OUT");
    EXPECT_EQ(out[1], std::string(132, 'x'));
    EXPECT_EQ(out[2], padded("line 2"));
    EXPECT_EQ(out[10000], padded("line 10000"));
    EXPECT_EQ(out[10001], padded("structure line"));
    EXPECT_EQ(out[10005], "          11 GAUSSIAN POINTS AND WEIGHTS");
}

struct EarlyEnd {
    const char* what;
    std::string console;  // expected part of the console
    int status;
};

void expect_early_end(const ScratchDir& dir, const ScratchDir::Result& r, const EarlyEnd& e) {
    EXPECT_EQ(r.status, e.status) << e.what << "\n" << r.console;
    EXPECT_NE(r.console.find(e.console), std::string::npos) << e.what << "\n" << r.console;
    EXPECT_FALSE(dir.exists("model_done")) << e.what;
}

TEST(SkyaddRunEnds, MissingAndUnopenableFiles) {
    struct Fault {
        EarlyEnd expected;
        const char* file;
        bool as_directory;
    };
    const Fault faults[] = {
        {{"no geometry file", " skyadd: THETAS_LAYER.DAT: cannot open the file", 1}, "THETAS_LAYER.DAT", false},
        {{"no database", " ERROR   2 OPENING TAPE10I.DAT\n", 1}, "TAPE10I.DAT", false},
        {{"no case file", " skyadd: namlist.int: cannot open the file", 1}, "namlist.int", false},
        {{"report is a folder", " ERROR  21 OPENING INTENSI.OUT\n", 1}, "INTENSI.OUT", true},
        {{"albedo table is a folder", " ERROR  21 OPENING INTENSI.ALB\n", 1}, "INTENSI.ALB", true},
        {{"results file is a folder", " INTENSI.nc cannot be replaced: Is a directory", 1}, "INTENSI.nc", true},
    };
    for (const Fault& f : faults) {
        ScratchDir dir;
        write_inputs(dir);
        write_database(dir.file("TAPE10I.DAT").string(), {lambert_case(0.3, 1.0)});
        std::filesystem::remove(dir.file(f.file));
        if (f.as_directory) std::filesystem::create_directory(dir.file(f.file));
        dir.write("model_done", "");  // left by an earlier run
        expect_early_end(dir, dir.run(SKYRT_SKYADD), f.expected);
    }
}

// A first case needs neither a structure file nor an angle counted out for
// every level: one line of THETAS_LAYER.DAT is the sun at every level, and
// gives the results of that angle written once per level.
TEST(SkyaddRunEnds, OneSolarAngleForEveryLevelAndNoStructureFile) {
    Case c;
    c.GR = 0.3;
    c.blocks = {isotropic_block(0.5, 0.9), isotropic_block(0.2, 0.6), lambert_block(0.3)};
    ScratchDir per_level, one_line;
    write_inputs(per_level, 40.0, 3);
    write_inputs(one_line, 40.0);
    one_line.write("THETAS_LAYER.DAT", " 40.0   ! the sun at every level\n");
    std::filesystem::remove(one_line.file("atmos.new"));
    for (const ScratchDir* dir : {&per_level, &one_line}) {
        const auto r = run(*dir, {c});
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_TRUE(dir->exists("model_done"));
    }
    EXPECT_EQ(one_line.read("INTENSI.ALB"), per_level.read("INTENSI.ALB"));
    EXPECT_EQ(skytest::netcdf_difference(one_line.file("INTENSI.nc").string(), per_level.file("INTENSI.nc").string()),
              "");
}

TEST(SkyaddRunEnds, GeometryFileMustCoverEveryLevelWithTheSunUp) {
    Case c;
    c.GR = 0.3;
    c.blocks = {isotropic_block(0.5, 0.9), isotropic_block(0.5, 0.9), lambert_block(0.3)};
    {
        ScratchDir dir;
        write_inputs(dir, 30.0, 2);
        expect_early_end(dir, run(dir, {c}),
                         {"two angles for three levels",
                          " skyadd: THETAS_LAYER.DAT: no solar zenith angle for level 3; the case at record 1 of "
                          "TAPE10I.DAT has 3 levels",
                          1});
    }
    {
        ScratchDir dir;
        write_inputs(dir, 30.0);
        dir.write("THETAS_LAYER.DAT", "30.0\n\n 95.0, 12\n30\n");
        expect_early_end(dir, run(dir, {c}),
                         {"sun below the horizon",
                          " skyadd: THETAS_LAYER.DAT, line 3: the solar zenith angle of level 2 puts the sun at or "
                          "below the horizon",
                          1});
    }
    {
        ScratchDir dir;
        write_inputs(dir, 30.0);
        dir.write("THETAS_LAYER.DAT", "30.0\nabc\n");
        expect_early_end(dir, run(dir, {c}), {"not a number", " skyadd: THETAS_LAYER.DAT, line 2: ", 1});
    }
}

TEST(SkyaddRunEnds, CaseWithMoreBlocksThanTheTables) {
    ScratchDir dir;
    write_inputs(dir);
    Case c;
    for (int L = 1; L <= 32; ++L) c.blocks.push_back(isotropic_block(0.1, 0.5));
    expect_early_end(dir, run(dir, {c}),
                     {"32 blocks", " skyadd: TAPE10I.DAT: interval record 3 gives 32 layer blocks; 1 to 31 are allowed",
                      1});
}

TEST(SkyaddRunEnds, DivergentFieldSeriesStopsWithCode12) {
    // A block and a ground that reflect 1.5 times the light they receive.
    ScratchDir dir;
    write_inputs(dir);
    const rt::sky::Quadrature q = standard_quadrature();
    Case c;
    Block b;
    b.P = constant_phase(1.0);
    rt::db::TermRecord t;
    t.W = 1.0;
    t.TAU = 0.5;
    t.S = lambert(1.5, q.XMU);
    t.T = lambert(0.1, q.XMU);
    b.terms.push_back(t);
    Block g = lambert_block(1.5);
    g.terms[0].W = 1.0;  // an albedo the loader accepts; only S makes the ground over-reflect
    c.blocks = {b, g};
    const auto r = run(dir, {c});
    expect_early_end(dir, r, {"divergent series", "\n12\n", 12});
    EXPECT_EQ(r.console.rfind("12\n"), r.console.size() - 3) << "the stop code is the last line";
    // The stop names the case, the element and the pass; the run's reports,
    // cut short, are not left.
    EXPECT_NE(r.console.find("The run stopped in case 1 (title record 1 of TAPE10I.DAT)"), std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("element (1, 1) after 9 passes"), std::string::npos) << r.console;
    EXPECT_FALSE(dir.exists("INTENSI.OUT"));
    EXPECT_FALSE(dir.exists("INTENSI.ALB"));
}

}  // namespace
