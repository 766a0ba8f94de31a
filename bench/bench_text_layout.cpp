// Rendering cost of the report lines that dominate the adding program's
// output: one intensity row of 11 directions, and the Mie table row.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "text/text_layout.hpp"

namespace {

using rt::text::Value;

// Counts the lines so that the rendering cannot be optimised away.
class CountingSink : public rt::text::Sink {
public:
    void put_line(std::string_view line) override { characters += line.size(); }
    std::size_t characters = 0;
};

// Thirteen values: an integer, an angle and 11 intensities that grow with the square of k, from
// about 0.0041 at k = 1 to 0.498 at k = 11.
std::vector<Value> intensity_row() {
    std::vector<Value> values{Value(7), Value(35.0)};
    for (int k = 1; k <= 11; ++k) values.emplace_back(0.0123456789 * k * k / 3.0);
    return values;
}

void BM_IntensityRow(benchmark::State& state) {
    const std::vector<Value> values = intensity_row();
    CountingSink sink;
    for (auto _ : state) {
        // The 13 values fill I2, F5.1 and 11 of the 51 repeats of E11.3, so the format is not gone
        // through a second time.
        rt::text::write(sink, "(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)", values);
    }
    // The total is used after the loop, which keeps the summing in put_line from being dropped as
    // dead code.
    benchmark::DoNotOptimize(sink.characters);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntensityRow);

void BM_IntensityRowToStrings(benchmark::State& state) {
    const std::vector<Value> values = intensity_row();
    for (auto _ : state) {
        // The lines come back as a value, so building and destroying them is timed too.
        auto lines = rt::text::render("(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)", values);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntensityRowToStrings);

void BM_MieTableRow(benchmark::State& state) {
    // One value for each of the 11 edit descriptors, 2 + 3 + 1 + 4 + 1; the P scale factors take
    // none.
    const std::array<Value, 11> values{Value(0.5),  Value(2.5),   Value(2.125), Value(2.0),
                                       Value(0.125), Value(0.94), Value(1000.0), Value(0.75),
                                       Value(0.003), Value(123456.0), Value(6.02e23)};
    CountingSink sink;
    for (auto _ : state) {
        rt::text::write(sink, "(1P, 2E11.3, 3E12.5, 0P, F9.6, 1P, 4E11.3, E12.4)", values);
    }
    benchmark::DoNotOptimize(sink.characters);
}
BENCHMARK(BM_MieTableRow);

}  // namespace
