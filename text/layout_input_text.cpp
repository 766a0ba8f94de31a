/*
 * Converts the characters of an input value to an int or a double, and fits text to a character
 * variable. Both parsers move one index from left to right and must use up the whole text, so a
 * blank or stray character makes it invalid and callers strip blanks first. Bad numbers come back
 * as a status, which leaves the wording of the error to the caller.
 */
#include "text/layout_input_text.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"

namespace rt::text::layout {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// Digits from position i on; saturates far beyond any exponent a double can use.
bool read_digits(std::string_view text, std::size_t& i, long& value) {
    const std::size_t start = i;
    value = 0;
    while (i < text.size() && is_digit(text[i])) {
        // Stops growing at nine digits, at most 999999999, so even a 32-bit long cannot overflow;
        // the remaining digits are still consumed.
        if (value < 100000000) value = value * 10 + (text[i] - '0');
        ++i;
    }
    return i > start;
}

}  // namespace

ParsedInteger parse_integer(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
    const std::size_t start = i;
    long long value = 0;
    bool too_large = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // The clamp keeps value * 10 from overflowing while later digits are still scanned, so
        // "99999999999x" is invalid rather than out of range.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            too_large = true;
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (i == start || i != text.size()) return {};
    if (negative) value = -value;
    // too_large is needed beside the range test: "-9999999999" is clamped to 2147483648, whose
    // negation would pass as INT_MIN.
    if (too_large || value > INT_MAX || value < INT_MIN) return {NumberStatus::out_of_range, 0};
    return {NumberStatus::ok, static_cast<int>(value)};
}

ParsedReal parse_real(std::string_view text, int implied_decimals) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
    std::string digits;  // integer and fraction digits, point removed
    digits.reserve(text.size() + 12);
    long fraction_digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            digits += c;
            if (point) ++fraction_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) return {};
    long exponent = 0;
    if (i < text.size()) {
        const char c = text[i];
        // A sign alone also opens an exponent, so "1.5+3" gives 1500; a second point ends up here
        // and is invalid.
        if (is_exponent_letter(c)) ++i;
        else if (!is_sign(c)) return {};
        bool exponent_negative = false;
        if (i < text.size() && is_sign(text[i])) exponent_negative = text[i++] == '-';
        if (!read_digits(text, i, exponent)) return {};
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return {};
    if (!point) fraction_digits = implied_decimals;
    const long scale = exponent - fraction_digits;  // value = digits × 10^scale

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {NumberStatus::ok, negative ? -0.0 : 0.0};
    // With the leading zeros gone, the digit count gives the size: "0012.5" becomes "125" with
    // scale -1, so magnitude is 2 and 10 <= 12.5 < 100.
    digits.erase(0, first);
    // The value lies between 10^(magnitude - 1) and 10^magnitude.
    const long magnitude = static_cast<long>(digits.size()) + scale;
    if (magnitude > 400) return {NumberStatus::out_of_range, 0.0};
    if (magnitude < -400) return {NumberStatus::ok, negative ? -0.0 : 0.0};
    digits += 'e';
    digits += std::to_string(scale);
    double value = 0.0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    // from_chars gives this same code for overflow and underflow and leaves value unchanged, so
    // magnitude decides: above 0 is an overflow, otherwise the result is zero.
    if (ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return {NumberStatus::out_of_range, 0.0};
        value = 0.0;
    } else if (ec != std::errc() || std::isinf(value)) {
        return {NumberStatus::out_of_range, 0.0};
    }
    return {NumberStatus::ok, negative ? -value : value};
}

void assign_text(const TextTarget& target, std::string_view text) {
    RT_CHECK(target.text != nullptr, "character target without a variable");
    std::string& variable = *target.text;
    variable.assign(text.substr(0, std::min(text.size(), target.length)));
    variable.resize(target.length, ' ');
}

}  // namespace rt::text::layout
