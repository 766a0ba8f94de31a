#pragma once
// The layer table of the console and TAU&W.wpd, and the layer block of
// SINGLE.OUT.
#include "layerbuild/layer_assembly.hpp"

namespace rt::layerbuild {

// Heading of the layer table, once per case, to the console and TAU&W.wpd.
void write_layer_heading(LayerRun& run);

// The two lines of layer L (component depths and the total; component
// albedos and the layer albedo) to the console and TAU&W.wpd, then the
// layer block to SINGLE.OUT.
void write_layer_lines(LayerRun& run, int L, const LayerOptics& o);

}  // namespace rt::layerbuild
