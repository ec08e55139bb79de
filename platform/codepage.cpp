/*
 * Converts between UTF-16 and Windows-1252 one character per byte. Code points below 0x80 and from
 * 0xA0 to 0xFF are their own byte, and the 32-entry table covers bytes 0x80 to 0x9F in both
 * directions: fromAnsi indexes it and ansiOf searches it.
 */
#include "platform/codepage.h"

#include <array>

namespace varen::platform {
namespace {

// Bytes 0x80..0x9F; every other byte is the Latin-1 character of the same value.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A code point outside the direct ranges is searched for in the table, and its index plus 0x80 is
// the byte; anything not found becomes '?'.
char ansiOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

// The output grows by text.size() first, since each UTF-16 unit gives at most one byte. A
// surrogate pair gives one '?' for two units, so the final resize trims the unused end: a letter
// plus an emoji (3 units) gives 2 bytes.
void appendAnsi(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    const char16_t* src = text.utf16();
    const char16_t* end = src + text.size();
    while (src != end) {
        const char16_t c = *src++;
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && src != end && QChar::isLowSurrogate(*src)) {
            ++src;
            *dst++ = '?';
        } else {
            *dst++ = ansiOf(c);
        }
    }
    out.resize(dst - out.data());
}

QByteArray toAnsi(QStringView text)
{
    QByteArray out;
    appendAnsi(out, text);
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    // One character per byte, so the string is allocated at its final length before the loop.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *dst++ = (u >= 0x80 && u < 0xA0) ? kHighControls[u - 0x80] : char16_t(u);
    }
    return out;
}

}  // namespace varen::platform
