#pragma once
// Doubles side by side in the lanes of a vector, for kernels that apply one
// operation to neighbouring elements (a compiler vector type: element-wise
// operations only, so each lane is rounded exactly as the scalar operation it
// stands for). Two lanes (Lanes) everywhere; four (WideLanes) in the kernel
// versions built for processors with 256-bit vectors (AVX2), which run only
// where the processor has them and give the same bytes.
#include <cstring>

namespace rt {

typedef double Lanes __attribute__((vector_size(2 * sizeof(double))));
inline constexpr int LANES = 2;
typedef double WideLanes __attribute__((vector_size(4 * sizeof(double))));

inline Lanes load_lanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Which version of a kernel runs: narrow (two lanes) or wide (four).
enum class VectorWidth { narrow, wide };

#if defined(__x86_64__) && defined(__GNUC__)
// Marks the wide version of a kernel: compiled for AVX2 (without fused
// multiply-add, so that every product and sum is rounded on its own).
#define RT_WIDE_KERNEL [[gnu::target("avx2")]]
// The widest version this processor runs.
inline VectorWidth vector_width() {
    return __builtin_cpu_supports("avx2") ? VectorWidth::wide : VectorWidth::narrow;
}
#else
#define RT_WIDE_KERNEL
inline VectorWidth vector_width() { return VectorWidth::narrow; }
#endif

}  // namespace rt
