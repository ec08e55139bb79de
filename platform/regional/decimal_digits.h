#pragma once
// The decimal digits of a double, for the number formatters. The value is read to
// 18 significant digits first and rounded from there half away from zero, so
// 0.125 shows as 0.13 and 0.1 + 0.2 as 0.3, as the host's formatter does.
#include <string>

namespace varen::platform::detail {

struct DecimalDigits {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; empty for zero
    int exponent = 0;  // value = 0.digits x 10^exponent
};

// value must be finite.
DecimalDigits decimalDigits(double value);
void roundToSignificant(DecimalDigits& d, int significant);
void roundToDecimals(DecimalDigits& d, int decimals);

}  // namespace varen::platform::detail
