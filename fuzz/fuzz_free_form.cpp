// The free-form (list-directed) reader of text/, through lists of
// targets like those of the programs' free-form reads (a solar angle, an
// angle-value pair, the ten values of an aggregate line) and mixed lists
// with integers and texts. The first byte picks the list and whether an end
// inside a read is an error; the rest is the file, read until its end.
#include "fuzz/read_targets.hpp"

namespace {

const char* const TARGET_LISTS[] = {"d", "dd", "dddddddddd", "i", "a", "idad", "aaid", "ddddiiii"};
constexpr std::size_t LISTS = sizeof TARGET_LISTS / sizeof TARGET_LISTS[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view kinds = TARGET_LISTS[data[0] % LISTS];
    const bool until_end = (data[0] / LISTS) % 2 == 1;
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data + 1, size - 1));
    rt::fuzz::documented_outcome([&] {
        rt::text::LineReader in(path);
        rt::fuzz::Targets t = rt::fuzz::targets_for(kinds);
        // Every read that returns true has taken at least one line, so the loop ends with the file.
        while (until_end ? rt::text::read_free_until_end(in, t.list) : rt::text::read_free(in, t.list))
            rt::fuzz::check_values(t, "a free-form read");
        rt::fuzz::check_values(t, "a free-form read");
    });
    return 0;
}
