#pragma once
// The decimal digits of a double, for the number formatters. The value is read to
// 18 significant digits first and rounded from there half away from zero, so
// 0.125 shows as 0.13 and 0.1 + 0.2 as 0.3, as the host's formatter does.
#include <cstddef>
#include <cstring>

namespace varen::platform::detail {

// The digits as characters: at most 18, and one more when rounding carries, so they live
// in the value itself (formatting a number allocates nothing for them).
class DigitText {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return text_; }
    char operator[](std::size_t i) const { return text_[i]; }
    char& operator[](std::size_t i) { return text_[i]; }
    char back() const { return text_[size_ - 1]; }
    void push_back(char c) { text_[size_++] = c; }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void shrink(std::size_t n) { size_ = n < size_ ? n : size_; }
    void prepend(char c)
    {
        std::memmove(text_ + 1, text_, size_);
        text_[0] = c;
        ++size_;
    }

private:
    char text_[24] = {};
    std::size_t size_ = 0;
};

struct DecimalDigits {
    bool negative = false;
    DigitText digits;  // no leading or trailing zeros; empty for zero
    int exponent = 0;  // value = 0.digits x 10^exponent
};

// value must be finite.
DecimalDigits decimalDigits(double value);
void roundToSignificant(DecimalDigits& d, int significant);
void roundToDecimals(DecimalDigits& d, int decimals);

}  // namespace varen::platform::detail
