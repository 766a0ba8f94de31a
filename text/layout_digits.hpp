#pragma once
// Which digits a field shows: the decimal digits of a value correctly
// rounded to a number of significant digits or of decimal places. Where the
// digits go (width, sign, point, exponent) is the business of layout_fields.
#include <string>

namespace rt::text::layout {

// A rounded non-negative value 0.digits × 10^exponent; the first digit is
// not 0, and zero has no digits.
struct Decimal {
    std::string digits;
    int exponent = 0;

    bool is_zero() const { return digits.empty(); }
    // Digit i (0-based) of the expansion, '0' beyond the stored ones.
    char digit(int i) const {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    }
};

// `magnitude` (finite, >= 0) rounded to `count` >= 1 significant digits.
Decimal round_significant(double magnitude, int count);

// `magnitude` (finite, >= 0) rounded to `decimals` places after the point;
// a negative count rounds to tens, hundreds, ...
Decimal round_fixed(double magnitude, int decimals);

}  // namespace rt::text::layout
