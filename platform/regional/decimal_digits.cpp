#include "platform/regional/decimal_digits.h"

#include <charconv>
#include <cmath>

namespace varen::platform::detail {
namespace {

void stripTrailingZeros(DecimalDigits& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Keeps the first keep digits, rounding half away from zero on the next one.
void keepDigits(DecimalDigits& d, int keep)
{
    if (keep >= int(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.shrink(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9')
            d.digits[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d);
}

}  // namespace

DecimalDigits decimalDigits(double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value) && value != 0.0;
    if (value == 0.0)
        return d;
    // The 18 significant digits of "%.17e", correctly rounded, without the C library's
    // formatter (several times slower, and locale-dependent for the point).
    char text[40];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17);
    const char* p = text;
    d.digits.push_back(*p++);
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    int exponent = 0;
    if (p < r.ptr) {
        const bool minus = p + 1 < r.ptr && p[1] == '-';
        for (p += 2; p < r.ptr; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (minus)
            exponent = -exponent;
    }
    d.exponent = exponent + 1;
    stripTrailingZeros(d);
    return d;
}

void roundToSignificant(DecimalDigits& d, int significant)
{
    keepDigits(d, significant);
}

void roundToDecimals(DecimalDigits& d, int decimals)
{
    // keep may be 0 (0.6 to no decimals becomes 1) or negative (0.004 to two: zero).
    keepDigits(d, d.exponent + decimals);
    if (d.digits.empty())
        d.exponent = 0;
}

}  // namespace varen::platform::detail
