#pragma once
// Target lists for the harnesses of the text readers, written as a string
// of kinds: 'd' a real, 'i' an integer, 'a' a text of TEXT_LENGTH
// characters. Every target starts from a finite value of its kind.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"

namespace rt::fuzz {

inline constexpr std::size_t TEXT_LENGTH = 8;

struct Targets {
    std::vector<double> reals;
    std::vector<int> integers;
    std::vector<std::string> texts;
    std::vector<text::Target> list;
};

inline Targets targets_for(std::string_view kinds) {
    Targets t;
    // Room for every target first: the list points into these vectors.
    t.reals.reserve(kinds.size());
    t.integers.reserve(kinds.size());
    t.texts.reserve(kinds.size());
    for (char k : kinds) {
        if (k == 'd') t.list.emplace_back(&t.reals.emplace_back(0.5));
        if (k == 'i') t.list.emplace_back(&t.integers.emplace_back(7));
        if (k == 'a') t.list.emplace_back(text::TextTarget{&t.texts.emplace_back(TEXT_LENGTH, 'x'), TEXT_LENGTH});
    }
    return t;
}

// A read fills a text to its length and never gives a real that is not finite.
inline void check_values(const Targets& t, const char* reader) {
    for (double x : t.reals)
        if (!std::isfinite(x)) finding(std::string(reader) + " gave a real that is not finite");
    for (const std::string& s : t.texts)
        if (s.size() != TEXT_LENGTH) finding(std::string(reader) + " gave a text of another length");
}

}  // namespace rt::fuzz
