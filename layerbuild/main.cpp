// layerbuild: builds the reflection and transmission matrices of every layer
// of the cases in namlist.int and writes them to the layer database.
#include <iostream>

#include "shared/program_exit.hpp"

int main() {
    return rt::run_program(
        "layerbuild",
        [] {
            std::cout << " layerbuild: the layer program is not yet available\n";
            return 0;
        },
        [] {});
}
