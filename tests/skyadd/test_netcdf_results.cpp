// The results file INTENSI.nc: the writer's layout read back through the
// netCDF library, the band records formed from the case records, and the
// file skyadd writes for a ground whose field is known in closed form.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "exact_adding.hpp"
#include "base/version.hpp"
#include "sky_test_db.hpp"
#include "results/netcdf_results.hpp"
#include "results/run_results.hpp"
#include "support/test_support.hpp"

namespace {

using namespace rt::sky;
using rt::NMU;
using rt::testing::ScratchDir;

// Read access to a netCDF file for the checks.
class NcRead {
public:
    // A failed open throws from the constructor, so the destructor does not run and no id is
    // closed that was never opened.
    explicit NcRead(const std::string& path) {
        if (nc_open(path.c_str(), NC_NOWRITE, &id_) != NC_NOERR) throw std::runtime_error("cannot open " + path);
    }
    ~NcRead() { nc_close(id_); }

    // An absent dimension throws instead of giving 0, so the checks for a length of 0 further down
    // cannot pass by accident.
    std::size_t dim(const char* name) const {
        int d = 0;
        std::size_t n = 0;
        expect_ok(nc_inq_dimid(id_, name, &d), name);
        expect_ok(nc_inq_dimlen(id_, d, &n), name);
        return n;
    }
    // Values come back flat with the last dimension varying fastest, so callers work out offsets
    // themselves. The length is looked up first, so an unknown name throws even where there is
    // nothing to read; with a length of 0 the read is skipped.
    std::vector<double> doubles(const char* name) const {
        std::vector<double> v(length(name));
        if (!v.empty()) expect_ok(nc_get_var_double(id_, var(name), v.data()), name);
        return v;
    }
    std::vector<int> ints(const char* name) const {
        std::vector<int> v(length(name));
        if (!v.empty()) expect_ok(nc_get_var_int(id_, var(name), v.data()), name);
        return v;
    }
    std::vector<std::string> strings(const char* name) const {
        std::vector<char*> p(length(name));
        if (!p.empty()) expect_ok(nc_get_var_string(id_, var(name), p.data()), name);
        // The library allocates every string it returns. They are copied here before
        // nc_free_string releases them; after that call the pointers in p are dead.
        std::vector<std::string> v(p.begin(), p.end());
        if (!p.empty()) nc_free_string(p.size(), p.data());
        return v;
    }
    // A text attribute of a variable, or a global one for a null name; ""
    // when it is absent.
    std::string text(const char* name, const char* att) const {
        // An unknown variable name still throws in var(), so an empty result speaks of the
        // attribute and not of a misspelt variable.
        const int v = name ? var(name) : NC_GLOBAL;
        std::size_t n = 0;
        if (nc_inq_attlen(id_, v, att, &n) != NC_NOERR) return "";
        // The attribute length counts no terminating null and the library adds none, so the string
        // is sized to exactly n characters.
        std::string s(n, '\0');
        expect_ok(nc_get_att_text(id_, v, att, s.data()), att);
        return s;
    }
    // Variable ids in a netCDF file run from 0 without gaps, so counting up to the number of
    // variables reaches each of them.
    std::vector<std::string> variables() const {
        int n = 0;
        nc_inq_nvars(id_, &n);
        std::vector<std::string> names;
        for (int v = 0; v < n; ++v) {
            char name[NC_MAX_NAME + 1];
            nc_inq_varname(id_, v, name);
            names.emplace_back(name);
        }
        return names;
    }

private:
    // Throwing, rather than recording a failure, lets the readers return plain values inside an
    // expression; GoogleTest reports the escaped exception as a failure of the running test.
    static void expect_ok(int status, const std::string& what) {
        if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
    }
    int var(const char* name) const {
        int v = 0;
        expect_ok(nc_inq_varid(id_, name, &v), name);
        return v;
    }
    // The product of the dimension lengths, such as 2 x 3 x 38 x 11 = 2508 for an intensity. A
    // scalar has no dimensions and gives 1; a single dimension of length 0 makes the whole 0.
    std::size_t length(const char* name) const {
        int nd = 0;
        int dims[NC_MAX_VAR_DIMS];
        expect_ok(nc_inq_var(id_, var(name), nullptr, nullptr, &nd, dims, nullptr), name);
        std::size_t n = 1;
        for (int d = 0; d < nd; ++d) {
            std::size_t len = 0;
            nc_inq_dimlen(id_, dims[d], &len);
            n *= len;
        }
        return n;
    }
    int id_ = -1;
};

// A case of `levels` levels whose every value tells where it belongs.
CaseRecord marked_case(int c, int levels, double F0, double SPHALB, double GEOALB) {
    CaseRecord r;
    r.title = "case " + std::to_string(c);
    r.WAVLMIN = 0.1 * c;
    r.WAVLMAX = 0.1 * c + 0.05;
    r.F0 = F0;
    r.MMAX = 3;
    r.SPHALB = SPHALB;
    r.GEOALB = GEOALB;
    r.UP.resize(static_cast<std::size_t>(levels) * NAZ * NMU);
    r.DN.resize(r.UP.size());
    for (int I = 1; I <= levels; ++I) {
        // THETA0 gets the mark too, so the suns are angles like 1001 degrees. Their cosines are
        // still defined, and the reflectance check needs no more than that.
        for (auto* v : {&r.THETA0, &r.TAUC, &r.WL, &r.TAUL, &r.DFD, &r.FD, &r.FU, &r.FNET})
            v->push_back(1000.0 * c + I);
        for (int J = 1; J <= NAZ; ++J)
            for (int k = 1; k <= NMU; ++k) {
                // Case, level, azimuth and cosine occupy separate digits: case 2, level 3, J = 38,
                // k = 11 gives 2338.11. J stays below 100 and 0.01 k below 1, so two places cannot
                // share a mark while there are fewer than ten levels. The downward value is the
                // negative, which exposes swapped directions.
                r.UP[CaseRecord::index(I, J, k)] = 1000.0 * c + 100.0 * I + J + 0.01 * k;
                r.DN[CaseRecord::index(I, J, k)] = -(1000.0 * c + 100.0 * I + J + 0.01 * k);
            }
    }
    return r;
}

TEST(NetcdfResults, WriterLaysOutCasesLevelsAzimuthsAndCosines) {
    RunResults r;
    r.version = rt::VERSION;
    // CR LF and plain LF are mixed on purpose: the text must come back from the file with its line
    // ends unchanged.
    r.case_file = "&PFUNCS TITLE = 'one' /\r\n&PFUNCS\n/\n";
    for (int k = 1; k <= NMU; ++k) r.XMU(k) = 0.01 * k;
    for (int J = 1; J <= NAZ; ++J) r.PHIDEG(J) = 5.0 * J;
    r.cases.push_back(marked_case(1, 2, 1.0, 0.2, 0.1));
    // Closing after each case puts every case in a band of its own, hence the band numbers 1 and 2
    // expected below.
    close_band(r);
    r.cases.push_back(marked_case(2, 3, 1.0, 0.3, 0.2));
    close_band(r);
    ScratchDir dir;
    const std::string path = dir.file("INTENSI.nc").string();
    ResultsFile out;
    out.create(path);
    out.write(r);
    out.put_in_place();

    const NcRead f(path);
    EXPECT_EQ(f.dim("case"), 2u);
    EXPECT_EQ(f.dim("band"), 2u);
    EXPECT_EQ(f.dim("level"), 3u) << "the deepest case sets the levels";
    EXPECT_EQ(f.dim("azimuth"), 38u);
    EXPECT_EQ(f.dim("mu"), 11u);
    EXPECT_EQ(f.doubles("mu")[10], 0.11);
    EXPECT_EQ(f.doubles("azimuth")[37], 190.0);
    EXPECT_EQ(f.ints("level"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.strings("title"), (std::vector<std::string>{"case 1", "case 2"}));
    EXPECT_EQ(f.ints("case_band"), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.ints("band_first_case"), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.ints("level_count"), (std::vector<int>{2, 3}));

    const std::vector<double> up = f.doubles("upward_intensity");
    const std::vector<double> down = f.doubles("downward_intensity");
    const std::vector<double> flux = f.doubles("net_flux");
    // An ASSERT, because the loops below index these vectors by computed offsets and must not run
    // on a shorter one.
    ASSERT_EQ(up.size(), 2u * 3u * 38u * 11u);
    for (int c = 1; c <= 2; ++c)
        for (int I = 1; I <= 3; ++I) {
            const std::size_t at_level = static_cast<std::size_t>((c - 1) * 3 + I - 1);
            // Case c was built with c + 1 levels, so only level 3 of case 1 is padding.
            const bool present = I <= c + 1;
            if (present)
                EXPECT_EQ(flux[at_level], 1000.0 * c + I);
            else
                EXPECT_TRUE(std::isnan(flux[at_level])) << "a level the case does not have is NaN";
            for (int J = 1; J <= NAZ; ++J)
                for (int k = 1; k <= NMU; ++k) {
                    // Row-major offset from 1-based indices. The last element, c = 2, I = 3, J =
                    // 38, k = 11, has at_level 5 and lands on (5 x 38 + 37) x 11 + 10 = 2507, the
                    // end of the 2508 values.
                    const std::size_t n = (at_level * NAZ + static_cast<std::size_t>(J - 1)) * NMU + (k - 1);
                    const double mark = 1000.0 * c + 100.0 * I + J + 0.01 * k;
                    if (present) {
                        ASSERT_EQ(up[n], mark) << c << " " << I << " " << J << " " << k;
                        ASSERT_EQ(down[n], -mark);
                    } else {
                        ASSERT_TRUE(std::isnan(up[n]) && std::isnan(down[n]));
                    }
                }
        }

    EXPECT_EQ(f.text(nullptr, "case_file"), r.case_file);
    EXPECT_EQ(f.text(nullptr, "skyrt_version"), rt::VERSION);
    EXPECT_EQ(f.text(nullptr, "Conventions"), "CF-1.8");
    for (const std::string& v : f.variables()) {
        // A string has no unit; every other variable has one.
        EXPECT_EQ(f.text(v.c_str(), "units").empty(), v == "title") << v;
        EXPECT_NE(f.text(v.c_str(), "long_name"), "") << v;
    }
    EXPECT_EQ(f.text("pressure", "positive"), "down");

    // I/F and the reflectance factor of every intensity, from the level's own sun.
    const std::vector<double> iof = f.doubles("upward_i_over_f");
    const std::vector<double> refl = f.doubles("upward_reflectance");
    const std::vector<double> theta0 = f.doubles("solar_zenith_angle");
    for (std::size_t n = 0; n < up.size(); ++n) {
        if (std::isnan(up[n])) {
            ASSERT_TRUE(std::isnan(iof[n]) && std::isnan(refl[n]));
            continue;
        }
        // Each level holds 38 x 11 = 418 intensities, so the integer division turns a flat offset
        // into the level's row: 2507 / 418 = 5.
        const double mu0 = std::cos(theta0[n / (NAZ * NMU)] * 0.017453292519943278);
        // The divisor 1.0 is F0 of both cases. Pi must have these same 15 digits: the full double
        // differs by about 7 units in the last place, and ASSERT_DOUBLE_EQ allows 4.
        ASSERT_DOUBLE_EQ(iof[n], 3.14159265358979 * up[n] / 1.0);
        ASSERT_DOUBLE_EQ(refl[n], iof[n] / mu0);
    }
}

TEST(NetcdfResults, BandsAreSolarFluxWeightedMeansOfTheirCases) {
    RunResults r;
    r.cases = {marked_case(1, 1, 1.0, 0.2, 0.1), marked_case(1, 1, 3.0, 0.6, 0.5)};
    // Both cases were made with an end of 0.15; moving the second to 0.4 shows which of them the
    // band takes its end from.
    r.cases[1].WAVLMAX = 0.4;
    // The band takes the cases added since the previous close. With fluxes 1 and 3 the means are
    // 2.0 / 4 = 0.5 and 1.6 / 4 = 0.4, and the phase integral is 1.25.
    close_band(r);
    r.cases.push_back(marked_case(2, 1, 2.0, 0.35, 0.25));
    close_band(r);
    ASSERT_EQ(r.bands.size(), 2u);
    const BandRecord& b1 = r.bands[0];
    EXPECT_EQ(b1.first_case, 1);
    EXPECT_EQ(b1.case_count, 2);
    EXPECT_DOUBLE_EQ(b1.SPH, (0.2 + 3.0 * 0.6) / 4.0);
    EXPECT_DOUBLE_EQ(b1.GEOM, (0.1 + 3.0 * 0.5) / 4.0);
    EXPECT_DOUBLE_EQ(b1.PHASE_INTEGRAL, b1.SPH / b1.GEOM);
    EXPECT_EQ(b1.WAVLMAX, 0.4) << "the band ends where its last case ends";
    const BandRecord& b2 = r.bands[1];
    EXPECT_EQ(b2.first_case, 3);
    EXPECT_EQ(b2.case_count, 1);
    EXPECT_DOUBLE_EQ(b2.SPH, 0.35);
    EXPECT_EQ(r.band_of_case(2), 1);
    EXPECT_EQ(r.band_of_case(3), 2);
    EXPECT_THROW(close_band(r), std::logic_error) << "a band without a new case";
}

TEST(NetcdfResults, AFileThatCannotBeWrittenIsTheUsersError) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("taken"));
    const std::string taken = dir.file("taken").string();
    try {
        ResultsFile out;
        out.create(taken);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const rt::OutputError& e) {
        EXPECT_EQ(e.file(), taken);
        EXPECT_NE(std::string(e.what()).find("cannot be replaced: Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(taken)) << "what stood there is left alone";
    const std::string nowhere = dir.file("no/such/folder.nc").string();
    // Both calls stand inside the try, so the error may come from either one. An exception of
    // another type escapes and fails the test.
    try {
        ResultsFile out;
        out.create(nowhere);
        out.write(RunResults{});
        ADD_FAILURE() << "written into a folder that does not exist";
    } catch (const rt::InputError& e) {
        EXPECT_EQ(e.file(), nowhere);
        EXPECT_NE(std::string(e.what()).find("cannot write the results"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------
// skyadd's own file.

TEST(NetcdfResults, LambertGroundAloneInFullPrecision) {
    // With mu0 = 0.5 the beam brings a flux of 1.0 to the ground: 0.3 goes back up, 0.7 is the net
    // flux, and the intensity is 0.3 / pi = 0.0955.
    const double r = 0.3, F0 = 2.0, mu0 = std::cos(60.0 * 0.017453292519943278);
    ScratchDir dir;
    skytest::write_inputs(dir, 60.0);
    skytest::Case c;
    c.GR = r;
    c.F0 = F0;
    c.blocks.push_back(skytest::lambert_block(r));
    skytest::write_database(dir.file("TAPE10I.DAT").string(), {c});
    const auto run = dir.run(SKYRT_SKYADD);
    ASSERT_EQ(run.status, 0) << run.console;

    const NcRead f(dir.file("INTENSI.nc").string());
    EXPECT_EQ(f.strings("title"), std::vector<std::string>{"synthetic case"});
    const double expected = F0 * r * mu0 / 3.14159265358979;
    for (double v : f.doubles("upward_intensity")) ASSERT_NEAR(v / expected, 1.0, 1e-12);
    for (double v : f.doubles("downward_intensity")) ASSERT_EQ(v, 0.0);
    EXPECT_NEAR(f.doubles("direct_flux")[0], mu0 * F0, 1e-14);
    EXPECT_NEAR(f.doubles("upward_flux")[0], r * mu0 * F0, 1e-12) << "a Lambert ground reflects r of the beam";
    EXPECT_NEAR(f.doubles("net_flux")[0], (1.0 - r) * mu0 * F0, 1e-12);
    EXPECT_NEAR(f.doubles("spherical_albedo")[0], r, 1e-12);
    EXPECT_NEAR(f.doubles("geometric_albedo")[0], 2.0 * r / 3.0, 1e-12);
    // The ratio of the two albedos, r / (2r / 3), which is 1.5 whatever r is.
    EXPECT_NEAR(f.doubles("band_phase_integral")[0], 1.5, 1e-12);
    // A Lambert surface's reflectance factor is its albedo in every
    // direction, its I/F the albedo times mu0.
    for (double v : f.doubles("upward_reflectance")) ASSERT_NEAR(v, r, 1e-12);
    for (double v : f.doubles("toa_bidirectional_reflectance")) ASSERT_NEAR(v, r, 1e-12);
    for (double v : f.doubles("upward_i_over_f")) ASSERT_NEAR(v, r * mu0, 1e-12);
    EXPECT_EQ(f.ints("lambert_ground"), std::vector<int>{1});
    // The ground alone is single scattering: nothing is left of the Fourier terms.
    for (double v : f.doubles("toa_multiple_scattering_reflection")) ASSERT_NEAR(v, 0.0, 1e-15);
    EXPECT_EQ(f.text(nullptr, "case_file"), " &PFUNCS TITLE='synthetic' /\n");
}

// An earlier run's file stays, byte for byte, until a run ends normally.
TEST(NetcdfResults, OnlyARunThatEndsNormallyReplacesResults) {
    ScratchDir dir;
    skytest::write_inputs(dir);
    // Plain text, not netCDF, so a file left untouched can be told from anything a run would
    // write.
    dir.write("INTENSI.nc", "left by an earlier run");
    EXPECT_EQ(dir.run(SKYRT_SKYADD).status, 1) << "no database";
    EXPECT_EQ(dir.read("INTENSI.nc"), "left by an earlier run");

    // A case deeper than the geometry file stops the run after start-up.
    skytest::Case deep;
    deep.blocks = {skytest::isotropic_block(0.5, 0.9), skytest::isotropic_block(0.5, 0.9),
                   skytest::lambert_block(0.3)};
    skytest::write_database(dir.file("TAPE10I.DAT").string(), {deep});
    // Two lines and not one: a single angle would serve every level and the run would not stop.
    dir.write("THETAS_LAYER.DAT", "60\n60\n");
    EXPECT_EQ(dir.run(SKYRT_SKYADD).status, 1) << "two angles for three levels";
    EXPECT_EQ(dir.read("INTENSI.nc"), "left by an earlier run");
    EXPECT_FALSE(dir.exists("INTENSI.nc.partial")) << "an unfinished file is removed";

    // Puts back the geometry file overwritten above, so the last run starts from ordinary inputs.
    skytest::write_inputs(dir);

    skytest::write_database(dir.file("TAPE10I.DAT").string(), {});
    ASSERT_EQ(dir.run(SKYRT_SKYADD).status, 0);
    // Opening succeeds only if the run replaced the text left above, so this also shows that a
    // normal end without cases puts a new file in place.
    const NcRead f(dir.file("INTENSI.nc").string());
    EXPECT_EQ(f.dim("case"), 0u) << "a database of only the end record";
    EXPECT_EQ(f.dim("band"), 0u);
}

}  // namespace
