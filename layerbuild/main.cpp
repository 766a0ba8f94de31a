// layerbuild: builds the reflection and transmission matrices of every layer
// of the cases in namlist.int and writes them to the layer database.
#include <memory>
#include <string>

#include "layerbuild/case_split.hpp"
#include "layerbuild/layerbuild.hpp"
#include "program/program_exit.hpp"

namespace {

// The text of --help.
const char* const PURPOSE =
    "Reads the cases of namlist.int in the working folder, builds the reflection and\n"
    "transmission matrices of every layer and of the ground for every Fourier term by\n"
    "doubling, and writes them to the layer database TAPE10I.DAT for skyadd.\n";
// Shown as plain text only: the names repeat constants held elsewhere, such as CASE_FILE and
// DATABASE_FILE in layerbuild.cpp, so renaming a file there means editing this text too.
const char* const FILES =
    "Files read:\n"
    "  namlist.int      the cases, one &PFUNCS group each\n"
    "  the structure (STRUCFN), size-distribution (SIZFN) and phase-function (PHASETAB)\n"
    "  files named in the case file, when a case needs them\n"
    "Files written:\n"
    "  TAPE10I.DAT      the layer database, read by skyadd\n"
    "  tape10_rec_nos   one line per database record: its number and what it holds\n"
    "  SINGLE.OUT       the run report: case echo, layer blocks, phase functions\n"
    "  TAU&W.wpd        optical depths and albedos of every layer\n"
    "With --split DIR, instead of a run: DIR/cases and one folder per case under DIR,\n"
    "each a complete working folder of its case alone (see docs/sweeps.md)\n";
const char* const STOP_CODES =
    "  16   stop code: a doubling series does not converge\n"
    "  100  stop code: a phase-function renormalisation does not converge\n";

}  // namespace

// The option handlers fill in the run and split_dir, and the body passed to run_program reads them
// only when it is called. Both are declared before the program description because its lambdas
// hold references to them, and both must live until run_program returns.
int main(int argc, char** argv) {
    auto run = std::make_unique<rt::layerbuild::LayerRun>();
    // Doubles as the mode switch: while it is empty the cases are run, and any other value selects
    // the split.
    std::string split_dir;
    // A thread count still 0 when LAYERBUILD starts is replaced there by one derived from the
    // largest number of Fourier terms in the cases.
    const rt::cli::Program program{
        "layerbuild", PURPOSE, FILES, STOP_CODES,
        {
            {"--accurate", "",
             "the default: thin starting layers (2**-20 to 2**-19), multiple reflections summed exactly",
             [&](const std::string&) { run->accurate = true; }, {"--classic"}},
            {"--classic", "",
             "the classic schedule and power series of the doubling, to compare with stored results",
             [&](const std::string&) { run->accurate = false; }, {"--accurate"}},
            // A split runs no case: the doubling mode goes to the cases' own runs.
            {"--split", "DIR", "write one folder per case under DIR, to run apart, instead of running the cases",
             [&](const std::string& dir) { split_dir = dir; }, {"--accurate", "--classic"}},
            rt::cli::threads_option(run->threads),
        }};
    return rt::run_program(
        program, argc, argv,
        [&]() -> int {
            // The split takes "." as its source folder and gets only the console from the run, so
            // neither the doubling mode nor the thread count reaches it.
            if (split_dir.empty())
                rt::layerbuild::LAYERBUILD(*run);
            else
                rt::layerbuild::split_run(".", split_dir, run->console);
            // Reached only after a normal return; LAYERBUILD reports trouble by throwing, so no
            // failure status is chosen here.
            return 0;
        },
        [&] { run->abandon_files(); });
}
