#include "platform/regional/decimal_digits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    d.digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9')
            d.digits[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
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
    // "%.17e" is not locale-dependent for the digits; the point may be, so it is
    // skipped by position rather than by character.
    char text[40];
    std::snprintf(text, sizeof text, "%.17e", std::fabs(value));
    const char* p = text;
    d.digits.push_back(*p++);
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
        ++p;
    }
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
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
