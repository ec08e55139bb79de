/*
 * Formats a double through a numeric mask of up to three sections, split on ';' outside quotes,
 * for positive, negative and zero values. sections splits the mask, and analyse reads one section
 * into a Layout of placeholder counts and flags. makeParts rounds the magnitude through
 * DecimalDigits into integer, fraction and exponent strings. render then walks the section a
 * second time, placing those strings at its placeholders with the settings' separators.
 * formatFloat chooses the section and falls back to floatToStr for an empty first section, a
 * non-finite value or a fixed-point magnitude of 1e18 or more.
 */
#include "platform/regional/format_float.h"

#include "platform/regional/decimal_digits.h"
#include "platform/regional/number_text.h"

#include <cmath>
#include <vector>

namespace varen::platform {
namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Index just past the quoted text that starts at i (an unclosed quote runs to the end).
qsizetype skipQuoted(QStringView s, qsizetype i)
{
    const qsizetype close = s.indexOf(s[i], i + 1);
    return close < 0 ? s.size() : close + 1;
}

// An E or e counts as an exponent only when + or - follows it; otherwise it is literal text.
bool isExponentAt(QStringView s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size()
           && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// Splitting stops after the second ';', and any later unquoted ';' cuts the third section short:
// "0;(0);-;x" gives "0", "(0)" and "-". At least one section is always returned.
std::vector<QStringView> sections(QStringView format)
{
    std::vector<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (isQuote(format[i])) {
            i = skipQuoted(format, i);
        } else if (format[i] == QLatin1Char(';')) {
            out.push_back(format.sliced(start, i - start));
            start = ++i;
            if (out.size() == 2)
                break;
        } else {
            ++i;
        }
    }
    out.push_back(format.sliced(start));
    if (out.size() == 3) {
        // A third ';' ends the zero section.
        const QStringView zero = out[2];
        for (qsizetype i = 0; i < zero.size();) {
            if (isQuote(zero[i])) {
                i = skipQuoted(zero, i);
            } else if (zero[i] == QLatin1Char(';')) {
                out[2] = zero.first(i);
                break;
            } else {
                ++i;
            }
        }
    }
    return out;
}

// What a section asks for.
struct Layout {
    int integerPlaces = 0;  // 0 and # before the point
    int minIntegerDigits = 0;  // placeholders from the first 0 to the point
    int minDecimals = 0;  // up to the last 0 after the point
    int maxDecimals = 0;  // every placeholder after the point
    bool thousands = false;
    bool scientific = false;
    bool exponentPlus = false;
    int exponentDigits = 0;
};

// integerPlaces counts every 0 and # before the point, and minIntegerDigits counts those from the
// first 0 on, so "#,#00" gives 4 and 2. minDecimals reaches the last 0 after the point, so
// "0.0#0#" gives 3 of 4 decimals. A ',' anywhere before the exponent turns on grouping.
Layout analyse(QStringView s)
{
    Layout l;
    bool point = false;
    bool zeroSeen = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (isQuote(c)) {
            i = skipQuoted(s, i);
            continue;
        }
        if (isExponentAt(s, i) && !l.scientific) {
            l.scientific = true;
            l.exponentPlus = s[i + 1] == QLatin1Char('+');
            i += 2;
            // The zeros after E+ or E- set the exponent's width, counted up to four.
            while (i < s.size() && s[i] == QLatin1Char('0')) {
                if (l.exponentDigits < 4)
                    ++l.exponentDigits;
                ++i;
            }
            continue;
        }
        if (l.scientific) {
            // Digit placeholders after the exponent are plain text.
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!point) {
                ++l.integerPlaces;
                zeroSeen = zeroSeen || c == QLatin1Char('0');
                if (zeroSeen)
                    ++l.minIntegerDigits;
            } else {
                ++l.maxDecimals;
                if (c == QLatin1Char('0'))
                    l.minDecimals = l.maxDecimals;
            }
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            l.thousands = true;
        }
        ++i;
    }
    return l;
}

// The digits to lay out: integer part, fraction part, exponent.
struct Parts {
    QString integer;
    QString fraction;
    int exponent = 0;
    bool zero = true;
};

Parts makeParts(double magnitude, const Layout& l)
{
    Parts p;
    detail::DecimalDigits d = detail::decimalDigits(magnitude);
    int integerDigits = 0;
    // Scientific layouts round to significant digits and shift the exponent so that integerDigits
    // digits stand before the point. For 1234.5 with "0.00E+00", 0.12345 x 10^4 is cut to the
    // digits 123, giving 1.23 and exponent 3.
    if (l.scientific) {
        integerDigits = std::max(1, l.integerPlaces);
        detail::roundToSignificant(d, integerDigits + l.maxDecimals);
        p.exponent = d.digits.empty() ? 0 : d.exponent - integerDigits;
    } else {
        // Fixed layouts round at the decimal place. For 0.125 with "0.00", the digits 125 round to
        // 13, so the integer part is empty and padded to "0", giving 0.13.
        detail::roundToDecimals(d, l.maxDecimals);
        integerDigits = std::max(0, d.exponent);
    }
    p.zero = d.digits.empty();
    const int point = l.scientific ? integerDigits : d.exponent;
    // Digit at position k of the number, where 0 is the first after any leading zeros.
    const auto digitAt = [&](int k) {
        // Positions outside the digits read as zeros. This fills 1200 from the digits 12 and gives
        // 0.004 under "0.000" its leading zeros.
        return k >= 0 && k < int(d.digits.size()) ? QLatin1Char(d.digits[std::size_t(k)]) : QLatin1Char('0');
    };
    if (!p.zero)
        for (int k = 0; k < integerDigits; ++k)
            p.integer += digitAt(k);
    for (int k = 0; k < l.maxDecimals; ++k)
        p.fraction += p.zero ? QLatin1Char('0') : digitAt(point + k);
    qsizetype keep = p.fraction.size();
    // Trailing zeros beyond minDecimals are dropped, so 1.5 with "0.0#" keeps "5" and 1.0 with
    // "0.##" keeps nothing.
    while (keep > l.minDecimals && p.fraction[keep - 1] == QLatin1Char('0'))
        --keep;
    p.fraction.truncate(keep);
    if (p.integer.size() < l.minIntegerDigits)
        p.integer.prepend(QString(l.minIntegerDigits - p.integer.size(), QLatin1Char('0')));
    return p;
}

