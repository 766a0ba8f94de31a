// skyadd: adds the layers of the layer database into intensities, fluxes
// and albedos.
#include <iostream>

#include "shared/program_exit.hpp"

int main() {
    return rt::run_program(
        "skyadd",
        [] {
            std::cout << " skyadd: the adding program is not yet available\n";
            return 0;
        },
        [] {});
}
