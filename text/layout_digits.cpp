#include "text/layout_digits.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "base/check.hpp"

// The shortest decimal form is not what a field needs: a field shows the
// binary value rounded at a fixed place. std::to_chars with a precision
// converts the exact binary value and rounds once (ties to even), so the
// digits never suffer a double rounding.
namespace rt::text::layout {
namespace {

// A character buffer on the stack for the common sizes, on the heap beyond.
class Buffer {
public:
    explicit Buffer(std::size_t size) {
        if (size > sizeof(local_)) heap_.resize(size);
    }
    char* begin() { return heap_.empty() ? local_ : heap_.data(); }
    char* end() { return begin() + (heap_.empty() ? sizeof(local_) : heap_.size()); }

private:
    char local_[400];
    std::string heap_;
};

char* convert(Buffer& buf, double magnitude, std::chars_format format, int precision) {
    auto [end, ec] = std::to_chars(buf.begin(), buf.end(), magnitude, format, precision);
    RT_CHECK(ec == std::errc(), "decimal conversion of a field value");
    return end;
}

// Drops leading zeros, moving the exponent with them.
void normalise(Decimal& d) {
    std::size_t zeros = d.digits.find_first_not_of('0');
    if (zeros == std::string::npos) {
        d = Decimal{};
        return;
    }
    d.digits.erase(0, zeros);
    d.exponent -= static_cast<int>(zeros);
}

// Keeps the first `keep` digits, rounding half to even; `sticky` tells
// whether nonzero digits follow the stored ones.
void round_to(Decimal& d, int keep, bool sticky) {
    const int size = static_cast<int>(d.digits.size());
    if (keep >= size) return;
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    const char first = d.digits[static_cast<std::size_t>(keep)];
    bool rest = sticky || d.digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
    bool odd = keep > 0 && (d.digits[static_cast<std::size_t>(keep) - 1] - '0') % 2 == 1;
    bool up = first > '5' || (first == '5' && (rest || odd));
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    normalise(d);
}

}  // namespace

// 0.0123 with 3 digits: to_chars gives "1.23e-02", i.e. 0.123 × 10^-1.
Decimal round_significant(double magnitude, int count) {
    if (magnitude == 0.0) return {};
    Buffer buf(static_cast<std::size_t>(count) + 16);
    char* end = convert(buf, magnitude, std::chars_format::scientific, count - 1);
    std::string_view text(buf.begin(), static_cast<std::size_t>(end - buf.begin()));
    const std::size_t e = text.find('e');
    Decimal d;
    d.digits.reserve(static_cast<std::size_t>(count));
    d.digits += text[0];
    if (e > 2) d.digits.append(text.substr(2, e - 2));  // the digits after the point
    int exponent = 0;
    for (std::size_t i = e + 2; i < text.size(); ++i) exponent = exponent * 10 + (text[i] - '0');
    d.exponent = (text[e + 1] == '-' ? -exponent : exponent) + 1;
    return d;
}

// 0.0012 with 4 decimals: to_chars gives "0.0012", i.e. 0.12 × 10^-2.
Decimal round_fixed(double magnitude, int decimals) {
    Decimal d;
    if (decimals >= 0) {
        Buffer buf(static_cast<std::size_t>(decimals) + 340);
        char* end = convert(buf, magnitude, std::chars_format::fixed, decimals);
        d.digits.reserve(static_cast<std::size_t>(end - buf.begin()));
        d.exponent = 0;
        bool before_point = true;
        for (char* p = buf.begin(); p != end; ++p) {
            if (*p == '.') {
                before_point = false;
                continue;
            }
            d.digits += *p;
            if (before_point) ++d.exponent;
        }
        normalise(d);
        return d;
    }
    // Rounding to a multiple of 10^-decimals: the integer part of a double
    // is exact, and the fraction only matters as a nonzero remainder.
    const double whole = std::floor(magnitude);
    Buffer buf(340);
    char* end = convert(buf, whole, std::chars_format::fixed, 0);
    d.digits.assign(buf.begin(), end);
    d.exponent = static_cast<int>(d.digits.size());
    normalise(d);
    round_to(d, d.exponent + decimals, magnitude != whole);
    return d;
}

}  // namespace rt::text::layout