QString render(QStringView s, const Layout& l, const Parts& p, bool minus, const FormatSettings& fs)
{
    QString out;
    out.reserve(s.size() + p.integer.size() + 8);
    if (minus)
        out += QLatin1Char('-');
    const bool group = l.thousands && !l.scientific;
    const qsizetype digits = p.integer.size();
    // Emits integer digit i (0 = leftmost) with its group separator.
    const auto integerDigit = [&](qsizetype i) {
        out += p.integer[i];
        // A separator follows each digit whose count of digits to its right is a positive multiple
        // of three, so 1234567 becomes 1,234,567.
        const qsizetype fromRight = digits - 1 - i;
        if (group && fromRight > 0 && fromRight % 3 == 0)
            out += fs.thousandSeparator;
    };
    int placeholder = 0;  // integer placeholders met so far
    int decimal = 0;  // fraction placeholders met so far
    bool point = false;
    bool exponentDone = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (isQuote(c)) {
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? s.size() : close;
            out += s.sliced(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (l.scientific && !exponentDone && isExponentAt(s, i)) {
            exponentDone = true;
            out += c;
            // The mask's E or e is kept, and '+' appears only for E+. The exponent is zero-padded,
            // so 3 with "E+00" gives E+03.
            if (p.exponent < 0)
                out += QLatin1Char('-');
            else if (l.exponentPlus)
                out += QLatin1Char('+');
            const QString e = QString::number(std::abs(p.exponent));
            if (e.size() < l.exponentDigits)
                out += QString(l.exponentDigits - e.size(), QLatin1Char('0'));
            out += e;
            i += 2;
            while (i < s.size() && s[i] == QLatin1Char('0'))
                ++i;
            continue;
        }
        const bool digitPlaceholder = !exponentDone && (c == QLatin1Char('0') || c == QLatin1Char('#'));
        if (digitPlaceholder && !point) {
            // Right-aligned: the first placeholder also takes the digits that have none.
            const qsizetype position = digits - (l.integerPlaces - placeholder);
            // Placeholder p takes digit digits - (integerPlaces - p). For 12345 under "#,##0", the
            // first placeholder takes digits 0 and 1. For 5, the first three placeholders have
            // negative positions and write nothing.
            if (placeholder == 0)
                for (qsizetype k = 0; k < position; ++k)
                    integerDigit(k);
            if (position >= 0)
                integerDigit(position);
            ++placeholder;
        } else if (digitPlaceholder) {
            if (decimal < p.fraction.size())
                out += p.fraction[decimal];
            ++decimal;
        } else if (c == QLatin1Char('.') && !exponentDone) {
            if (!point) {
                point = true;
                // With no integer placeholders, the integer digits are written at the point, so
                // ".00" shows 12.5 as 12.50.
                if (l.integerPlaces == 0)
                    for (qsizetype k = 0; k < digits; ++k)
                        integerDigit(k);
                if (!p.fraction.isEmpty())
                    out += fs.decimalSeparator;
            }
        } else if (c != QLatin1Char(',') || exponentDone) {
            out += c;
        }
        ++i;
    }
    return out;
}

}  // namespace

QString formatFloat(const QString& format, double value, const FormatSettings& fs)
{
    const std::vector<QStringView> parts = sections(format);
    if (parts[0].isEmpty() || !std::isfinite(value))
        return floatToStr(value, fs);
    const auto present = [&](std::size_t i) { return parts.size() > i && !parts[i].isEmpty(); };

    std::size_t index = 0;
    if (value < 0 && present(1))
        index = 1;
    else if (value == 0 && present(2))
        index = 2;
    Layout layout = analyse(parts[index]);
    if (!layout.scientific && std::fabs(value) >= 1e18)
        return floatToStr(value, fs);
    Parts digits = makeParts(std::fabs(value), layout);
    // A value that rounds to nothing is shown by the zero section if there is one, otherwise by
    // the first section with 0. For example, -0.001 under "0.00;(0.00)" gives 0.00.
    if (digits.zero && index != 2) {
        index = present(2) ? 2 : 0;
        layout = analyse(parts[index]);
        digits = makeParts(0.0, layout);
    }
    // No minus is added in the negative or zero section, nor for a value that rounded to zero.
    const bool minus = value < 0 && index == 0 && !digits.zero;
    return render(parts[index], layout, digits, minus, fs);
}

}  // namespace varen::platform
