#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "phase/phasd_check.hpp"
#include "phase/phase_functions.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using rt::phase::check_scatter_fraction;

// A forward-peaked phase function, whose F is taken as a forward peak.
const rt::PhaseTable forward = rt::testing::henyey_greenstein_table(0.5);

// Within the band of the quadrature's own error nothing is said; a forward
// peak left out of the table (0.01 < F < 1) is reported in one line.
TEST(ScatterFractionCheck, AForwardPeakLeftOutIsReportedOnce) {
    struct Case {
        double F;
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {0.0, {}},
        {-0.0099, {}},
        {0.0099, {}},
        {0.2, {" Layer  3:  20.0 % of the scattering is taken as a forward peak that the phase function does not "
               "resolve (F = 0.2000)."}},
        {0.9999, {" Layer  3: 100.0 % of the scattering is taken as a forward peak that the phase function does not "
                  "resolve (F = 0.9999)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("F = " + std::to_string(c.F));
        rt::text::StringSink console;
        check_scatter_fraction(c.F, forward, 3, "cut.dat             ", console);
        EXPECT_EQ(console.lines, c.console);
    }
}

// Which peak a phase function has decides what its F is: a forward peak the
// table leaves out, or, for a back-peaked one, the error of the 1-degree part
// of the angle grid near 180 degrees.
TEST(ScatterFractionCheck, ABackPeakedPhaseFunctionsFractionIsGridError) {
    struct Case {
        const char* name;
        rt::PhaseTable P;
        bool back;
    };
    const Case cases[] = {
        {"isotropic", rt::testing::isotropic(), false},
        {"Rayleigh", rt::testing::tabulate(rt::testing::rayleigh), false},
        {"HG 0.5", rt::testing::henyey_greenstein_table(0.5), false},
        {"HG -0.3", rt::testing::henyey_greenstein_table(-0.3), true},
        {"HG -0.99", rt::testing::henyey_greenstein_table(-0.99), true},
        {"double HG 0.9 / -0.5, 0.9 : 0.1", rt::testing::tabulate([](double th) {
             return 0.9 * rt::testing::henyey_greenstein(0.9, th) + 0.1 * rt::testing::henyey_greenstein(-0.5, th);
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rt::phase::back_peaked(c.P), c.back);
        EXPECT_EQ(rt::phase::forward_peak(0.18, c.P), c.back ? 0.0 : 0.18);
    }
    // HG g = -0.99 on the grid: Simpson's rule finds (1/2) integral = 0.819.
    const rt::PhaseTable back = rt::testing::henyey_greenstein_table(-0.99);
    rt::text::StringSink console;
    check_scatter_fraction(0.1811, back, 4, "", console);
    EXPECT_EQ(console.lines,
              std::vector<std::string>{" Layer  4: the angle grid does not resolve the backward peak of the phase "
                                       "function ((1/2) integral of P dcos(theta) = 0.8189): taken as quadrature "
                                       "error, not as a forward peak."});
    console.lines.clear();
    check_scatter_fraction(0.0099, back, 4, "", console);
    EXPECT_TRUE(console.lines.empty());
    // The stops hold for it as for any table.
    EXPECT_THROW(check_scatter_fraction(-1.0, back, 4, "back.dat", console), rt::Stop);
    EXPECT_THROW(check_scatter_fraction(1.0, back, 4, "back.dat", console), rt::Stop);
}

// A table with more scattering than there is (on the 4 pi convention, or
// normalised to 2), with none, or with values that are not numbers cannot be
// a phase function: the run stops with status 1, naming the layer, the file
// and the normalisation integral 1 - F, and saying what the table must be.
TEST(ScatterFractionCheck, WhatCannotBeAPhaseFunctionStops) {
    struct Case {
        const char* name;
        double F;
        std::string table_file;
        std::vector<std::string> parts;  // of the message
    };
    const Case cases[] = {
        {"4 pi convention", 1.0 - 4.0 * 3.14159265358979, "p4pi.dat            ",
         {" Layer 12: its phase function with the table of file p4pi.dat has (1/2) integral of P dcos(theta) = "
          "12.566, more scattering than there is.\n"}},
        {"normalised to 2", -1.0, "two.dat",
         {"table of file two.dat has", "= 2, more scattering than there is"}},
        {"just beyond the band", -0.0101, "a.dat", {"= 1.0101, more scattering than there is"}},
        {"nothing left", 1.0, "zero.dat", {"table of file zero.dat has", "= 0, nothing to scatter"}},
        {"more than everything left out", 1.5, "neg.dat", {"= -0.5, nothing to scatter"}},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan.dat", {"values that are not numbers"}},
        {"no table", -0.5, "", {" Layer 12: its phase function has (1/2) integral of P dcos(theta) = 1.5, more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::text::StringSink console;
        try {
            check_scatter_fraction(c.F, forward, 12, c.table_file, console);
            ADD_FAILURE() << "no stop";
        } catch (const rt::Stop& stop) {
            EXPECT_EQ(stop.status(), 1);
            const std::string text = stop.what();
            for (const std::string& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << text;
            EXPECT_NE(text.find("A phase-function table must have mean 1 over the sphere ((1/2) integral of P "
                                "dcos(theta) = 1), with at most a forward peak left out. Run aborted."),
                      std::string::npos)
                << text;
        }
        EXPECT_TRUE(console.lines.empty());
    }
}

}  // namespace
