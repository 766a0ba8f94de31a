#pragma once
// The wording shared by the particle optics' stops: numbers as six
// significant digits, and messages that name the layer they concern.
#include <cstdio>
#include <string>

#include "shared/stop.hpp"

namespace rt::particles {

inline std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

[[noreturn]] inline void layer_stop(int L, const std::string& what) {
    throw stop_message(" Layer " + std::to_string(L) + ": " + what);
}

}  // namespace rt::particles
