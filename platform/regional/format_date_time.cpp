/*
 * Expands a date-time mask into text for one DateTime value. The Formatter constructor decodes the
 * value once into date, time and weekday fields. append then walks the mask from left to right,
 * copying quoted and non-letter text, grouping runs of one letter into a token, and adding each
 * token's text to out_. Tokens that stand for the settings' own formats re-enter append one level
 * deeper. marker consumes am/pm masks itself and returns the index where append continues.
 */
#include "platform/regional/format_date_time.h"

namespace varen::platform {
namespace {

QString number(int value, int width)
{
    // Pads with zeros to width but never truncates: number(7, 2) is "07", and number(2024, 2)
    // stays "2024".
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool startsAt(QStringView s, qsizetype i, QLatin1String what)
{
    return s.sliced(i).startsWith(what, Qt::CaseInsensitive);
}

class Formatter {
public:
    Formatter(DateTime value, const FormatSettings& fs) : fs_(fs)
    {
        decodeDate(value, year_, month_, day_);
        decodeTime(value, hour_, minute_, second_, msec_);
        dayOfWeek_ = dayOfWeek(value);
    }

    QString result() const { return out_; }

    void append(QStringView format, int level)
    {
        QChar lastToken;
        for (qsizetype i = 0; i < format.size();) {
            const QChar starter = format[i];
            if (starter == QLatin1Char('"') || starter == QLatin1Char('\'')) {
                // An unclosed quote copies the rest of the mask and ends the loop.
                const qsizetype close = format.indexOf(starter, i + 1);
                const qsizetype stop = close < 0 ? format.size() : close;
                out_ += format.sliced(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            // Only ASCII letters form tokens. Other characters, other letters included, are copied
            // as they stand, except that / and : become the settings' separators.
            if (!isAsciiLetter(starter)) {
                if (starter == QLatin1Char('/'))
                    out_ += fs_.dateSeparator;
                else if (starter == QLatin1Char(':'))
                    out_ += fs_.timeSeparator;
                else
                    out_ += starter;
                ++i;
                continue;
            }
            qsizetype count = 1;
            while (i + count < format.size() && format[i + count] == starter)
                ++count;
            QChar token = starter.toUpper();
            // lastToken survives separators, so the m in "hh:mm" is the minute. It is local to
            // this call, so a nested format starts with no previous token.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
            if (token == QLatin1Char('A')) {
                i = marker(format, i);
                continue;
            }
            letters(format, i, count, token.unicode(), level);
            i += count;
        }
    }

private:
    void letters(QStringView format, qsizetype i, qsizetype count, char16_t token, int level)
    {
        switch (token) {
            case 'Y':
                // y and yy give the last two digits, so 2024 shows as "24"; longer runs give the
                // year padded to four digits.
                out_ += count <= 2 ? number(year_ % 100, 2) : number(year_, 4);
                break;
            case 'M':
                // m is unpadded and mm is padded. mmm gives the short name and four or more m the
                // long one. A failed decode leaves month_ at 0, and then no name is written.
                if (count <= 2)
                    out_ += number(month_, int(count));
                else if (month_ >= 1)
                    out_ += (count == 3 ? fs_.shortMonthNames : fs_.longMonthNames)[std::size_t(month_ - 1)];
                break;
            case 'D':
                // Runs of three and four give the day name, five the short date and six or more
                // the long date.
                if (count <= 2)
                    out_ += number(day_, int(count));
                else if (count <= 4 && dayOfWeek_ >= 1)
                    out_ += (count == 3 ? fs_.shortDayNames : fs_.longDayNames)[std::size_t(dayOfWeek_ - 1)];
                else if (count == 5)
                    nested(fs_.shortDateFormat, level);
                else if (count >= 6)
                    nested(fs_.longDateFormat, level);
                break;
            case 'H': {
                int hour = hour_;
                // On a 12-hour clock, hour 0 shows as 12 and hours 13 to 23 lose 12, so hour 15
                // shows as 3.
                if (twelveHourClock(format, i + count)) {
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                out_ += number(hour, int(std::min<qsizetype>(count, 2)));
                break;
            }
            case 'N':
                out_ += number(minute_, int(std::min<qsizetype>(count, 2)));
                break;
            case 'S':
                out_ += number(second_, int(std::min<qsizetype>(count, 2)));
                break;
            case 'Z':
                out_ += number(msec_, int(std::min<qsizetype>(count, 3)));
                break;
            case 'T':
                nested(count == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat, level);
                break;
            case 'C':
                nested(fs_.shortDateFormat, level);
                // Any non-zero time part, a single millisecond included, adds the long time.
                if (hour_ || minute_ || second_ || msec_) {
                    out_ += QLatin1Char(' ');
                    nested(fs_.longTimeFormat, level);
                }
                break;
            default:
                // A run of any other letter is copied unchanged.
                out_ += format.sliced(i, count);
        }
    }

    // The settings' own formats may use letters too, but not endlessly.
    void nested(const QString& format, int level)
    {
        // The top level 0 may open levels 1 and 2 only. A settings format that names itself, say a
        // short date containing ddddd, therefore writes nothing at that point instead of looping.
        if (level < 2)
            append(format, level + 1);
    }

    // An h is a 12-hour clock when an am/pm marker comes after it before the next h.
    static bool twelveHourClock(QStringView format, qsizetype from)
    {
        QChar quote;
        // Quoted text is skipped, and the first a outside quotes decides. A lone a that comes
        // before a later am/pm therefore means a 24-hour clock.
        for (qsizetype i = from; i < format.size(); ++i) {
            const QChar c = format[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
                return startsAt(format, i, QLatin1String("am/pm")) || startsAt(format, i, QLatin1String("a/p"))
                       || startsAt(format, i, QLatin1String("ampm"));
            } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
                return false;
            }
        }
        return false;
    }

    // am/pm and a/p keep the case the mask gives them; ampm uses the settings.
    qsizetype marker(QStringView format, qsizetype i)
    {
        const bool pm = hour_ >= 12;
        if (startsAt(format, i, QLatin1String("am/pm"))) {
            // The output keeps the mask's case: "AM/PM" in the afternoon copies "PM", and "am/pm"
            // copies "pm".
            out_ += format.sliced(pm ? i + 3 : i, 2);
            return i + 5;
        }
        if (startsAt(format, i, QLatin1String("a/p"))) {
            out_ += format[pm ? i + 2 : i];
            return i + 3;
        }
        if (startsAt(format, i, QLatin1String("ampm"))) {
            out_ += pm ? fs_.timePMString : fs_.timeAMString;
            return i + 4;
        }
        // An a that begins no marker is copied as a single character.
        out_ += format[i];
        return i + 1;
    }

    const FormatSettings& fs_;
    QString out_;
    int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
    int hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

}  // namespace

QString formatDateTime(const QString& format, DateTime value, const FormatSettings& fs)
{
    Formatter formatter(value, fs);
    formatter.append(format.isEmpty() ? QStringView(u"c") : QStringView(format), 0);
    return formatter.result();
}

}  // namespace varen::platform
