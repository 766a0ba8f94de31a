// layerbuild: builds the reflection and transmission matrices of every layer
// of the cases in namlist.int and writes them to the layer database.
#include <memory>

#include "layerbuild/layerbuild.hpp"
#include "shared/program_exit.hpp"

int main() {
    auto run = std::make_unique<rt::layerbuild::LayerRun>();
    return rt::run_program(
        "layerbuild", [&]() -> int { rt::layerbuild::LAYERBUILD(*run); }, [&] { run->close_files(); });
}
