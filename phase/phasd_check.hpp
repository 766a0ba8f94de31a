#pragma once
// What the scatter fraction F of a layer's phase function (PHASD) may be. A
// tabulated phase function may leave out a forward peak (0 < F < 1), which
// the doubling driver then treats as unscattered light; it cannot hold more
// scattering than there is (a table on the 4 pi convention integrates to
// 12.6 and gives F = -11.6) or none at all.
#include <string>

#include "shared/text_layout.hpp"

namespace rt::phase {

// The Simpson rule on the angle grid leaves |F| up to 1.2e-3 for complete
// phase functions (Henyey-Greenstein up to g = 0.995): an F within this
// bound is the quadrature's error, not a missing forward peak.
inline constexpr double F_QUADRATURE = 2e-3;

// The band around 0 within which F is neither reported nor refused.
inline constexpr double F_TOLERANCE = 0.01;

// L: layer slot; table_file: the file of the layer's tabulated component,
// empty when it has none. Stops (status 1) for F < -F_TOLERANCE or F >= 1
// (or an F that is not a number), naming the layer, the file and the
// normalisation integral 1 - F; for F > F_TOLERANCE writes one console line
// with the share of the scattering taken as an unresolved forward peak.
void check_scatter_fraction(double F, int L, const std::string& table_file, text::Sink& console);

}  // namespace rt::phase
