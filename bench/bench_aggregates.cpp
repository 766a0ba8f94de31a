// Cost of one fractal aggregate (one Mie monomer and its doublings over the
// 271 angles), the work of AGG2 per structure line.
#include <benchmark/benchmark.h>

#include <memory>

#include "particles/agg_make_271.hpp"

namespace {

void BM_AggMake271(benchmark::State& state) {
    const int NMON = static_cast<int>(state.range(0));
    auto work = std::make_unique<rt::particles::AggMake271Work>();
    rt::PhaseTable P{}, PPOL{}, PS11{}, PS33{};
    rt::text::StringSink console;
    double QSAGG = 0, QAAGG = 0;
    for (auto _ : state) {
        // Titan haze monomer of radius 0.05 um at 0.5 um.
        rt::particles::AGG_MAKE_271(NMON, 0.6283185307179586, 1.65, 0.05, QSAGG, QAAGG, P, PPOL, PS11, PS33, *work,
                                    console);
        benchmark::DoNotOptimize(P.data());
        benchmark::DoNotOptimize(QSAGG);
    }
}
BENCHMARK(BM_AggMake271)->Arg(256)->Arg(255);

}  // namespace
