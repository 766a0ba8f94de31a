// Reading the case file: a run of 200 wavelength intervals is 200 groups,
// the first with the full atmosphere, the others with the interval only.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_variable_table.hpp"

namespace {

std::string case_file_of_200_groups() {
    std::ostringstream s;
    // Repeat counts fill the lists: four values and 4*0.05 give TAUHG eight, as many as DELTAP
    // has.
    s << "&PFUNCS\n PLANET = 'titan', NCOEFS = 64, TITLE = 'Titan, 200 intervals',\n"
         " DELTAP = 5.0, 15.0, 40.0, 90.0, 150.0, 250.0, 400.0, 500.0,\n"
         " TAUHG = 0.8, 0.6, 0.4, 0.2, 4*0.05, WP = 8*0.95, F1 = 8*0.9, G1 = 8*0.65, G2 = 8*-0.3,\n"
         " MRABSORB = 4*0.0, 7*0.015, 0.0, 0.0, 0.0, 0.02, 0.03,\n"
         " SPABND(9) = -1, GR = 0.15, F0 = 1.0, LAYERDEF = 1, 2, 3, 4, 5, 6, 7, 8\n/\n";
    // These 199 and the group above make 200. WAVL runs from 0.4 to 0.895 in steps of 0.0025,
    // wider than the 0.002 of an interval, so neighbours do not overlap.
    for (int k = 0; k < 199; ++k) {
        const double w = 0.4 + 0.0025 * k;
        s << "&PFUNCS WAVL = " << w << ", WAVLMIN = " << w - 0.001 << ", WAVLMAX = " << w + 0.001
          << ",\n ABSCOEF = " << 0.001 * k << ", 3*0.0, TAUHG(1) = " << 0.8 + 1e-3 * k << " /\n";
    }
    return s.str();
}

void BM_ReadCaseFileOf200Groups(benchmark::State& state) {
    const std::string text = case_file_of_200_groups();
    for (auto _ : state) {
        // A pass reads its stream to the end, so the next needs a new stream and reader; the text
        // is built once, outside the timing.
        std::istringstream in(text);
        rt::layerbuild::CaseFileReader reader(in, "namlist.int");
        rt::layerbuild::CaseVariables v;
        rt::layerbuild::set_start_values(v);
        int groups = 0;
        while (reader.read_group(v)) ++groups;
        // A reader that ended early would look fast, so a wrong count is reported as an error.
        if (groups != 200) state.SkipWithError("not 200 groups");
        benchmark::DoNotOptimize(v.WAVL);
    }
}
BENCHMARK(BM_ReadCaseFileOf200Groups)->Unit(benchmark::kMillisecond);

}  // namespace
