#pragma once
// The wording shared by the particle optics' stops: numbers as six
// significant digits, and messages that name the layer they concern.
#include <cmath>
#include <cstdio>
#include <string>

#include "base/message_text.hpp"
#include "base/stop.hpp"

namespace rt::particles {

[[noreturn]] inline void layer_stop(int L, const std::string& what) {
    throw stop_message(" Layer " + std::to_string(L) + ": " + what);
}

// The particle optics work with the wave number 2 pi / WAVL.
inline void require_wavelength(int L, double WAVL) {
    if (WAVL <= 0.0)
        layer_stop(L, "the wavelength WAVL = " + number(WAVL) + " must be positive for the particle optics.");
    if (!std::isfinite(6.28318530717958 / WAVL))
        layer_stop(L, "the wavelength WAVL = " + number(WAVL) + " gives a wave number 2 pi / WAVL that is not finite.");
}

}  // namespace rt::particles
