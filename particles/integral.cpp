#include "particles/integral.hpp"

#include <cmath>

namespace rt::particles {

namespace {

// Simpson weight of entry i in the block first .. last: 1 at both ends,
// 4 at even and 2 at odd entries between them (both blocks start at an odd
// entry, so the even entries are the midpoints).
double simpson_weight(int i, int first, int last) {
    if (i == first || i == last) return 1.0;
    return i % 2 == 0 ? 4.0 : 2.0;
}

// S = (S1 + S2) / 2 with S1, S2 the Simpson sums of F sin(theta) [cos(theta)]
// over the two blocks; 0.0005817764173314426 and 0.005817764173314426 are
// the steps 0.1 and 1 deg in radians, divided by 3.
template <bool WITH_COSINE>
double simpson_half_integral(const PhaseTable& F, const PhaseTable& THETA) {
    double sum1 = 0.0, sum2 = 0.0;
    for (int i = 1; i <= NANG; ++i) {
        const double theta = THETA(i) * 0.017453292519943278;
        double f = F(i) * std::sin(theta);
        if constexpr (WITH_COSINE) f = f * std::cos(theta);
        if (i <= 101) sum1 += simpson_weight(i, 1, 101) * f;
        if (i >= 101) sum2 += simpson_weight(i, 101, NANG) * f;
    }
    const double S1 = 0.0005817764173314426 * sum1;
    const double S2 = 0.005817764173314426 * sum2;
    return 0.5 * (S1 + S2);
}

}  // namespace

double INTEGRAL(const PhaseTable& F, const PhaseTable& THETA) { return simpson_half_integral<false>(F, THETA); }

double INTEGRA1(const PhaseTable& F, const PhaseTable& THETA) { return simpson_half_integral<true>(F, THETA); }

}  // namespace rt::particles
