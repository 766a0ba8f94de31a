#pragma once
// The characters of an input value turned into the value: the number forms
// of fixed-column fields and of free-form reads, and text fitted to a
// character variable.
#include <string_view>

#include "text/text_layout.hpp"

namespace rt::text::layout {

enum class NumberStatus { ok, invalid, out_of_range };

struct ParsedInteger {
    NumberStatus status = NumberStatus::invalid;
    int value = 0;
};

struct ParsedReal {
    NumberStatus status = NumberStatus::invalid;
    double value = 0.0;
};

// integer := [sign] digit {digit}
ParsedInteger parse_integer(std::string_view text);

// real := [sign] mantissa [exponent]
// mantissa := digits ['.' [digits]] | '.' digits
// exponent := ('E' | 'D' | 'Q') [sign] digits | sign digits     (letters in either case)
// A mantissa without a point has its last `implied_decimals` digits as the
// fraction: "1234" with 2 reads 12.34, "1234E1" reads 123.4.
ParsedReal parse_real(std::string_view text, int implied_decimals);

// Fits the text to the variable: padded with blanks to its length or cut to it.
void assign_text(const TextTarget& target, std::string_view text);

}  // namespace rt::text::layout
