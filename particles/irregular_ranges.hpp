#pragma once
// The two size-parameter ranges of the irregular-particle integration: the
// small particles, which scatter as Lorenz-Mie spheres, up to XLARGE, and
// the large ones, with diffraction, reflection and transmission lobes,
// above it. Each range is integrated by Simpson's rule on an odd number of
// equally spaced points.

namespace rt::particles {

// Most points of one range; a plan beyond it (XLARGE far below XMIN, or a
// distribution very narrow for its size parameters) has a range of
// MAX_RANGE_POINTS + 1 points, which the integration refuses.
inline constexpr int MAX_RANGE_POINTS = 16 * 512;

struct SimpsonRange {
    double start = 0;  // first size parameter
    double step = 0;   // size-parameter step (negative for a range that runs downward)
    int n = 0;         // points; 0 for an empty range
    double end() const { return start + (n - 1) * step; }
};

struct IrregularRanges {
    int NPRIME = 0;    // the odd number of points at or below NMIEPTS
    double DX = 0;     // step of the whole range [XMIN, XMAX] on NPRIME points
    SimpsonRange small, large;
};

// NMIEPTS >= 3 and XMAX > XMIN. XLARGE > XMAX: the small range is
// [XMIN, XMAX] on NPRIME points and the large range is empty. Otherwise
// [XMIN, XLARGE] and [XLARGE, XMAX], each on trunc(length / DX + 1.5) points
// raised to an odd number of at least 7, meeting at XLARGE; a range of zero
// length is empty. XLARGE < XMIN makes the small range run downward from
// XMIN, so that with the large range from XLARGE the signed sum still
// covers [XMIN, XMAX].
IrregularRanges plan_irregular_ranges(double XMIN, double XMAX, double XLARGE, int NMIEPTS);

}  // namespace rt::particles
