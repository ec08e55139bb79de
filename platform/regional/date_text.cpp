/*
 * Reads dates and times from text following a FormatSettings' date order, separators and AM/PM
 * strings, and writes them back through formatDateTime masks. A Scanner keeps one position in a
 * view of the input, and scanDate, scanTime and scanMarker advance it; saving position() and
 * calling rewind undoes a partial match. Each try function writes result only after a scan that
 * leaves nothing but blanks. Each str function throws EConvertError quoting the text when its try
 * function fails.
 */
#include "platform/regional/date_text.h"

#include "platform/errors.h"
#include "platform/regional/format_date_time.h"

namespace varen::platform {
namespace {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The first D, M or Y in the short date format, in either case, picks the order: yyyy-mm-dd gives
// YearMonthDay. A format with none of these letters reads as day, month, year.
DateOrder dateOrder(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
            case 'D':
                return DateOrder::DayMonthYear;
            case 'M':
                return DateOrder::MonthDayYear;
            case 'Y':
                return DateOrder::YearMonthDay;
            default:
                break;
        }
    }
    return DateOrder::DayMonthYear;
}

class Scanner {
public:
    explicit Scanner(const QString& text) : s_(text) {}

    void skipBlanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == QLatin1Char(' ') || s_[pos_] == QLatin1Char('\t')))
            ++pos_;
    }
    bool atEnd() const { return pos_ == s_.size(); }
    qsizetype position() const { return pos_; }
    void rewind(qsizetype position) { pos_ = position; }

    bool accept(QChar c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool accept(const QString& word)
    {
        // An empty word never matches, and matching ignores case.
        if (!word.isEmpty() && s_.sliced(pos_).startsWith(word, Qt::CaseInsensitive)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // One to four digits, as the platform reads each part of a date or time.
    bool number(int& value, int& digits)
    {
        // Only ASCII digits are read, at most four. The position stays past the digits even on
        // failure, so callers either give up or rewind. "12345" fails, and "0012" is 12 with four
        // digits, which keeps a year from being expanded.
        value = 0;
        digits = 0;
        while (pos_ < s_.size() && digits < 4 && s_[pos_] >= QLatin1Char('0') && s_[pos_] <= QLatin1Char('9')) {
            value = value * 10 + (s_[pos_].unicode() - '0');
            ++digits;
            ++pos_;
        }
        return digits > 0 && !(pos_ < s_.size() && s_[pos_].isDigit());
    }

private:
    QStringView s_;
    qsizetype pos_ = 0;
};

// A year above 99, or one written with three or more digits, is kept. A shorter one takes the
// century of base, which is this year minus the window, and moves a century on if it falls before
// base. With this year 2024 and window 50, base is 1974, so 30 becomes 2030 and 80 becomes 1980.
int expandYear(int year, int digits, const FormatSettings& fs)
{
    if (year > 99 || digits > 2)
        return year;
    const int window = fs.twoDigitYearCenturyWindow;
    const int base = QDate::currentDate().year() - window;
    year += base / 100 * 100;
    if (window > 0 && year < base)
        year += 100;
    return year;
}

bool scanDate(Scanner& in, const FormatSettings& fs, DateTime& result)
{
    in.skipBlanks();
    int n[3] = {};
    int digits[3] = {};
    if (!in.number(n[0], digits[0]) || !in.accept(fs.dateSeparator) || !in.number(n[1], digits[1]))
        return false;
    int parts = 2;
    // A second separator with no number after it is given back and left for the caller to reject.
    const qsizetype afterTwo = in.position();
    if (in.accept(fs.dateSeparator)) {
        if (in.number(n[2], digits[2]))
            parts = 3;
        else
            in.rewind(afterTwo);
    }
    // With only two numbers the year is the current one, and yearDigits 4 keeps expandYear from
    // changing it. A year-first format then reads month, then day.
    int year = QDate::currentDate().year(), month = 0, day = 0, yearDigits = 4;
    switch (dateOrder(fs.shortDateFormat)) {
        case DateOrder::DayMonthYear:
            day = n[0], month = n[1];
            if (parts == 3)
                year = n[2], yearDigits = digits[2];
            break;
        case DateOrder::MonthDayYear:
            month = n[0], day = n[1];
            if (parts == 3)
                year = n[2], yearDigits = digits[2];
            break;
        case DateOrder::YearMonthDay:
            if (parts == 3)
                year = n[0], yearDigits = digits[0], month = n[1], day = n[2];
            else
                month = n[0], day = n[1];
            break;
    }
    // Impossible dates such as 31/02 fail here.
    return tryEncodeDate(expandYear(year, yearDigits, fs), month, day, result);
}

// Two-letter markers are tried before their one-letter forms, so "PM" is not read as "P" plus a
// stray "M". Matching ignores case, and blanks before the marker are skipped.
bool scanMarker(Scanner& in, const FormatSettings& fs, bool& pm)
{
    in.skipBlanks();
    for (const auto& [word, isPm] : {std::pair{fs.timeAMString, false}, std::pair{fs.timePMString, true},
                                     std::pair{QStringLiteral("AM"), false}, std::pair{QStringLiteral("PM"), true},
                                     std::pair{QStringLiteral("A"), false}, std::pair{QStringLiteral("P"), true}}) {
        if (in.accept(word)) {
            pm = isPm;
            return true;
        }
    }
    return false;
}

bool scanTime(Scanner& in, const FormatSettings& fs, DateTime& result)
{
    in.skipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!in.number(hour, digits))
        return false;
    bool minutes = false;
    if (in.accept(fs.timeSeparator)) {
        if (!in.number(minute, digits))
            return false;
        minutes = true;
        if (in.accept(fs.timeSeparator)) {
            if (!in.number(second, digits))
                return false;
            if (in.accept(fs.decimalSeparator) || in.accept(QLatin1Char('.'))) {
                int fraction = 0;
                if (!in.number(fraction, digits) || digits > 3)
                    return false;
                // The fraction is scaled by its length: .5 is 500 ms and .25 is 250 ms. A fourth
                // digit fails.
                msec = fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
            }
        }
    }
    const qsizetype beforeMarker = in.position();
    bool pm = false;
    if (scanMarker(in, fs, pm)) {
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. A marker also lets a bare hour
        // through, so "3 PM" is 15:00.
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    } else {
        // Gives back the blanks that scanMarker skipped.
        in.rewind(beforeMarker);
        // A bare number is not a time.
        if (!minutes)
            return false;
    }
    return tryEncodeTime(hour, minute, second, msec, result);
}

bool finished(Scanner& in)
{
    in.skipBlanks();
    return in.atEnd();
}

[[noreturn]] void invalid(const QString& text, const char* what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

}  // namespace

bool tryStrToDate(const QString& text, DateTime& result, const FormatSettings& fs)
{
    Scanner in(text);
    DateTime value = 0;
    if (!scanDate(in, fs, value) || !finished(in))
        return false;
    result = value;
    return true;
}

DateTime strToDate(const QString& text, const FormatSettings& fs)
{
    DateTime result = 0;
    if (!tryStrToDate(text, result, fs))
        invalid(text, "date");
    return result;
}

bool tryStrToTime(const QString& text, DateTime& result, const FormatSettings& fs)
{
    Scanner in(text);
    DateTime value = 0;
    if (!scanTime(in, fs, value) || !finished(in))
        return false;
    result = value;
    return true;
}

DateTime strToTime(const QString& text, const FormatSettings& fs)
{
    DateTime result = 0;
    if (!tryStrToTime(text, result, fs))
        invalid(text, "time");
    return result;
}

bool tryStrToDateTime(const QString& text, DateTime& result, const FormatSettings& fs)
{
    Scanner in(text);
    DateTime day = 0;
    DateTime time = 0;
    if (scanDate(in, fs, day)) {
        if (finished(in)) {
            result = day;
            return true;
        }
        // After a date, the rest must be a time or nothing. A date followed by other text is not
        // retried as a time.
        if (scanTime(in, fs, time) && finished(in)) {
            result = composeDateTime(day, time);
            return true;
        }
        return false;
    }
    // Reached only when no date was read. The failed date scan may have moved the position, so the
    // time is read from the start and lands on day 0.
    in.rewind(0);
    if (scanTime(in, fs, time) && finished(in)) {
        result = time;
        return true;
    }
    return false;
}

DateTime strToDateTime(const QString& text, const FormatSettings& fs)
{
    DateTime result = 0;
    if (!tryStrToDateTime(text, result, fs))
        invalid(text, "date and time");
    return result;
}

QString dateToStr(DateTime value, const FormatSettings& fs)
{
    return formatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString timeToStr(DateTime value, const FormatSettings& fs)
{
    return formatDateTime(QStringLiteral("tt"), value, fs);
}

QString dateTimeToStr(DateTime value, const FormatSettings& fs)
{
    return formatDateTime(QStringLiteral("c"), value, fs);
}

}  // namespace varen::platform
