#include "particles/irregular_ranges.hpp"

#include <algorithm>

namespace rt::particles {

namespace {

// A piece of the range of about length / DX steps, odd and at least 7
// points so that Simpson's rule has three panels.
SimpsonRange piece(double start, double length, double DX) {
    SimpsonRange r;
    r.start = start;
    if (length == 0.0) return r;  // nothing to integrate; contributes nothing
    // In floating point first: a step that is tiny against the length (or
    // not a number) must not overflow the count; it is marked as too many.
    const double steps = length / DX + 1.5;
    int n = steps < 7.0 ? 7 : !(steps <= MAX_RANGE_POINTS) ? MAX_RANGE_POINTS + 1 : static_cast<int>(steps);
    if (n % 2 == 0) n = n + 1;
    r.n = std::max(n, 7);
    r.step = length / (r.n - 1);
    return r;
}

}  // namespace

IrregularRanges plan_irregular_ranges(double XMIN, double XMAX, double XLARGE, int NMIEPTS) {
    IrregularRanges p;
    p.NPRIME = NMIEPTS + NMIEPTS % 2 - 1;
    p.DX = (XMAX - XMIN) / (p.NPRIME - 1);
    if (XLARGE > XMAX) {
        p.small = SimpsonRange{XMIN, p.DX, p.NPRIME};
        p.large = SimpsonRange{XLARGE, 0.0, 0};
    } else {
        p.small = piece(XMIN, XLARGE - XMIN, p.DX);
        p.large = piece(XLARGE, XMAX - XLARGE, p.DX);
    }
    return p;
}

}  // namespace rt::particles
