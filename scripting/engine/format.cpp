/*
 * Expands a format string against a list of script values. Text outside specifiers is copied as
 * is, "%%" gives one percent sign, and any other "%" starts a specifier read in the order index,
 * "-", width, "." precision, type letter. A running argument index advances once per "*" and once
 * per converted value, and an index prefix moves it, so later specifiers continue from there. A
 * malformed specifier, a missing argument or an argument of the wrong kind raises EConvertError
 * quoting the specifier, and output beyond kMaxStringLength raises EOutOfMemory.
 */
#include "scripting/engine/format.h"

#include "scripting/engine/convert.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/expr_nodes.h"
#include "platform/regional/regional.h"

namespace varen::script {

namespace {

// Reports the specifier text, e.g. "%5.2d". It never returns, so callers need no fallback value
// after calling it.
[[noreturn]] void invalid(const QString& spec)
{
    throwRuntime("EConvertError", QStringLiteral("Format '%1' invalid or incompatible with argument").arg(spec));
}

// Builds a pattern for platform::formatFloat: grouped with 2 decimals gives "#,##0.00", and
// ungrouped with 0 decimals gives "0".
QString fixed(double v, int decimals, bool grouped)
{
    QString pattern = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return platform::formatFloat(pattern, v);
}

}  // namespace

QString formatText(const QString& format, const std::vector<Value>& args)
{
    QString out;
    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = format[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        const qsizetype start = i++;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Reads a width, precision or index from "*" (the next argument, which must be an integer)
        // or from literal digits, held to at most 100000 in magnitude so a huge spec cannot force
        // huge padding. It returns false when neither is present, with value left at 0.
        auto readNumber = [&](int& value) -> bool {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                if (next >= args.size() || !args[next].deref().isInteger())
                    invalid(format.mid(start, i - start));
                value = int(std::clamp<qint64>(args[next++].deref().integer(), -100000, 100000));
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format[i].isDigit()) {
                value = std::min(value * 10 + format[i].digitValue(), 100000);
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        bool hasNumber = readNumber(number);
        // A number followed by ":" is a 0-based argument index, not a width: "%1:s" converts the
        // second argument, and the following specifiers continue after it.
        if (hasNumber && i < n && format[i] == QLatin1Char(':')) {
            ++i;
            next = size_t(number);
            hasNumber = false;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // A leading number that was not an index becomes the width; otherwise the width is read
        // after any "-".
        int width = 0;
        if (hasNumber)
            width = number;
        else
            readNumber(width);
        // -1 means no precision was given, and each type then applies its own default.
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            readNumber(precision);
        }
        // A "%" spec that runs off the end of the format, e.g. a trailing "%5", reports everything
        // from the "%" on.
        if (i >= n)
            invalid(format.mid(start));
        const QChar type = format[i].toLower();
        const QString spec = format.mid(start, i - start + 1);
        // Every specifier consumes one argument after any taken by "*"; running out is an error.
        if (next >= args.size())
            invalid(spec);
        const Value& arg = args[next++].deref();
        QString text;
        switch (type.unicode()) {
            case 'd':
            case 'u': {
                if (!arg.isInteger())
                    invalid(spec);
                qint64 v = arg.integer();
                const bool negative = v < 0;
                // Negating through unsigned arithmetic keeps the minimum qint64 representable. The
                // sign is put back after zero-padding, so "%.4d" of -42 gives "-0042".
                QString digits = QString::number(negative ? quint64(0) - quint64(v) : quint64(v));
                if (precision > digits.size())
                    digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
                text = negative ? QLatin1Char('-') + digits : digits;
                break;
            }
            case 'x': {
                if (!arg.isInteger())
                    invalid(spec);
                // Negative integers print as their 64-bit two's complement, so -1 becomes sixteen
                // F digits.
                text = QString::number(quint64(arg.integer()), 16).toUpper();
                if (precision > text.size())
                    text = QString(precision - text.size(), QLatin1Char('0')) + text;
                break;
            }
            case 'f':
            case 'n':
            case 'm':
            case 'e':
            case 'g': {
                if (!arg.isNumber())
                    invalid(spec);
                const double v = arg.isInteger() ? double(arg.integer()) : arg.number();
                // For f, n and m the decimals default to 2 and are capped at 18; n and m also use
                // the grouped pattern.
                if (type == QLatin1Char('f'))
                    text = fixed(v, precision < 0 ? 2 : std::min(precision, 18), false);
                else if (type == QLatin1Char('n') || type == QLatin1Char('m'))
                    text = fixed(v, precision < 0 ? 2 : std::min(precision, 18), true);
                else if (type == QLatin1Char('e')) {
                    // Asks for p mantissa digits. Precision 3 builds "0.00E+000", and the default
                    // is 15 digits.
                    const int p = precision < 0 ? 15 : std::clamp(precision, 1, 18);
                    text = platform::formatFloat(
                        QStringLiteral("0.") + QString(p - 1, QLatin1Char('0')) + QStringLiteral("E+000"), v);
                } else {
                    // "%g" ignores precision and width-independent digits come from floatToStr.
                    text = platform::floatToStr(v);
                }
                break;
            }
            case 's': {
                // Precision truncates strings, so "%.3s" of "abcdef" gives "abc".
                if (arg.isObject() || arg.isArray() || arg.isRecord())
                    invalid(spec);
                text = toText(arg);
                if (precision >= 0 && precision < text.size())
                    text.truncate(precision);
                break;
            }
            case 'p': {
                // Prints the object address in upper-case hex, padded to at least 8 digits; a
                // value that is not an object prints "00000000".
                text = QString::number(quintptr(arg.isObject() ? arg.object() : nullptr), 16)
                           .toUpper()
                           .rightJustified(8, QLatin1Char('0'));
                break;
            }
            default:
                invalid(spec);
        }
        // Width pads with spaces, on the right for "-" and on the left otherwise; text already
        // wider than the width is never cut.
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        if (out.size() + text.size() > kMaxStringLength)
            throwRuntime("EOutOfMemory", QStringLiteral("String too long"));
        out += text;
    }
    return out;
}

}  // namespace varen::script
