#include "text/layout_fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "base/check.hpp"
#include "text/layout_digits.hpp"

namespace rt::text::layout {
namespace {

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// The characters right-justified in w columns, or w asterisks.
void put_justified(std::string& out, std::string_view text, int w) {
    if (static_cast<int>(text.size()) > w) {
        put_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    out.append(text);
}

// NaN as "NaN"; infinities as "Infinity" or, in narrower fields, "Inf".
// Returns false for a finite value.
bool put_special(std::string& out, double value, int w) {
    if (std::isnan(value)) {
        put_justified(out, "NaN", w);
        return true;
    }
    if (std::isinf(value)) {
        const bool negative = value < 0;
        const int full = negative ? 9 : 8;
        if (w >= full)
            put_justified(out, negative ? "-Infinity" : "Infinity", w);
        else
            put_justified(out, negative ? "-Inf" : "Inf", w);
        return true;
    }
    return false;
}

// Sign, optional 0, mantissa and exponent, right-justified in w columns.
// The optional digit 0 before the point goes in only when the field has room.
void put_number(std::string& out, bool negative, std::string_view mantissa, bool zero_optional,
                std::string_view exponent, int w) {
    const int bare = static_cast<int>(negative + mantissa.size() + exponent.size());
    if (bare > w) {
        put_stars(out, w);
        return;
    }
    const bool with_zero = zero_optional && bare + 1 <= w;
    out.append(static_cast<std::size_t>(w - bare - with_zero), ' ');
    if (negative) out += '-';
    if (with_zero) out += '0';
    out.append(mantissa);
    out.append(exponent);
}

// Exponent part: E+02, E-05; from 100 to 999 the sign and three digits
// with no letter (+102); beyond, nothing fits.
bool exponent_text(int e, std::string& text) {
    int magnitude = std::abs(e);
    if (magnitude > 999) return false;
    text.clear();
    if (magnitude <= 99) text += 'E';
    text += e < 0 ? '-' : '+';
    if (magnitude > 99) text += static_cast<char>('0' + magnitude / 100);
    text += static_cast<char>('0' + magnitude / 10 % 10);
    text += static_cast<char>('0' + magnitude % 10);
    return true;
}

// Digits first ... last - 1 of the expansion, zeros beyond the stored ones.
void append_digits(std::string& out, const Decimal& r, int first, int last) {
    const int stored = static_cast<int>(r.digits.size());
    for (int i = first; i < std::min(last, 0); ++i) out += '0';
    first = std::max(first, 0);
    if (first < std::min(last, stored))
        out.append(r.digits, static_cast<std::size_t>(first), static_cast<std::size_t>(std::min(last, stored) - first));
    if (last > std::max(first, stored)) out.append(static_cast<std::size_t>(last - std::max(first, stored)), '0');
}

}  // namespace

// I5: 42 -> "   42"; -100 in I3 -> "***".
void put_integer(std::string& out, long long value, int w) {
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof(text), value);
    (void)ec;
    put_justified(out, std::string_view(text, static_cast<std::size_t>(end - text)), w);
}

// F5.3: -0.25 -> "-.250" (no room for the 0); 0.99996 -> "1.000";
// 1P, F8.3: 1.5 -> "  15.000". A negative value keeps its sign when it
// rounds to zero (F8.2: -0.001 -> "   -0.00"); negative zero itself has none.
void put_fixed(std::string& out, double value, int w, int d, int k) {
    if (put_special(out, value, w)) return;
    Decimal r = round_fixed(std::fabs(value), d + k);
    if (!r.is_zero()) r.exponent += k;  // the digits of value × 10^k
    const bool negative = value < 0.0;
    std::string mantissa;
    mantissa.reserve(static_cast<std::size_t>(std::max(r.exponent, 0) + d + 1));
    append_digits(mantissa, r, 0, r.exponent);
    const bool no_integer_digits = r.exponent <= 0;
    mantissa += '.';
    append_digits(mantissa, r, r.exponent, r.exponent + d);
    if (no_integer_digits && d == 0) {
        // "0." is the least an F field can show.
        put_number(out, negative, "0" + mantissa, false, "", w);
        return;
    }
    put_number(out, negative, mantissa, no_integer_digits, "", w);
}

// E13.6: 12.5 -> " 0.125000E+02"; 1P, E11.3: 12.5 -> "  1.250E+01",
// 9.9996 -> "  1.000E+01"; E10.3: 1.25E102 -> " 0.125+103".
void put_exponent(std::string& out, double value, int w, int d, int k) {
    if (put_special(out, value, w)) return;
    // The scale factor k of kP must leave a digit in the field: -d < k < d + 2.
    RT_CHECK_GT(k, -d, "scale factor of E" + std::to_string(w) + "." + std::to_string(d));
    RT_CHECK_LT(k, d + 2, "scale factor of E" + std::to_string(w) + "." + std::to_string(d));
    const int significant = k <= 0 ? d + k : d + 1;
    const Decimal r = round_significant(std::fabs(value), significant);
    const bool negative = value < 0.0;
    const int e = r.is_zero() ? 0 : r.exponent - k;
    std::string exponent;
    if (!exponent_text(e, exponent)) {
        put_stars(out, w);
        return;
    }
    std::string mantissa;
    mantissa.reserve(static_cast<std::size_t>(d + 2));
    if (k <= 0) {
        // 0.(-k zeros)(d + k digits)
        mantissa += '.';
        mantissa.append(static_cast<std::size_t>(-k), '0');
        append_digits(mantissa, r, 0, significant);
        put_number(out, negative, mantissa, true, exponent, w);
    } else {
        // k digits, the point, d - k + 1 digits
        append_digits(mantissa, r, 0, k);
        mantissa += '.';
        append_digits(mantissa, r, k, significant);
        put_number(out, negative, mantissa, false, exponent, w);
    }
}

// G11.3: 0 -> "   0.00    "; 0.5 -> "  0.500    "; 99.9 -> "   99.9    ";
// 0.99996 rounds to 1.00 -> "   1.00    "; 1P: 2.5E5 -> "  2.500E+05".
// The fixed form ignores the scale factor; the exponent form uses it.
void put_general(std::string& out, double value, int w, int d, int k) {
    if (put_special(out, value, w)) return;
    const double magnitude = std::fabs(value);
    int fixed_decimals = -1;
    if (magnitude == 0.0) {
        fixed_decimals = d - 1;
    } else {
        // s with 10^(s-1) <= N < 10^s after rounding N to d significant digits
        const int s = round_significant(magnitude, d).exponent;
        if (s >= 0 && s <= d) fixed_decimals = d - s;
    }
    if (fixed_decimals < 0) {
        put_exponent(out, value, w, d, k);
        return;
    }
    if (w - 4 < 1) {
        put_stars(out, w);
        return;
    }
    put_fixed(out, value, w - 4, fixed_decimals, 0);  // asterisks when it does not fit
    out.append(4, ' ');
}

// A: "abc  " -> "abc  "; A5: "ab" -> "   ab"; A2: "abcdef" -> "ab".
void put_characters(std::string& out, std::string_view value, int w) {
    if (w == 0) {
        out.append(value);
    } else if (static_cast<int>(value.size()) < w) {
        out.append(static_cast<std::size_t>(w) - value.size(), ' ');
        out.append(value);
    } else {
        out.append(value.substr(0, static_cast<std::size_t>(w)));
    }
}

}  // namespace rt::text::layout
