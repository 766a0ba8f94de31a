// skyadd: adds the layers of the layer database TAPE10I.DAT into
// intensities, fluxes and albedos at every level, reported per wavelength
// band in INTENSI.OUT and INTENSI.ALB; model_done marks a normal end.
#include <memory>

#include "shared/program_exit.hpp"
#include "skyadd/sky_run.hpp"

int main() {
    // The run's tables are large; they live on the heap, allocated once.
    auto run = std::make_unique<rt::sky::SkyRun>();
    return rt::run_program(
        "skyadd", [&] { return run->run(); }, [&] { run->close_files(); });
}
