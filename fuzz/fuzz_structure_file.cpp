// The two readers of atmospheric structure files, each with its own table:
// the first model layer reads the file, later layers reuse the table. The
// first two bytes give the structure-layer range of the first model layer
// and of a later one; the rest is the file.
#include "fuzz/fuzz_support.hpp"
#include "layerbuild/structure_files.hpp"

namespace {

// A layer number of a case: -2 .. 61, beyond the table at both ends.
int layer_number(std::uint8_t byte) { return byte % 64 - 2; }

using Reader = double (*)(int, const std::string&, int, int, rt::StructureTable&, rt::text::Sink&);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int first = layer_number(data[0]);
    const int second = layer_number(data[1]);
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data + 2, size - 2));
    for (Reader read : {rt::CLOUDFIL, rt::CLOUDML}) {
        rt::fuzz::documented_outcome([&] {
            rt::StructureTable table;
            rt::text::DiscardSink console;
            read(1, path, first, second, table, console);
            read(2, path, second, first, table, console);
        });
    }
    return 0;
}
