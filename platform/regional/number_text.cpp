/*
 * Converts between numbers and text. Integers go through parseInteger, which strips leading blanks
 * and the sign, then reads decimal or hexadecimal digits with parseMagnitude under a limit set by
 * the width, so no value can overflow. Floats are checked against the settings' decimal separator
 * and copied as plain ASCII for std::from_chars, while a rough decimal exponent is kept to tell
 * overflow from underflow. floatToStr rounds to 15 significant digits and picks a fixed or
 * exponent layout. Each str* function throws EConvertError exactly when its try* twin returns
 * false.
 */
#include "platform/regional/number_text.h"

#include "platform/errors.h"
#include "platform/regional/decimal_digits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

namespace varen::platform {
namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Hexadecimal or decimal magnitude, with no overflow past limit.
bool parseMagnitude(QStringView digits, int base, quint64 limit, quint64& out)
{
    if (digits.isEmpty())
        return false;
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        // The test keeps value * base + digit within limit. With limit 2147483647, value 214748364
        // takes digit 7 ((2147483647 - 7) / 10 = 214748364) but refuses 8 (214748363).
        if (digit < 0 || digit >= base || value > (limit - quint64(digit)) / quint64(base))
            return false;
        value = value * quint64(base) + quint64(digit);
    }
    out = value;
    return true;
}

// Integers as the platform reads them; hexadecimal accepts the full unsigned range
// of the width and wraps, so $FFFFFFFF is -1 for a 32-bit integer.
bool parseInteger(const QString& text, int bits, qint64& result)
{
    QStringView s(text);
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.sliced(1);
    }
    const quint64 unsignedMax = bits == 64 ? std::numeric_limits<quint64>::max() : 0xFFFFFFFFull;
    const quint64 positiveMax = unsignedMax >> 1;
    quint64 magnitude = 0;
    // Hexadecimal may use the whole unsigned range. A minus sign negates modulo 2^64, and the cast
    // to qint32 keeps the low 32 bits, so "-$1" and "$FFFFFFFF" both give -1.
    if (s.startsWith(QLatin1Char('$')) || s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        if (!parseMagnitude(s.sliced(s.front() == QLatin1Char('$') ? 1 : 2), 16, unsignedMax, magnitude))
            return false;
        if (negative)
            magnitude = 0ull - magnitude;
        result = bits == 32 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
        return true;
    }
    // A negative decimal may reach one past the positive maximum, so "-2147483648" fits 32 bits.
    // Trailing blanks or any other character fail in parseMagnitude.
    if (!parseMagnitude(s, 10, positiveMax + (negative ? 1 : 0), magnitude))
        return false;
    result = negative ? qint64(0ull - magnitude) : qint64(magnitude);
    return true;
}

}  // namespace

bool tryStrToFloat(const QString& text, double& result, const FormatSettings& fs)
{
    // Unlike integers, floats accept whitespace of any kind on both ends.
    QStringView s = QStringView(text).trimmed();
    std::string ascii;
    ascii.reserve(std::size_t(s.size()));
    qsizetype i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        // from_chars takes no plus sign.
        if (s[i] == QLatin1Char('-'))
            ascii.push_back('-');
        ++i;
    }
    int digits = 0;
    // Counts integer digits from the first non-zero one and, after the separator, subtracts one
    // for each zero before it: "123.4" gives 3, "0.001" gives -2. The exponent is added later.
    int magnitude = 0;  // power of ten of the first significant digit, roughly
    bool significant = false;
    bool fraction = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            ++digits;
            if (s[i] != QLatin1Char('0'))
                significant = true;
            if (!fraction && significant)
                ++magnitude;
            else if (fraction && !significant)
                --magnitude;
            ascii.push_back(char(s[i].unicode()));
        } else if (s[i] == fs.decimalSeparator && !fraction) {
            fraction = true;
            // from_chars wants '.', whatever separator the settings use. A second separator ends
            // the digits, and the leftover text then fails the whole parse.
            ascii.push_back('.');
        } else {
            break;
        }
    }
    // A text with no digit, such as "." or "-", fails here.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            ascii.push_back(char(s[i++].unicode()));
        const qsizetype start = i;
        for (; i < s.size() && isDigit(s[i]); ++i)
            ascii.push_back(char(s[i].unicode()));
        if (i == start)
            return false;
        const long exponent = std::strtol(ascii.c_str() + ascii.rfind('e') + 1, nullptr, 10);
        // The clamp keeps a huge written exponent from overflowing int; below, only whether
        // magnitude is positive matters.
        magnitude += int(std::clamp(exponent, -100000L, 100000L));
    }
    if (i != s.size())
        return false;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // When the result is out of range, from_chars leaves value untouched, so it is set here.
    // "1e400" has magnitude 401 and fails. "1e-400" has -399 and gives zero with the text's sign.
    if (error == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is an error.
        if (magnitude > 0)
            return false;
        value = !ascii.empty() && ascii.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return false;
    }
    result = value;
    return true;
}

double strToFloat(const QString& text, const FormatSettings& fs)
{
    double result = 0;
    if (!tryStrToFloat(text, result, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return result;
}

QString floatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    constexpr int kPrecision = 15;
    detail::DecimalDigits d = detail::decimalDigits(value);
    detail::roundToSignificant(d, kPrecision);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    // The digits stand for 0.ddd × 10^exponent. Sixteen or more integer digits, or more than three
    // zeros after the separator, take exponent form. With French settings, digits "15" give
    // "1,5E-7" for exponent -6 and "0,00015" for exponent -3. Digits "12" with exponent 4 give
    // "1200".
    if (d.exponent > kPrecision || d.exponent < -3) {
        out += digits[0];
        if (digits.size() > 1)
            out += fs.decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        out += QLatin1Char('0') + QString(fs.decimalSeparator) + QString(-d.exponent, QLatin1Char('0')) + digits;
    } else {
        out += digits.left(d.exponent);
        if (digits.size() < d.exponent)
            out += QString(d.exponent - digits.size(), QLatin1Char('0'));
        else if (digits.size() > d.exponent)
            out += fs.decimalSeparator + digits.mid(d.exponent);
    }
    return out;
}

bool tryStrToInt(const QString& text, int& result)
{
    qint64 value = 0;
    if (!parseInteger(text, 32, value))
        return false;
    // parseInteger has already sign-extended the 32-bit result, so narrowing keeps its value.
    result = int(value);
    return true;
}

int strToInt(const QString& text)
{
    int result = 0;
    if (!tryStrToInt(text, result))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return result;
}

bool tryStrToInt64(const QString& text, qint64& result)
{
    return parseInteger(text, 64, result);
}

qint64 strToInt64(const QString& text)
{
    qint64 result = 0;
    if (!tryStrToInt64(text, result))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return result;
}

QString intToStr(qint64 value)
{
    return QString::number(value);
}

}  // namespace varen::platform
