#pragma once
// What the scatter fraction F of a layer's phase function (PHASD) may be. A
// tabulated phase function may leave out a forward peak (0 < F < 1), which
// the doubling driver then treats as unscattered light; it cannot hold more
// scattering than there is (a table on the 4 pi convention integrates to
// 12.6 and gives F = -11.6) or none at all.
#include <string>

#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::phase {

// The Simpson rule on the angle grid leaves |F| up to 1.2e-3 for complete
// phase functions (Henyey-Greenstein up to g = 0.995): an F within this
// bound is the quadrature's error, not a missing forward peak.
inline constexpr double F_QUADRATURE = 2e-3;

// The band around 0 within which F is neither reported nor refused.
inline constexpr double F_TOLERANCE = 0.01;

// A phase function whose value at 180 degrees exceeds the one at 0 degrees.
// Its sharper peak lies on the diagonal of the reflection geometry, and on
// the part of the angle grid with 1-degree steps, which cannot hold a peak a
// few degrees wide: Simpson's rule gives F = -5e-3 for Henyey-Greenstein
// g = -0.97, 0.18 for g = -0.99 and 0.50 for g = -0.995, all of it the
// grid's error. Such an F is no forward peak left out of the table; taken as
// one, it would move backscattered light into the direct beam.
bool back_peaked(const PhaseTable& P);

// The share of the scattering that the doubling treats as a forward peak the
// phase function leaves out: F itself, or 0 for a back-peaked phase
// function, whose F is quadrature error.
double forward_peak(double F, const PhaseTable& P);

// L: layer slot; table_file: the file of the layer's tabulated component,
// empty when it has none. Stops (status 1) for F < -F_TOLERANCE or F >= 1
// (or an F that is not a number), naming the layer, the file and the
// normalisation integral 1 - F; for F > F_TOLERANCE writes one console line
// with the share of the scattering taken as an unresolved forward peak, or,
// for a back-peaked P, saying that the grid does not resolve its peak.
void check_scatter_fraction(double F, const PhaseTable& P, int L, const std::string& table_file,
                            text::Sink& console);

}  // namespace rt::phase
