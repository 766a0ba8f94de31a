// The fixed-column reader of text/, through the layouts with which the
// programs read their files (structure files, size-distribution blocks)
// and layouts that reach the rest of the input side of the engine:
// characters, tabs, skips, slashes, groups and format reversion. The first
// byte picks the layout; the rest is the file, read until its end.
#include "fuzz/read_targets.hpp"

namespace {

struct Read {
    const char* layout;
    const char* targets;
};

const Read READS[] = {
    {"(I4, T25, F10.0, T35, F10.0)", "idd"},
    {"(I3, 20X, 2F10.0)", "idd"},
    {"(1X, F4.0, 12E9.2)", "ddddddddddddd"},
    {"(1X, F4.0, 12E9.2)", "dddd"},
    {"(A)", "a"},
    {"(A3, 1X, A12)", "aa"},
    {"(2(I3, 1X), /, E10.3, F10.2)", "iidd"},
    {"(3G8.2)", "dddddddd"},
    {"(T10, I2, T1, F5.1, 1P, E12.4)", "idd"},
    {"(I2, (F6.1, 2X))", "idddd"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Read& read = READS[data[0] % (sizeof READS / sizeof READS[0])];
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data + 1, size - 1));
    rt::fuzz::documented_outcome([&] {
        rt::text::LineReader in(path);
        rt::fuzz::Targets t = rt::fuzz::targets_for(read.targets);
        // Every read that returns true has taken at least one line.
        while (rt::text::read(in, read.layout, t.list)) rt::fuzz::check_values(t, "a fixed-column read");
    });
    return 0;
}
