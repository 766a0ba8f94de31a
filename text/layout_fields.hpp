#pragma once
// Where the digits go: one output field of a layout, rendered from its
// descriptor and its value. Each function appends exactly the characters of
// the field (w of them for every descriptor but a plain A).
#include <string>
#include <string_view>

namespace rt::text::layout {

// Iw
void put_integer(std::string& out, long long value, int w);
// Fw.d with scale factor k
void put_fixed(std::string& out, double value, int w, int d, int k);
// Ew.d with scale factor k
void put_exponent(std::string& out, double value, int w, int d, int k);
// Gw.d with scale factor k
void put_general(std::string& out, double value, int w, int d, int k);
// A (w = 0) and Aw
void put_characters(std::string& out, std::string_view value, int w);

}  // namespace rt::text::layout
