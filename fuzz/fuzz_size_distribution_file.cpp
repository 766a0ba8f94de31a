// The size-distribution file reader and the tables the particle optics take
// from it: the layer total, the radius limits by number and by cross-section,
// and the tension spline of the number per unit radius, evaluated across the
// limits. The first two bytes give the file-layer range of the model layer;
// the rest is the file.
#include <cmath>

#include "fuzz/fuzz_support.hpp"
#include "particles/size_distribution_file.hpp"

namespace {

using namespace rt::particles;

// The particle optics of one model layer, in the order the layer program
// takes them.
void use_tables(SizeDistribution& sd, const SizeRange& range) {
    if (SIZTOT(sd, range) == 0.0) return;
    double RMIN = 0, RMAX = 0, RPEAK = 0;
    SIZLIM(sd, range, RMIN, RMAX);
    SIZLIMH(sd, range, RMIN, RMAX, RPEAK);
    SIZSPL(sd, range);
    for (int k = 0; k <= 8; ++k) SIZVAL(sd, RMIN + (RMAX - RMIN) * k / 8.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // File layers -1 .. 54: beyond the file at both ends.
    const SizeRange range{1, data[0] % 56 - 1, data[1] % 56 - 1};
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data + 2, size - 2));
    rt::fuzz::documented_outcome([&] {
        SizeDistribution sd;
        rt::text::DiscardSink console;
        SIZFIL(path, sd, console);
        use_tables(sd, range);
    });
    return 0;
}
