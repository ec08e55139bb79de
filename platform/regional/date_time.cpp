/*
 * Converts between DateTime doubles and calendar parts or Qt types. A date is encoded as its Qt
 * Julian day minus that of 30/12/1899, and a time as its milliseconds over a day. Every decoder
 * first passes the value through split, which separates the whole day from the absolute fraction
 * in whole milliseconds. split rejects non-finite values and days outside years 1 to 9999, and on
 * that failure a decoder gives zeros or an invalid Qt value.
 */
#include "platform/regional/date_time.h"

#include "platform/errors.h"

#include <cmath>

namespace varen::platform {
namespace {

constexpr qint64 kMSecsPerDay = 86400000;
// Day numbers of 01/01/0001 and 31/12/9999.
constexpr qint64 kFirstDay = -693593;
constexpr qint64 kLastDay = 2958465;

qint64 epochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

struct Split {
    qint64 day = 0;
    qint64 msOfDay = 0;
};

bool split(DateTime value, Split& out)
{
    // A coarse bound that keeps the cast to qint64 in range; the exact day range is checked on
    // return.
    if (!std::isfinite(value) || std::fabs(value) > double(kLastDay + 2))
        return false;
    // trunc and the absolute fraction split -1.25 into day -1 and 21600000 ms (06:00). llround
    // takes the time to the nearest millisecond.
    const double whole = std::trunc(value);
    out.day = static_cast<qint64>(whole);
    out.msOfDay = std::llround(std::fabs(value - whole) * double(kMSecsPerDay));
    if (out.msOfDay >= kMSecsPerDay) {
        // Rounded up to the next day's midnight, except on the first and last days of the
        // range: there the time stays the last millisecond of its own day, so that a value
        // the database can store (31/12/9999 23:59:59.9999) keeps its date.
        const qint64 next = out.day + (value < 0 ? -1 : 1);
        if (next < kFirstDay || next > kLastDay) {
            out.msOfDay = kMSecsPerDay - 1;
        } else {
            out.msOfDay -= kMSecsPerDay;
            out.day = next;
        }
    }
    return out.day >= kFirstDay && out.day <= kLastDay;
}

}  // namespace

bool tryEncodeDate(int year, int month, int day, DateTime& result)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    // 01/01/1900 gives 2, since 30/12/1899 is day 0.
    result = double(QDate(year, month, day).toJulianDay() - epochJulianDay());
    return true;
}

DateTime encodeDate(int year, int month, int day)
{
    DateTime result = 0;
    if (!tryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // 12:00 is 43200000 / 86400000 = 0.5. The largest count, 86399999, fits in an int.
    result = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

DateTime encodeTime(int hour, int minute, int second, int msec)
{
    DateTime result = 0;
    if (!tryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

DateTime composeDateTime(DateTime date, DateTime time)
{
    // The time moves away from zero, so a date before the epoch keeps it as its fraction: day -1
    // with 0.25 gives -1.25, not -0.75.
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

void decodeDate(DateTime value, int& year, int& month, int& day)
{
    Split s;
    if (!split(value, s)) {
        year = month = day = 0;
        return;
    }
    QDate::fromJulianDay(epochJulianDay() + s.day).getDate(&year, &month, &day);
}

void decodeTime(DateTime value, int& hour, int& minute, int& second, int& msec)
{
    Split s;
    if (!split(value, s)) {
        hour = minute = second = msec = 0;
        return;
    }
    msec = int(s.msOfDay % 1000);
    second = int(s.msOfDay / 1000 % 60);
    minute = int(s.msOfDay / 60000 % 60);
    // hour is at most 23 because split keeps msOfDay below one day.
    hour = int(s.msOfDay / 3600000);
}

// Qt's numbering is shifted by % 7 + 1, so Sunday 7 becomes 1 and Saturday 6 becomes 7.
int dayOfWeek(DateTime value)
{
    Split s;
    if (!split(value, s))
        return 0;
    // Qt: Monday 1 ... Sunday 7.
    return QDate::fromJulianDay(epochJulianDay() + s.day).dayOfWeek() % 7 + 1;
}

// For -1.25, dateOf gives -1 and timeOf gives 0.25.
DateTime dateOf(DateTime value)
{
    Split s;
    return split(value, s) ? double(s.day) : 0.0;
}

DateTime timeOf(DateTime value)
{
    Split s;
    return split(value, s) ? double(s.msOfDay) / double(kMSecsPerDay) : 0.0;
}

QDate toQDate(DateTime value)
{
    Split s;
    return split(value, s) ? QDate::fromJulianDay(epochJulianDay() + s.day) : QDate();
}

QTime toQTime(DateTime value)
{
    Split s;
    return split(value, s) ? QTime::fromMSecsSinceStartOfDay(int(s.msOfDay)) : QTime();
}

QDateTime toQDateTime(DateTime value)
{
    const QDate d = toQDate(value);
    // An invalid date gives a null QDateTime rather than pairing a time with no date.
    return d.isValid() ? QDateTime(d, toQTime(value)) : QDateTime();
}

DateTime fromQDate(QDate date)
{
    return date.isValid() ? double(date.toJulianDay() - epochJulianDay()) : 0.0;
}

DateTime fromQTime(QTime time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMSecsPerDay) : 0.0;
}

DateTime fromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    return composeDateTime(fromQDate(dt.date()), fromQTime(dt.time()));
}

DateTime now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime date()
{
    return fromQDate(QDate::currentDate());
}

}  // namespace varen::platform
