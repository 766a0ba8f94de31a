// The reader of tabulated phase functions, and the four-point interpolation
// of the table at every angle of the 271-angle grid, as the composite phase
// function takes it. The input is the file.
#include "fuzz/fuzz_support.hpp"
#include "phase/phaze.hpp"
#include "numerics/gauss_legendre.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data, size));
    rt::fuzz::documented_outcome([&] {
        rt::phase::PhaseFunctionTable table;
        rt::text::DiscardSink console;
        rt::phase::read_phase_function_table(path, table, console);
        for (int i = 1; i <= rt::NANG; ++i)
            rt::LAGRN2(table.XTAB.data(), table.YTAB.data(), table.NTAB, rt::phase::grid_angle(i));
    });
    return 0;
}
