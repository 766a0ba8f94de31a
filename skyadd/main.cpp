// skyadd: adds the layers of the layer database TAPE10I.DAT into
// intensities, fluxes and albedos at every level, reported per wavelength
// band in INTENSI.OUT and INTENSI.ALB and in full precision in INTENSI.nc;
// model_done marks a normal end.
#include <memory>
#include <string>

#include "program/program_exit.hpp"
#include "skyadd/sky_run.hpp"

namespace {

// The text of --help.
const char* const PURPOSE =
    "Adds the layers of the layer database TAPE10I.DAT, written by layerbuild in the\n"
    "same folder, for every Fourier term, and reports the intensities at every level,\n"
    "the fluxes and the spherical and geometric albedos of every wavelength band.\n";
const char* const FILES =
    "Files read:\n"
    "  TAPE10I.DAT       the layer database written by layerbuild\n"
    "  THETAS_LAYER.DAT  solar zenith angle in degrees at every level, one per line\n"
    "                    (one line alone: the same sun at every level)\n"
    "  namlist.int       copied into INTENSI.OUT\n"
    "  atmos.new         copied into INTENSI.OUT when there is one\n"
    "Files written:\n"
    "  INTENSI.OUT       Gauss report, intensities at every level, flux table\n"
    "  INTENSI.ALB       spherical and geometric albedo per wavelength band\n"
    "  INTENSI.nc        the same results in full precision, netCDF-4\n"
    "  model_done        empty marker, created only at a normal end\n"
    "With --case-part also case.part, the case's results for the merge of a split run;\n"
    "with --merge DIR the files above in DIR, from the case.part of every case of DIR/cases\n"
    "(see docs/sweeps.md)\n";
const char* const STOP_CODES = "  12   stop code: the series of an internal level's fields does not converge\n";

}  // namespace

int main(int argc, char** argv) {
    // The run's tables are large; they live on the heap, allocated once.
    auto run = std::make_unique<rt::sky::SkyRun>();
    std::string merge_dir;
    const rt::cli::Program program{
        "skyadd", PURPOSE, FILES, STOP_CODES,
        {
            rt::cli::threads_option(run->threads),
            {"--case-part", "", "the run of one case of a split run: also write its case.part",
             [&](const std::string&) { run->case_part = true; }},
            {"--merge", "DIR", "merge the cases of the split run in DIR instead of adding layers",
             [&](const std::string& dir) { merge_dir = dir; }, {"--case-part"}},
        }};
    return rt::run_program(
        program, argc, argv, [&] { return merge_dir.empty() ? run->run() : run->merge(merge_dir); },
        [&] { run->abandon_files(); });
}
