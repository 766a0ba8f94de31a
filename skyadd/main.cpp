// skyadd: adds the layers of the layer database TAPE10I.DAT into
// intensities, fluxes and albedos at every level, reported per wavelength
// band in INTENSI.OUT and INTENSI.ALB; model_done marks a normal end.
#include <iostream>
#include <memory>
#include <string>

#include "shared/program_exit.hpp"
#include "skyadd/sky_run.hpp"

namespace {

// The options of a split run: --case-part (the run of one case also writes
// its part) and --merge DIR (the split run in DIR merged). Returns false,
// with the reason on standard error, for an option it does not know.
bool take_split_options(int argc, char** argv, rt::sky::SkyRun& run, std::string& merge_dir) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--case-part") {
            run.case_part = true;
        } else if (arg == "--merge" && k + 1 < argc && argv[k + 1][0] != '\0') {
            merge_dir = argv[++k];
        } else {
            std::cerr << "skyadd: " << (arg == "--merge" ? "--merge needs a folder" : "unknown option " + arg)
                      << "\nusage: skyadd [--case-part | --merge DIR]\n";
            return false;
        }
    }
    if (run.case_part && !merge_dir.empty()) {
        std::cerr << "skyadd: --case-part and --merge exclude each other\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The run's tables are large; they live on the heap, allocated once.
    auto run = std::make_unique<rt::sky::SkyRun>();
    std::string merge_dir;
    if (!take_split_options(argc, argv, *run, merge_dir)) return 2;
    return rt::run_program(
        "skyadd", [&] { return merge_dir.empty() ? run->run() : run->merge(merge_dir); },
        [&] { run->close_files(); });
}
