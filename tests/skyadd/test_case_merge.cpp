// The merge of a split run: every case run alone with --case-part, then
// skyadd --merge, must write the serial run's INTENSI.ALB and INTENSI.OUT
// byte for byte (the date line aside) and its INTENSI.nc value for value,
// whatever the band structure and the threads of either run; and a merge
// that lacks a case, or gets a damaged part, must say so and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netcdf_compare.hpp"
#include "sky_test_db.hpp"
#include "support/test_support.hpp"

namespace {

using namespace skytest;
using rt::testing::ScratchDir;
namespace fs = std::filesystem;

// An isotropic layer with two more Fourier terms, small copies of the first,
// so that the cases differ in MMAX.
Block three_term_block(double tau, double omega) {
    Block b = isotropic_block(tau, omega);
    for (double f : {0.1, 0.01}) {
        rt::db::TermRecord t = b.terms.front();
        for (int j = 1; j <= rt::NMU; ++j)
            for (int i = 1; i <= rt::NMU; ++i) {
                t.S(i, j) *= f;
                t.T(i, j) *= f;
                t.SS(i, j) *= f;
                t.TS(i, j) *= f;
            }
        b.terms.push_back(t);
    }
    return b;
}

Case make_case(double WAVLMIN, double F0, double GR, std::vector<Block> atmosphere) {
    Case c;
    c.title = "case at " + std::to_string(WAVLMIN);
    c.WAVLMIN = WAVLMIN;
    c.WAVLMAX = WAVLMIN + 0.02;
    c.F0 = F0;
    c.GR = GR;
    c.blocks = std::move(atmosphere);
    c.blocks.push_back(lambert_block(GR));
    return c;
}

// The folder of a split run whose cases have each been run alone, on three
// threads.
void run_cases_alone(const ScratchDir& dir, const std::vector<Case>& cases) {
    std::string list;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string name = "000" + std::to_string(k + 1);
        fs::create_directory(dir.file(name));
        for (const char* input : {"THETAS_LAYER.DAT", "namlist.int", "atmos.new"})
            fs::copy_file(dir.file(input), dir.file(name) / input);
        write_database((dir.file(name) / "TAPE10I.DAT").string(), {cases[k]});
        const auto r = dir.run(SKYRT_SKYADD, {"-C", name, "--case-part", "--threads", "3"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        list += name + "\n";
    }
    dir.write("cases", list);
}

// Everything after the date line, line ends included.
std::string after_date_line(const std::string& report) {
    const std::size_t end = report.find('\n');
    return end == std::string::npos ? std::string() : report.substr(end + 1);
}

struct BandCase {
    const char* name;
    std::vector<Case> cases;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

std::vector<BandCase> band_cases() {
    return {
        {"OneCase", {make_case(0.5, 1.0, 0.2, {three_term_block(0.3, 0.9)})}},
        // A band of two cases with different solar fluxes and levels, the
        // second with more Fourier terms; a band whose cases lose a level;
        // the first band's limits again after another band.
        {"BandsOfSeveralCases",
         {make_case(0.5, 1.0, 0.2, {isotropic_block(0.3, 0.9)}),
          make_case(0.5, 2.5, 0.1, {three_term_block(0.2, 0.8), isotropic_block(1.0, 0.99)}),
          make_case(0.7, 1.0, 0.3, {isotropic_block(0.5, 0.7), isotropic_block(0.1, 1.0)}),
          make_case(0.7, 1.2, 0.3, {three_term_block(0.5, 0.7)}),
          make_case(0.5, 1.0, 0.2, {isotropic_block(0.3, 0.9)})}},
        // A last band at WAVLMIN 0, the value the end record reads as, is
        // reported by the serial run and the merge alike.
        {"LastBandAtWavelengthZero",
         {make_case(0.5, 1.0, 0.2, {isotropic_block(0.3, 0.9)}), make_case(0.0, 1.0, 0.4, {isotropic_block(0.2, 0.5)})}},
    };
}

class MergeEqualsSerial : public ::testing::TestWithParam<BandCase> {};

TEST_P(MergeEqualsSerial, ByteForByte) {
    const std::vector<Case>& cases = GetParam().cases;
    ScratchDir serial, split;
    write_inputs(serial, 48.19);
    write_inputs(split, 48.19);
    write_database(serial.file("TAPE10I.DAT").string(), cases);
    const auto s = serial.run(SKYRT_SKYADD, {"--threads", "1"});
    ASSERT_EQ(s.status, 0) << s.err;
    run_cases_alone(split, cases);
    const ScratchDir elsewhere;
    const auto m = elsewhere.run(SKYRT_SKYADD, {"--merge", split.path().string()});
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_TRUE(split.exists("model_done"));
    EXPECT_EQ(split.read("INTENSI.ALB"), serial.read("INTENSI.ALB"));
    const std::string merged = after_date_line(split.read("INTENSI.OUT"));
    const std::string expected = after_date_line(serial.read("INTENSI.OUT"));
    EXPECT_GT(expected.size(), 10000u);
    EXPECT_TRUE(merged == expected) << "the merged INTENSI.OUT differs from the serial one";
    EXPECT_EQ(skytest::netcdf_difference(split.file("INTENSI.nc").string(), serial.file("INTENSI.nc").string()), "");
}

INSTANTIATE_TEST_SUITE_P(Bands, MergeEqualsSerial, ::testing::ValuesIn(band_cases()),
                         [](const ::testing::TestParamInfo<BandCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------------------
// Failures: the merge names the case and leaves the reports as they were.

class MergeFailure : public ::testing::Test {
protected:
    void SetUp() override {
        write_inputs(dir, 48.19);
        run_cases_alone(dir, {make_case(0.5, 1.0, 0.2, {isotropic_block(0.3, 0.9)}),
                              make_case(0.6, 1.0, 0.2, {isotropic_block(0.3, 0.9)})});
        dir.write("INTENSI.OUT", "an earlier report\n");
    }
    void expect_refused(const std::string& fragment) {
        const auto r = dir.run(SKYRT_SKYADD, {"--merge", dir.path().string()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("INTENSI.OUT"), "an earlier report\n");
        EXPECT_FALSE(dir.exists("INTENSI.nc"));
        EXPECT_FALSE(dir.exists("model_done"));
    }
    ScratchDir dir;
};

TEST_F(MergeFailure, ACaseWithoutResultsIsNamed) {
    fs::remove(dir.file("0002") / "case.part");
    expect_refused("case 0002 has no results");
}

TEST_F(MergeFailure, ADamagedPartIsNamed) {
    const fs::path part = dir.file("0001") / "case.part";
    fs::resize_file(part, fs::file_size(part) - 100);
    expect_refused("0001/case.part");
}

TEST(CasePart, TakesADatabaseOfOneCaseOnly) {
    ScratchDir dir;
    write_inputs(dir, 48.19);
    write_database(dir.file("TAPE10I.DAT").string(), {make_case(0.5, 1.0, 0.2, {isotropic_block(0.3, 0.9)}),
                                                     make_case(0.6, 1.0, 0.2, {isotropic_block(0.3, 0.9)})});
    const auto r = dir.run(SKYRT_SKYADD, {"--case-part"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("more than one case"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("case.part"));
    EXPECT_FALSE(dir.exists("model_done"));
}

}  // namespace
