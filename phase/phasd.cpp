#include "phase/phasd.hpp"

#include <cmath>

namespace rt::phase {

namespace {
// 0.1 degree in radians.
constexpr double H1 = PI / 1800.0;  // 0.0017453292519943279
}  // namespace

double SIMP(const Vec<double, NANG>& A) {
    // 0 .. 10 degrees: end points A(1), A(101); weights 4, 2, 4, ..., 4 inside.
    double inner = 0.0;
    for (int i = 2; i <= 100; ++i) inner += (i % 2 == 0 ? 4.0 : 2.0) * A(i);
    const double S1 = A(1) + A(101) + inner;
    // 10 .. 180 degrees: end points A(101), A(271); 4 at i = 102, then 2, 4, ...
    inner = 0.0;
    for (int i = 102; i <= 270; ++i) inner += (i % 2 == 0 ? 4.0 : 2.0) * A(i);
    const double S2 = A(101) + A(271) + inner;
    return H1 / 3.0 * S1 + RAD / 3.0 * S2;
}

double PHASD(const PhaseTable& PFUNC, AngularTables& tables) {
    if (!tables.built) build_angular_tables(tables);
    Vec<double, NANG> A;
    for (int i = 1; i <= NANG; ++i) A(i) = PFUNC(i) * std::sin(tables.THETA(i));
    const double NORM = SIMP(A) / 2.0;
    return 1.0 - NORM;
}

}  // namespace rt::phase
