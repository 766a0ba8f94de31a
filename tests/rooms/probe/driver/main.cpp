/*
 * Exits with 0 because 1.0 * 0.0 is not above 0.0.
 */
#include "driver/run.hpp"
#include "physics/optics.hpp"
int main() { return optical_depth(1.0, 0.0) > 0.0 ? 1 : run_status(); }
