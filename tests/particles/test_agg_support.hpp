#pragma once
// Helpers of the fractal-aggregate tests: an independent quadrature of the
// 271-angle grid and structure files written on the fly.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "numerics/fixed_array.hpp"
#include "support/test_support.hpp"

namespace rt::testing {

// Nominal angle of grid entry i in degrees: 0, 0.1, ..., 10, then 11, ..., 180.
inline long double nominal_degrees(int i) { return i <= 101 ? 0.1L * (i - 1) : static_cast<long double>(i - 91); }

// Half-integral over 0 .. pi of F(theta) sin(theta), by Simpson's rule on the
// two blocks of the grid in long double with the nominal angles.
inline double half_integral(const PhaseTable& F) {
    const long double rad = 3.141592653589793238462643383279502884L / 180.0L;
    auto block = [&](int first, int last, long double h_deg) {
        long double s = 0.0L;
        for (int i = first; i <= last; ++i) {
            const long double w = (i == first || i == last) ? 1.0L : ((i - first) % 2 == 1 ? 4.0L : 2.0L);
            s += w * F(i) * std::sin(nominal_degrees(i) * rad);
        }
        return s * h_deg * rad / 3.0L;
    };
    return static_cast<double>(0.5L * (block(1, 101, 0.1L) + block(101, 271, 1.0L)));
}

// One line of a structure file as the aggregate optics read it.
struct AggLine {
    double ZTOP = 0, ZBOT = 0, NAGG = 0, RMON = 0, NMON = 0;
};
using AggLines = std::array<AggLine, 48>;  // entries 1 .. 47; entry 0 unused

// Two heading lines and 47 lines of 10 values: number, ZTOP, ZBOT, four
// ignored values, NAGG, RMON, NMON; returns the file's full path.
inline std::string write_structure(const ScratchDir& dir, const std::string& name, const AggLines& lines) {
    std::string text = "structure file written by the aggregate tests\n  J ZTOP ZBOT P1 P2 T X NAGG RMON NMON\n";
    for (int j = 1; j <= 47; ++j) {
        const AggLine& l = lines[static_cast<std::size_t>(j)];
        char buf[256];
        std::snprintf(buf, sizeof buf, "%d %.17g %.17g 1 2 3 4 %.17g %.17g %.17g\n", j, l.ZTOP, l.ZBOT, l.NAGG,
                      l.RMON, l.NMON);
        text += buf;
    }
    dir.write(name, text);
    return dir.file(name).string();
}

}  // namespace rt::testing
