// skyadd's Fourier terms on several threads: the reports, the albedo table,
// the console and the way the run ends are the same bytes for every number
// of threads, and the results file the same values bit for bit, on the
// bundled cases and on a case that stops in a later term.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exact_adding.hpp"
#include "netcdf_compare.hpp"
#include "sky_test_db.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace skytest;
using rt::testing::ScratchDir;

struct Outputs {
    int status = -1;
    std::string console, errors, report, albedo;
    bool done = false;
    fs::path results;  // a copy of INTENSI.nc, when the run wrote one
};

// The built program run in the folder with --threads; the report's date
// stamp is blanked out.
Outputs run_skyadd(const ScratchDir& dir, int threads) {
    const ScratchDir::Streams r = dir.run(SKYRT_SKYADD, {"--threads", std::to_string(threads)});
    Outputs o;
    o.status = r.status;
    o.console = r.out;
    o.errors = r.err;
    if (dir.exists("INTENSI.OUT")) o.report = rt::testing::unstamped(dir.read("INTENSI.OUT"));
    if (dir.exists("INTENSI.ALB")) o.albedo = dir.read("INTENSI.ALB");
    o.done = dir.exists("model_done");
    if (dir.exists("INTENSI.nc")) {
        o.results = dir.file("INTENSI-" + std::to_string(threads) + "-threads.nc");
        fs::copy_file(dir.file("INTENSI.nc"), o.results, fs::copy_options::overwrite_existing);
    }
    return o;
}

// Every count against one thread, the terms one after the other.
void expect_same_for_every_thread_count(const ScratchDir& dir, const Outputs& serial) {
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Outputs o = run_skyadd(dir, threads);
        EXPECT_EQ(o.status, serial.status);
        EXPECT_EQ(o.console, serial.console);
        EXPECT_EQ(o.errors, serial.errors);
        EXPECT_TRUE(o.report == serial.report) << "INTENSI.OUT differs";
        EXPECT_EQ(o.albedo, serial.albedo);
        EXPECT_EQ(o.done, serial.done);
        ASSERT_EQ(o.results.empty(), serial.results.empty());
        if (!o.results.empty()) {
            EXPECT_EQ(skytest::netcdf_difference(o.results.string(), serial.results.string()), "");
        }
    }
}

class BundledCase : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledCase, SameOutputsForEveryThreadCount) {
    ScratchDir dir;
    const fs::path source = fs::path(SKYRT_FIXTURES) / ".." / ".." / GetParam();
    for (const auto& f : fs::directory_iterator(source))
        if (f.is_regular_file()) fs::copy_file(f.path(), dir.file(f.path().filename()));
    const auto built = dir.run(SKYRT_LAYERBUILD);
    ASSERT_EQ(built.status, 0) << built.console;
    const Outputs serial = run_skyadd(dir, 1);
    ASSERT_EQ(serial.status, 0) << serial.console;
    ASSERT_TRUE(serial.done);
    expect_same_for_every_thread_count(dir, serial);
}

INSTANTIATE_TEST_SUITE_P(Cases, BundledCase,
                         ::testing::Values("examples/titan_lambert", "examples/titan_mie_haze",
                                           "examples/saturn_methane_bands", "examples/jupiter_haze_ammonia_cloud",
                                           "examples/saturn_tabulated_cloud", "examples/titan_hapke_ground",
                                           "bench/cases/hg10_16"),
                         [](const auto& param) {
                             std::string name = fs::path(param.param).filename().string();
                             for (char& c : name)
                                 if (c == '_') c = 'x';
                             return name;
                         });

// Five terms of a block over a ground. Terms 1 and 2 reflect little; from
// term 3 on both reflect more than they receive (with the half weight of the
// terms after the first): ADDUP reports its
// divergent series, and BETWEEN stops the run with code 12 at term 3. Terms
// 4 and 5, which other threads may already have computed, diverge with other
// values, so their lines would show if they leaked into the outputs.
Case stopping_case() {
    const rt::sky::Quadrature q = standard_quadrature();
    const double reflectivity[] = {0.3, 0.2, 3.0, 3.4, 3.8};
    Case c;
    c.GR = 0.3;
    Block block, ground = lambert_block(0.3);
    block.P = constant_phase(1.0);
    ground.terms.clear();
    for (double r : reflectivity) {
        rt::db::TermRecord t;
        t.W = 1.0;
        t.TAU = 0.5;
        t.S = lambert(r, q.XMU);
        t.T = lambert(0.1, q.XMU);
        t.SS = lambert(0.5 * r, q.XMU);
        t.TS = lambert(0.05, q.XMU);
        block.terms.push_back(t);
        t.TAU = 0.0;
        t.T = t.TS = rt::Matrix11{};
        ground.terms.push_back(t);
    }
    c.blocks = {block, ground};
    return c;
}

TEST(TermThreads, StopInALaterTermIsTheLowestTermsStop) {
    ScratchDir dir;
    write_inputs(dir);
    write_database(dir.file("TAPE10I.DAT").string(), {stopping_case()});
    const Outputs serial = run_skyadd(dir, 1);
    ASSERT_EQ(serial.status, 12) << serial.console;
    EXPECT_FALSE(serial.done);
    EXPECT_FALSE(dir.exists("INTENSI.OUT")) << "a stopped run leaves no report";
    // One line per element of the upper triangle, from term 3 alone.
    std::size_t reported = 0;
    for (std::size_t at = 0; (at = serial.console.find("CONVERGENCE PROBLEM IN ADDUP!", at)) != std::string::npos; ++at)
        ++reported;
    EXPECT_EQ(reported, 66u);
    EXPECT_EQ(serial.errors.substr(serial.errors.size() - 3), "12\n");
    EXPECT_NE((serial.console + serial.errors).find("The adding stopped in Fourier term 3."), std::string::npos)
        << serial.console << serial.errors;
    expect_same_for_every_thread_count(dir, serial);
}

}  // namespace
