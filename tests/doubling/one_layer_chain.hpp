#pragma once
// One atmospheric layer over a Lambert ground through both programs in a
// scratch folder: the case file, the built layer program (in its default,
// accurate mode, or with --classic), then the adding program, and the flux
// table read back.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "skyadd/sky_test_db.hpp"
#include "support/test_support.hpp"

namespace rt::testing {

enum class Doubling { classic, accurate };

struct OneLayer {
    std::string layer;     // case-file assignments of layer 1, e.g. "TAUHG(1) = 2, WP(1) = 1, F1(1) = 1, G1(1) = 0"
    double GR = 0.0;       // reflectivity of the Lambert ground
    double theta = 60.0;   // solar zenith angle at every level, degrees
    int NCOEFS = 16;
    std::vector<std::pair<std::string, std::string>> files{};  // further input files: name, content
};

struct ChainRun {
    ScratchDir dir;
    ScratchDir::Result layer, sky;

    ChainRun(const OneLayer& c, Doubling mode);
    std::vector<skytest::FluxRow> fluxes() const { return skytest::flux_table(dir.lines("INTENSI.OUT")); }
    // mu0 F0 of the case (F0 = 1).
    double incident() const;
    // The spherical and the geometric albedo of the last line of INTENSI.ALB.
    std::pair<double, double> albedos() const;

private:
    double theta_;
};

// The built layer program run in the folder, in its default mode or with --classic.
ScratchDir::Result run_layerbuild(const ScratchDir& dir, Doubling mode);

// A phase-function table file: "angle value" on every grid angle, p of the
// scattering angle in radians.
std::string phase_table_file(const std::function<double(double)>& p);

}  // namespace rt::testing
