// layerbuild's Fourier terms on several threads: the database, its log, the
// reports, the console and the way the run ends are the same bytes for 1, 2,
// 3 and 8 threads (title stamps aside), and so are the adding program's
// results from the database; on every example and on a case that stops in
// the doubling at a later term.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using rt::testing::ScratchDir;
using rt::testing::unstamped;

const char* const OUTPUT_FILES[] = {"TAPE10I.DAT", "TAPE10X.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd",
                                    "INTENSI.OUT", "INTENSI.ALB"};

struct Outputs {
    int status = -1;
    std::string out, err;                // layerbuild's console
    std::map<std::string, std::string> files;  // what exists of OUTPUT_FILES
};

// layerbuild with `threads` threads and the further `options` in a fresh
// folder holding `inputs`, then skyadd on one thread when layerbuild ended
// normally.
Outputs run_with_threads(const std::vector<fs::path>& inputs, int threads,
                         const std::vector<std::string>& options = {}) {
    ScratchDir dir;
    for (const fs::path& f : inputs) fs::copy_file(f, dir.file(f.filename().string()));
    std::vector<std::string> args = {"--threads", std::to_string(threads)};
    args.insert(args.end(), options.begin(), options.end());
    const ScratchDir::Streams r = dir.run(SKYRT_LAYERBUILD, args);
    Outputs o;
    o.status = r.status;
    o.out = unstamped(r.out);
    o.err = r.err;
    if (r.status == 0) {
        EXPECT_EQ(dir.run(SKYRT_SKYADD, {"--threads", "1"}).status, 0);
    }
    for (const char* name : OUTPUT_FILES)
        if (dir.exists(name)) o.files[name] = unstamped(dir.read(name));
    return o;
}

void expect_same_for_every_thread_count(const std::vector<fs::path>& inputs, const Outputs& serial,
                                        const std::vector<std::string>& options = {}) {
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Outputs o = run_with_threads(inputs, threads, options);
        EXPECT_EQ(o.status, serial.status);
        EXPECT_EQ(o.out, serial.out);
        EXPECT_EQ(o.err, serial.err);
        for (const char* name : OUTPUT_FILES) {
            EXPECT_EQ(o.files.count(name), serial.files.count(name)) << name;
            if (o.files.count(name) && serial.files.count(name)) {
                EXPECT_TRUE(o.files.at(name) == serial.files.at(name)) << name << " differs";
            }
        }
    }
}

// Every example folder, found at run time, with the regular files in it.
std::vector<std::string> example_folders() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(SKYRT_FIXTURES) / ".." / ".." / "examples"))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    return names;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, SameOutputsForEveryThreadCount) {
    std::vector<fs::path> inputs;
    for (const auto& f : fs::directory_iterator(fs::path(SKYRT_FIXTURES) / ".." / ".." / "examples" / GetParam()))
        if (f.is_regular_file()) inputs.push_back(f.path());
    const Outputs serial = run_with_threads(inputs, 1);
    ASSERT_EQ(serial.status, 0) << serial.out << serial.err;
    ASSERT_EQ(serial.files.count("INTENSI.ALB"), 1u);
    expect_same_for_every_thread_count(inputs, serial);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(example_folders()), [](const auto& param) {
    std::string name = param.param;
    for (char& c : name)
        if (c == '_') c = 'x';
    return name;
});

// A layer whose tabulated phase function swings between +1e6 and -1e6 in
// bands of 4 degrees from 11 degrees on, balanced so that it integrates to
// 1. Its azimuth mean stays moderate, but the terms whose azimuth frequency
// meets the bands get reflections of the order of 1e6: from term 15 of 32
// on, I - (R D)^2 is singular at the level of its rounding errors and the
// doubling stops the run with stop code 16. Several of the later terms
// stop as well, each with a report of its own, which would show if any of
// them reached the outputs.
void write_stopping_case(const ScratchDir& dir) {
    const double PI = 3.14159265358979, RAD = PI / 180.0;
    double theta[271], s[271] = {};
    for (int k = 0; k < 271; ++k) theta[k] = (k <= 100 ? k * 0.1 : 10.0 + (k - 100));
    for (int k = 101; k < 271; ++k) s[k] = (static_cast<int>(std::lround(theta[k])) / 4) % 2 == 0 ? 1.0 : -1.0;
    // Simpson's weights on the 1-degree part of the grid; the band pattern
    // is balanced at 110 degrees.
    const auto weight = [](int k) { return (k == 100 || k == 270) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0); };
    double S = 0.0;
    for (int k = 101; k < 271; ++k) S += weight(k) * s[k] * std::sin(theta[k] * RAD);
    s[200] -= S / (weight(200) * std::sin(theta[200] * RAD));
    std::string table;
    for (int k = 0; k < 271; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%6.1f %.17e\n", theta[k], 1.0 + 1e6 * s[k]);
        table += line;
    }
    dir.write("bands.tab", table);
    dir.write("THETAS_LAYER.DAT", "60.0\n");  // every case folder has its solar angles
    dir.write("namlist.int",
              "&PFUNCS\n TITLE = 'a phase function of bands', PLANET = 'NONE', NCOEFS = 32, F0 = 1.0,\n"
              " WAVL = 0.75, WAVLMIN = 0.745, WAVLMAX = 0.755,\n"
              " TAUTAB(1) = 1.0, WTAB(1) = 1.0, PHASETAB(1) = 'bands.tab',\n SPABND(2) = -1, GR = 0.0\n/\n");
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The phase function of bands is negative over half its angles: no phase
// function, and refused with the line of its first negative value before any
// output, alike for every thread count. (No non-negative phase function,
// whose Legendre moments are bounded by its mean, drives the doubling to the
// singular reflections of stop code 16; the doubling tests reach it
// directly.)
TEST(TermThreads, PhaseFunctionOfNegativeBandsIsRefusedAlikeForEveryThreadCount) {
    ScratchDir source;
    write_stopping_case(source);
    const std::vector<fs::path> inputs = {source.file("namlist.int"), source.file("bands.tab"),
                                          source.file("THETAS_LAYER.DAT")};
    // Doubled from the classic start, 2^10 times thicker than the default
    // one, the terms' reflections become singular; from the default start
    // they stay solvable.
    const std::vector<std::string> classic = {"--classic"};
    const Outputs serial = run_with_threads(inputs, 1, classic);
    ASSERT_EQ(serial.status, 1) << serial.out << serial.err;
    EXPECT_TRUE(serial.files.empty());
    EXPECT_EQ(count(serial.err, "bands.tab, line 103: the phase function at 12.000000 degrees is"), 1u) << serial.err;
    EXPECT_EQ(count(serial.err, "a phase function cannot be negative"), 1u) << serial.err;
    expect_same_for_every_thread_count(inputs, serial, classic);
}

}  // namespace
