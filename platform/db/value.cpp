/*
 * Converts a Value of one of six kinds to text, integer, float, date-time or boolean, leaving the
 * parsing of text to the value_text helpers; Null gives an empty string, 0 or false. Integer
 * conversion rounds a float to the nearest integer, truncates a date-time's day count and refuses
 * results outside 64 bits. setLatin1 stores Latin-1 bytes, reusing the held string's buffer where
 * it can.
 */
#include "platform/db/value.h"

#include "platform/db/value_text.h"
#include "platform/errors.h"

#include <cmath>

namespace varen::db {

namespace {
// A float or date-time read as an integer: beyond the 64-bit range (or NaN) there is no
// such integer, and the platform refuses it rather than making one up.
std::int64_t integerOfNumber(double v, double rounded)
{
    // Written as a negation so that NaN, for which every comparison is false, also fails. The
    // upper bound 2^63 is excluded because it does not fit: 1e19 fails, while -9.2e18 passes.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(textOfFloat(v)));
    return std::int64_t(rounded);
}
}  // namespace

QString Value::toString() const
{
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return QString::number(*integer());
        case Kind::Float:
            return textOfFloat(*floating());
        case Kind::Text:
            return *text();
        case Kind::DateTime:
            return textOfDateTime(dateTime()->days);
        case Kind::Bytes:
            // Bytes are read as Latin-1, one character per byte.
            return QString::fromLatin1(*bytes());
    }
    return {};
}

std::int64_t Value::toInteger() const
{
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return *integer();
        case Kind::Float:
            // std::round goes away from zero, so 2.5 gives 3 and -2.5 gives -3. A date-time
            // truncates instead, so 45000.75 days gives 45000.
            return integerOfNumber(*floating(), std::round(*floating()));
        case Kind::Text:
            return integerOfText(*text());
        case Kind::DateTime:
            return integerOfNumber(dateTime()->days, std::trunc(dateTime()->days));
        case Kind::Bytes:
            return integerOfText(QString::fromLatin1(*bytes()));
    }
    return 0;
}

double Value::toFloat() const
{
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return double(*integer());
        case Kind::Float:
            return *floating();
        case Kind::Text:
            return floatOfText(*text());
        case Kind::DateTime:
            return dateTime()->days;
        case Kind::Bytes:
            return floatOfText(QString::fromLatin1(*bytes()));
    }
    return 0;
}

double Value::toDateTime() const
{
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return double(*integer());
        case Kind::Float:
            return *floating();
        case Kind::Text:
            return dateTimeOfText(*text());
        case Kind::DateTime:
            return dateTime()->days;
        case Kind::Bytes:
            return dateTimeOfText(QString::fromLatin1(*bytes()));
    }
    return 0;
}

void Value::setLatin1(const char* bytes, qsizetype length)
{
    // The buffer is reused only when the string is held alone and already large enough, so that
    // writing in place neither touches data shared with another QString nor reallocates. Each byte
    // widens to one UTF-16 unit, which is exactly Latin-1.
    if (QString* t = std::get_if<QString>(&data_); t && t->isDetached() && t->capacity() >= length) {
        t->resize(length);
        char16_t* d = reinterpret_cast<char16_t*>(t->data());
        for (qsizetype i = 0; i < length; ++i)
            d[i] = static_cast<unsigned char>(bytes[i]);
        return;
    }
    data_ = QString::fromLatin1(bytes, length);
}

bool Value::toBoolean() const
{
    switch (kind()) {
        case Kind::Null:
            return false;
        case Kind::Text: {
            const QString t = text()->trimmed().toUpper();
            // The match is made after trimming and upper-casing, so " true " and "vrai" are true,
            // empty text is false, and any other text raises.
            if (t == QLatin1String("TRUE") || t == QLatin1String("O") || t == QLatin1String("T")
                || t == QLatin1String("1") || t == QLatin1String("VRAI"))
                return true;
            if (t.isEmpty() || t == QLatin1String("FALSE") || t == QLatin1String("N") || t == QLatin1String("F")
                || t == QLatin1String("0") || t == QLatin1String("FAUX"))
                return false;
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(*text()));
        }
        default:
            // Other kinds go through toFloat, so any non-zero number or day count is true, and
            // bytes are first parsed as number text.
            return toFloat() != 0;
    }
}

}  // namespace varen::db
