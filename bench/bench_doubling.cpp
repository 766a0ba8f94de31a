// Hot routines of the doubling engine: the Fourier decomposition of a layer's
// phase function for all pairs of cosines, the doubling of one Fourier term
// (power series or exact sums of the multiple reflections), and the whole
// doubling driver for a haze layer of 256 terms, standard and accurate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

#include "doubling/doubl.hpp"
#include "doubling/layer_doubling.hpp"
#include "doubling/starting_layer.hpp"
#include "phase/fourier.hpp"
#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"

namespace {

// Titan-like haze: a double Henyey-Greenstein function on the 271-angle grid.
rt::PhaseTable haze() {
    rt::PhaseTable P;
    for (int i = 1; i <= rt::NANG; ++i) {
        const double degrees = i <= 101 ? (i - 1) / 10.0 : static_cast<double>(i - 91);
        const double c = std::cos(degrees * rt::phase::RAD);
        auto hg = [c](double g) { return (1 - g * g) / std::pow(1 + g * g - 2 * g * c, 1.5); };
        P(i) = 0.9 * hg(0.7) + 0.1 * hg(-0.3);
    }
    return P;
}

void BM_FOURIER_AllPairs(benchmark::State& state) {
    const int NCOEF = static_cast<int>(state.range(0));
    const rt::PhaseTable P = haze();
    rt::phase::AngularTables tables;
    rt::phase::PHASD(P, tables);
    rt::Cosines XMU, WT;
    rt::GAULEG(0.0, 1.0, XMU, WT, 11);
    rt::phase::FourierTerms PR, PT;
    for (auto _ : state) {
        for (int i = 1; i <= rt::NMU; ++i)
            for (int j = i; j <= rt::NMU; ++j) {
                rt::phase::FOURIER(NCOEF, XMU(i), XMU(j), P, tables, PR, PT);
                benchmark::DoNotOptimize(PR.data());
                benchmark::DoNotOptimize(PT.data());
            }
    }
}
BENCHMARK(BM_FOURIER_AllPairs)->Arg(256)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

// One Fourier term of a tau = 1 haze layer, from its starting layer: 10
// doublings for the azimuth mean, 6 for the other terms; the second argument
// 1 sums every step exactly instead of by the power series.
void BM_DOUBL_OneTerm(benchmark::State& state) {
    const int MTERM = static_cast<int>(state.range(0));
    const bool exact = state.range(1) != 0;
    const rt::PhaseTable P = haze();
    rt::phase::AngularTables tables;
    rt::phase::PHASD(P, tables);
    auto st = std::make_unique<rt::doubling::DoublingState>();
    rt::GAULEG(0.0, 1.0, st->XMU, st->WT, 11);
    rt::phase::FourierTerms PR, PT;
    for (int i = 1; i <= rt::NMU; ++i)
        for (int j = i; j <= rt::NMU; ++j) {
            rt::phase::FOURIER(4, st->XMU(i), st->XMU(j), P, tables, PR, PT);
            st->S(i, j) = st->S(j, i) = PR(MTERM);
            st->T(i, j) = st->T(j, i) = PT(MTERM);
        }
    st->MTERM = MTERM;
    st->WSC = 0.95;
    st->TAU0 = MTERM == 1 ? std::ldexp(1.0, -10) : std::ldexp(1.0, -6);
    rt::Matrix11 R1, T1, R2, T2;
    rt::doubling::FRSTORDR(*st, R1, T1);
    rt::doubling::SCNDORDR(*st, R2, T2);
    const double FAC = MTERM == 1 ? 1.0 : 0.5;
    rt::Matrix11 S0, T0;
    for (int j = 1; j <= rt::NMU; ++j)
        for (int i = 1; i <= rt::NMU; ++i) {
            S0(i, j) = R1(i, j) + FAC * R2(i, j);
            T0(i, j) = T1(i, j) + FAC * T2(i, j);
        }
    const double start = st->TAU0;
    rt::text::DiscardSink sink;
    const rt::doubling::Reports reports{sink, sink};
    for (auto _ : state) {
        st->S = S0;
        st->T = T0;
        st->TAU0 = start;
        st->TAUEND = 1.0 / 1.4;
        st->EXACT = exact;
        int IFIRST = 0;
        rt::doubling::DOUBL(*st, IFIRST, reports);
        benchmark::DoNotOptimize(st->S.data());
    }
}
BENCHMARK(BM_DOUBL_OneTerm)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMicrosecond);

// The whole driver: phase record, quadrature, Fourier decomposition of all
// pairs, renormalisation and 256 doubled terms of a tau = 1 layer written to
// a database; argument 1: the accurate mode (20 exact doublings a term
// instead of 10 for the mean and 6 for the others).
void BM_DOUBLE_Haze256(benchmark::State& state) {
    const bool accurate = state.range(0) != 0;
    const auto dir = std::filesystem::temp_directory_path();
    const std::string db_path = (dir / "bench_doubling_TAPE10I.DAT").string();
    const std::string log_path = (dir / "bench_doubling_tape10_rec_nos").string();
    rt::db::Writer writer;
    writer.open(db_path, log_path);
    rt::CurrentLayer layer;
    layer.PFUNC = haze();
    layer.WLAYER = 0.95;
    layer.NCOEF = 256;
    rt::phase::AngularTables tables;
    rt::text::DiscardSink sink;
    const rt::doubling::Reports reports{sink, sink};
    for (auto _ : state) {
        writer.NREC = 1;
        rt::doubling::DOUBLE(1.0, layer, tables, writer, reports, accurate);
    }
    writer.close();
    std::filesystem::remove(db_path);
    std::filesystem::remove(log_path);
}
BENCHMARK(BM_DOUBLE_Haze256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
