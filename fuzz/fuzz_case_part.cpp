// skyadd's reader of case parts, the results of one case of a split run
// that the merge reads back. A part that reads must hold a record whose
// values have the sizes of its levels, and must write back as the same bytes
// (the format has one way of writing each part).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.hpp"
#include "results/case_part.hpp"

namespace {

void check_sizes(const rt::sky::CaseRecord& c) {
    const std::size_t n = static_cast<std::size_t>(c.levels());
    for (const auto* v : {&c.THETA0, &c.TAUC, &c.WL, &c.TAUL, &c.DFD, &c.FD, &c.FU, &c.FNET})
        if (v->size() != n) rt::fuzz::finding("a level value of the part has " + std::to_string(v->size()) + " entries");
    for (const auto* v : {&c.UP, &c.DN})
        if (v->size() != n * rt::sky::NAZ * rt::NMU) rt::fuzz::finding("an intensity table of the part has the wrong size");
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = rt::fuzz::scratch_file(rt::fuzz::as_text(data, size));
    rt::fuzz::documented_outcome([&] {
        const rt::sky::CasePart part = rt::sky::read_case_part(path);
        check_sizes(part.record);
        const std::string again = path + ".again";
        rt::sky::write_case_part(again, part);
        const bool same = file_bytes(again) == rt::fuzz::as_text(data, size);
        std::filesystem::remove(again);
        if (!same) rt::fuzz::finding("the part read and written again differs from its file");
    });
    return 0;
}
