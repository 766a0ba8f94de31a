#pragma once
// The byte encoding of the binary files of both programs (the layer database
// and a split run's case parts): doubles as their 64 IEEE 754 bits and
// integers as 4-byte two's complement, least significant byte first, so
// that a file written on one machine reads the same on any other.
#include <bit>
#include <cstdint>

namespace rt::le {

inline void put_u(unsigned char* p, std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline std::uint64_t get_u(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return v;
}
inline void put_double(unsigned char* p, double v) { put_u(p, std::bit_cast<std::uint64_t>(v), 8); }
inline void put_int(unsigned char* p, int v) { put_u(p, static_cast<std::uint32_t>(v), 4); }
inline double get_double(const unsigned char* p) { return std::bit_cast<double>(get_u(p, 8)); }
inline int get_int(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(get_u(p, 4)));
}

}  // namespace rt::le
