// layerbuild: builds the reflection and transmission matrices of every layer
// of the cases in namlist.int and writes them to the layer database.
#include <iostream>
#include <memory>
#include <string>

#include "layerbuild/case_split.hpp"
#include "layerbuild/layerbuild.hpp"
#include "shared/program_exit.hpp"

namespace {

// --split DIR: the run's cases into folders under DIR instead of a run.
// Returns false, with the reason on standard error, for an argument it does
// not know or a --split without its folder.
bool take_split_option(int argc, char** argv, std::string& split_dir) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--split" && k + 1 < argc && argv[k + 1][0] != '\0') {
            split_dir = argv[++k];
            continue;
        }
        std::cerr << "layerbuild: " << (arg == "--split" ? "--split needs a folder" : "unknown option " + arg)
                  << "\nusage: layerbuild [--split DIR]\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto run = std::make_unique<rt::layerbuild::LayerRun>();
    std::string split_dir;
    if (!take_split_option(argc, argv, split_dir)) return 2;
    if (!split_dir.empty())
        return rt::run_program(
            "layerbuild", [&] { return rt::layerbuild::split_run(".", split_dir, run->console) > 0 ? 0 : 1; },
            [] {});
    return rt::run_program(
        "layerbuild", [&]() -> int { rt::layerbuild::LAYERBUILD(*run); }, [&] { run->close_files(); });
}
