#include "fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace rt::fuzz {

namespace {

// Memory-backed when the machine has /dev/shm: a file rewritten at every
// run is then not flushed to a disk each time.
std::filesystem::path scratch_directory() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Removes the scratch file when the harness process ends.
struct ScratchPath {
    std::string path = (scratch_directory() / ("skyrt-fuzz-" + std::to_string(::getpid()) + ".input")).string();
    ~ScratchPath() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

const std::string& scratch_file(std::string_view bytes) {
    static const ScratchPath scratch;
    std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) finding("the scratch file " + scratch.path + " cannot be written");
    return scratch.path;
}

void finding(const std::string& what) {
    std::fprintf(stderr, "\n==== skyrt fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void note_outcome(const std::exception& e) {
    static const bool verbose = std::getenv("SKYRT_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "documented failure: %s\n", e.what());
}

}  // namespace rt::fuzz
