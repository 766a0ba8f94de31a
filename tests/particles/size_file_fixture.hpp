#pragma once
// Size-distribution files in the microphysics model's layout, written by the
// tests: a heading with the counts, the bin ruler, then blocks of 12 bins.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace rt::testing {

inline const std::string RULER = "         1        2        3        4        5 6        7        8              ";

// A file in the microphysics model's layout; den(j, L) gives the particles
// of bin j in file layer L.
inline std::string size_file(int nlays, int nbins, const std::function<double(int, int)>& den, const std::string& tail) {
    char buf[256];
    std::string s = "Titan haze, microphysics output\n";
    std::snprintf(buf, sizeof buf, " # OF LAYERS=%3d\n", nlays);
    s += buf;
    std::snprintf(buf, sizeof buf, " # VOL BINS=%3d\n", nbins);
    s += "some other heading\n" + std::string(buf) + RULER + "\n" + " layer   numbers per bin\n";
    // A file without bins still has one block of layer numbers.
    for (int first = 1; first <= std::max(nbins, 1); first += 12) {
        if (first > 1) s += "\n separator\n" + RULER + "\n";
        for (int L = 1; L <= nlays; ++L) {
            std::snprintf(buf, sizeof buf, " %4d", L);
            s += buf;
            for (int j = first; j <= std::min(nbins, first + 11); ++j) {
                std::snprintf(buf, sizeof buf, "%9.2E", den(j, L));
                s += buf;
            }
            s += "\r\n";
        }
    }
    return s + tail;
}

}  // namespace rt::testing
