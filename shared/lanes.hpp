#pragma once
// Two doubles side by side, for kernels that apply one operation to
// neighbouring elements (a compiler vector type: element-wise operations
// only, so each lane is rounded exactly as the scalar operation it stands for).
#include <cstring>

namespace rt {

typedef double Lanes __attribute__((vector_size(2 * sizeof(double))));
inline constexpr int LANES = 2;

inline Lanes load_lanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace rt
