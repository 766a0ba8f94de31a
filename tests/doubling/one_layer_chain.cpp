/*
 * Writes a one-layer case to a scratch folder, runs the layer program and then the adding program
 * on it, and reads the albedos back from the output.
 */
#include "doubling/one_layer_chain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <cstdio>
#include <filesystem>

#include "phase/phase_functions.hpp"

namespace rt::testing {

namespace {

// c.layer goes in verbatim and gets its comma here, so it must not end in one; std::to_string
// keeps six decimals of GR.
std::string case_file(const OneLayer& c) {
    return "&PFUNCS\n PLANET = 'none', NCOEFS = " + std::to_string(c.NCOEFS) +
           ", WAVL = 0.5, WAVLMIN = 0.45, WAVLMAX = 0.55,\n " + c.layer + ",\n SPABND(2) = -1, GR = " +
           std::to_string(c.GR) + ", F0 = 1.0, TITLE = 'one layer'\n/\n";
}

}  // namespace

ScratchDir::Result run_layerbuild(const ScratchDir& dir, Doubling mode) {
    if (mode == Doubling::accurate) return dir.run(SKYRT_LAYERBUILD);
    // Output and error text are joined so that both modes return one Result.
    const ScratchDir::Streams r = dir.run(SKYRT_LAYERBUILD, {"--classic"});
    return {r.status, r.out + r.err};
}

ChainRun::ChainRun(const OneLayer& c, Doubling mode) : theta_(c.theta) {
    skytest::write_inputs(dir, c.theta);
    dir.write("namlist.int", case_file(c));
    for (const auto& [name, content] : c.files) dir.write(name, content);
    layer = run_layerbuild(dir, mode);
    // After a failed layer run sky keeps its initial value, so check layer.status first.
    if (layer.status == 0) sky = dir.run(SKYRT_SKYADD);
}

double ChainRun::incident() const { return std::cos(theta_ * 0.017453292519943278); }

std::pair<double, double> ChainRun::albedos() const {
    // min, max and centre wavelength, spherical and geometric albedo
    std::istringstream in(dir.lines("INTENSI.ALB").back());
    double v[5];
    for (double& x : v) in >> x;
    return {v[3], v[4]};
}

std::string phase_table_file(const std::function<double(double)>& p) {
    std::string text;
    char line[64];
    for (int i = 1; i <= NANG; ++i) {
        const double theta = grid_angle(i);
        // p takes radians but the file holds degrees, hence the division by RAD.
        std::snprintf(line, sizeof line, "%.1f %.15e\n", theta / phase::RAD, p(theta));
        text += line;
    }
    return text;
}

}  // namespace rt::testing
