// Cost of the particle optics: one Lorenz-Mie solution (MIEHISS) per radius
// point, and a whole size integration (MIESCAT) with its report.
#include <benchmark/benchmark.h>

#include <memory>

#include "particles/miehiss.hpp"
#include "particles/miescat.hpp"

namespace {

// Discards the report lines (their rendering still happens).
class DiscardingSink : public rt::text::Sink {
public:
    void put_line(std::string_view line) override { characters += line.size(); }
    std::size_t characters = 0;
};

void BM_MIEHISS(benchmark::State& state) {
    const double X = static_cast<double>(state.range(0));
    auto work = std::make_unique<rt::particles::MiehissWork>();
    rt::PhaseTable S11{};
    double QEXT = 0, QSCA = 0, QABS = 0, ALBEDO = 0;
    DiscardingSink out;
    for (auto _ : state) {
        rt::particles::MIEHISS(X, 1.45, 0.001, S11, QEXT, QSCA, QABS, ALBEDO, *work, out);
        benchmark::DoNotOptimize(S11.data());
    }
    state.counters["terms"] = work->series.NLAST;
}
BENCHMARK(BM_MIEHISS)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MIESCAT(benchmark::State& state) {
    // Haze-like spheres, effective radius 0.5 um at 0.5 um: size parameters up to about 20.
    auto work = std::make_unique<rt::particles::MiescatWork>();
    rt::particles::PopulationOptics out;
    DiscardingSink single_out, console;
    for (auto _ : state) {
        rt::particles::MIESCAT(0.5, 0.1, 1.45, 0.001, 0.5, static_cast<int>(state.range(0)), out, *work, single_out,
                               console);
        benchmark::DoNotOptimize(out.KEXT);
    }
}
BENCHMARK(BM_MIESCAT)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
