// IRRSCATR over 100 size-parameter points of a haze of micron-sized
// particles (x up to 32): the Mie solution of every point and, in the large
// range, 180 Bessel functions per point for its diffraction pattern.
#include <benchmark/benchmark.h>

#include <memory>

#include "particles/irrscatr.hpp"

namespace {

void BM_IRRSCATR_100_points(benchmark::State& state) {
    rt::particles::ParticleInputs in;
    in.L = 1;
    in.A = 1.0;
    in.B = 0.1;
    in.AMU1 = 1.5;
    in.AMU2 = 0.001;
    in.XLARGE = 4.0;
    in.RSURFACE = 1.0;
    in.G = 2.0;
    in.THETA_MIN = 120.0;
    in.WAVL = 0.5;
    in.NMIEPTS = 100;
    auto work = std::make_unique<rt::particles::IrrscatrWork>();
    auto sd = std::make_unique<rt::particles::SizeDistribution>();
    rt::particles::PopulationOptics out;
    rt::text::DiscardSink single_out, console;
    for (auto _ : state) {
        rt::particles::IRRSCATR(in, *sd, rt::particles::SizeRange{}, out, *work, single_out, console);
        benchmark::DoNotOptimize(out.KEXT);
    }
}
BENCHMARK(BM_IRRSCATR_100_points)->Unit(benchmark::kMillisecond);

}  // namespace
