// The fields of the true sun through both programs. A sun at the zenith
// lights the atmosphere the same from every azimuth, so every intensity at
// every level is independent of azimuth: with the sun's own direction
// carried through the layers this holds to rounding (an interpolation
// between the quadrature cosines gave a spread of 3 %). A sun on a
// quadrature cosine, where the interpolation is exact, gives the fields of
// the interpolation, within the convergence of the bounce series.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "skyadd/sky_test_db.hpp"
#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

std::vector<double> variable(int nc, const char* name, std::size_t count) {
    int id = 0;
    EXPECT_EQ(nc_inq_varid(nc, name, &id), NC_NOERR) << name;
    std::vector<double> v(count);
    EXPECT_EQ(nc_get_var_double(nc, id, v.data()), NC_NOERR) << name;
    return v;
}

std::size_t dimension(int nc, const char* name) {
    int id = 0;
    std::size_t n = 0;
    EXPECT_EQ(nc_inq_dimid(nc, name, &id), NC_NOERR) << name;
    EXPECT_EQ(nc_inq_dimlen(nc, id, &n), NC_NOERR) << name;
    return n;
}

// Two forward-scattering layers over a Lambert ground, the sun at `theta`
// at every level, through both programs.
void run_two_layers(const ScratchDir& dir, double theta) {
    skytest::write_inputs(dir, theta, 4);
    dir.write("namlist.int",
              "&PFUNCS PLANET = 'none', NCOEFS = 16, WAVL = 0.5, WAVLMIN = 0.45, WAVLMAX = 0.55,\n"
              " TAUHG(1) = 0.4, WP(1) = 0.99, F1(1) = 1, G1(1) = 0.75,\n"
              " TAUHG(2) = 1.0, WP(2) = 1.0, F1(2) = 1, G1(2) = 0.75,\n"
              " SPABND(3) = -1, GR = 0.3, F0 = 1.0, TITLE = 'two layers' /\n");
    ASSERT_EQ(dir.run(SKYRT_LAYERBUILD).status, 0);
    const auto sky = dir.run(SKYRT_SKYADD);
    ASSERT_EQ(sky.status, 0) << sky.console;
}

// Every intensity of INTENSI.nc, upward then downward.
std::vector<double> intensities(const ScratchDir& dir) {
    int nc = 0;
    EXPECT_EQ(nc_open(dir.file("INTENSI.nc").string().c_str(), NC_NOWRITE, &nc), NC_NOERR);
    const std::size_t n = dimension(nc, "level") * dimension(nc, "azimuth") * dimension(nc, "mu");
    std::vector<double> all = variable(nc, "upward_intensity", n);
    const std::vector<double> down = variable(nc, "downward_intensity", n);
    all.insert(all.end(), down.begin(), down.end());
    nc_close(nc);
    return all;
}

TEST(TrueSunFields, OnAQuadratureCosineTheyAreThoseOfTheInterpolation) {
    ScratchDir dir;
    run_two_layers(dir, 60.0);  // the sixth quadrature cosine, 0.5
    const std::vector<double> exact = intensities(dir);
    std::filesystem::remove(dir.file("TAPE10X.DAT"));
    ASSERT_EQ(dir.run(SKYRT_SKYADD).status, 0);
    const std::vector<double> interpolated = intensities(dir);
    ASSERT_EQ(exact.size(), interpolated.size());
    double largest = 0.0;
    for (double v : interpolated)
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    double worst = 0.0;
    for (std::size_t k = 0; k < exact.size(); ++k)
        if (std::isfinite(interpolated[k])) worst = std::max(worst, std::fabs(exact[k] - interpolated[k]));
    // Not to rounding: the quadrature's bounce series stop once a term is
    // below 1e-7 (ADDUP) or 1e-5 (BETWEEN) of their sum, and a column takes
    // one exact product beyond the sum; measured 5.4e-8 of the largest.
    EXPECT_LE(worst, 1e-6 * largest);
}

TEST(TrueSunFields, ZenithSunLightsEveryLevelAlikeFromEveryAzimuth) {
    ScratchDir dir;
    run_two_layers(dir, 0.0);
    int nc = 0;
    ASSERT_EQ(nc_open(dir.file("INTENSI.nc").string().c_str(), NC_NOWRITE, &nc), NC_NOERR);
    const std::size_t levels = dimension(nc, "level"), azimuths = dimension(nc, "azimuth"), mus = dimension(nc, "mu");
    for (const char* name : {"upward_intensity", "downward_intensity"}) {
        SCOPED_TRACE(name);
        const std::vector<double> I = variable(nc, name, levels * azimuths * mus);
        double largest = 0.0;
        for (double v : I)
            if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 0.0);
        for (std::size_t L = 0; L < levels; ++L)
            for (std::size_t k = 0; k < mus; ++k) {
                double lo = INFINITY, hi = -INFINITY;
                for (std::size_t J = 0; J < azimuths; ++J) {
                    const double v = I[(L * azimuths + J) * mus + k];
                    if (!std::isfinite(v)) continue;  // a level the case does not have
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                if (lo > hi) continue;
                EXPECT_LE(hi - lo, 1e-6 * largest) << "level " << L + 1 << ", direction " << k + 1;
            }
    }
    nc_close(nc);
}

}  // namespace
