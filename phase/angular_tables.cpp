#include "phase/angular_tables.hpp"

#include <algorithm>
#include <cmath>

namespace rt::phase {

void build_angular_tables(AngularTables& tables) {
    // 0.0 .. 10.0 degrees in steps of 0.1 (i = 1 .. 101), then 11 .. 180
    // degrees in steps of 1 (i = 102 .. 271).
    for (int i = 1; i <= NANG; ++i)
        tables.THETA(i) = (std::min(i - 1, 100) * 0.1 + std::max(i - 101, 0) * 1.0) * RAD;

    // The argument is accumulated as A = l m (an exact integer in a double)
    // and only then scaled by DPHI.
    tables.cmphi.assign(static_cast<std::size_t>(NAZ) * MAXTERMS, 0.0);
    for (int m = 1; m <= MAXTERMS; ++m) {
        double A = 0.0;
        for (int l = 0; l < NAZ; ++l) {
            tables.CMPHI(l, m) = std::cos(A * DPHI);
            A += m;
        }
    }
    tables.built = true;
}

}  // namespace rt::phase
