// The adding routines of skyadd for one Fourier term: they run for every
// level and every term of every case.
#include <benchmark/benchmark.h>

#include <cmath>

#include "text/text_layout.hpp"
#include "adding/adding.hpp"
#include "adding/between.hpp"
#include "skyadd/startup.hpp"

namespace {

using rt::Matrix11;

// Single-scattering-like reflection and transmission of a moderately thick
// layer: full rank, so that every series needs several terms.
struct Inputs {
    rt::sky::Quadrature q;
    Matrix11 S, T, ground;
    Inputs() {
        rt::sky::set_up_quadrature(q);
        for (int i = 1; i <= rt::NMU; ++i)
            for (int j = 1; j <= rt::NMU; ++j) {
                const double mi = q.XMU(i), mj = q.XMU(j);
                S(i, j) = 0.9 * mi * mj / (mi + mj) * (1.0 - std::exp(-(1.0 / mi + 1.0 / mj)));
                T(i, j) = 0.5 * S(i, j) + 0.2 * mi * mj;
                ground(i, j) = 4.0 * 0.6 * mi * mj;
            }
    }
};

void BM_ADDUP(benchmark::State& state) {
    const Inputs in;
    rt::text::StringSink out, console;
    rt::sky::ReportSinks report{out, console};
    rt::sky::AddupWork wk;
    for (auto _ : state) {
        Matrix11 RB = in.ground;
        rt::sky::ADDUP(in.q, wk, report, 1.0, in.S, in.T, RB, 1);
        benchmark::DoNotOptimize(RB);
    }
}
BENCHMARK(BM_ADDUP);

void BM_ADDDN(benchmark::State& state) {
    const Inputs in;
    rt::sky::AdddnWork wk;
    for (auto _ : state) {
        Matrix11 R = in.S, X2 = in.S, X1 = in.T;
        rt::sky::ADDDN(in.q, wk, 1.0, R, X2, X1, 1.0, in.S, in.T, 1);
        benchmark::DoNotOptimize(X1);
    }
}
BENCHMARK(BM_ADDDN);

void BM_BETWEEN(benchmark::State& state) {
    const Inputs in;
    rt::text::StringSink out, console;
    rt::sky::ReportSinks report{out, console};
    rt::sky::BetweenWork wk;
    Matrix11 D, U;
    for (auto _ : state) {
        rt::sky::BETWEEN(in.q, wk, report, 0.0, 1.0, 0.0, 0.0, in.S, in.T, in.ground, D, U, 1);
        benchmark::DoNotOptimize(U);
    }
}
BENCHMARK(BM_BETWEEN);

}  // namespace
