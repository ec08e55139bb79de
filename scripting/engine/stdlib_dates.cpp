// Date-time functions over the platform's day counts (days since 30/12/1899)
// and its regional text forms. A value outside 01/01/0001 .. 31/12/9999 is refused
// wherever a date or a time of day is read out of it.
#include "scripting/engine/call.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"
#include "platform/regional/regional.h"

#include <algorithm>
#include <cmath>

namespace varen::script {

namespace {
// year, month and dayOf each decode the whole date and keep one part, so a caller that needs two
// parts decodes twice.
int year(double d)
{
    int y, m, day;
    platform::decodeDate(d, y, m, day);
    return y;
}
int month(double d)
{
    int y, m, day;
    platform::decodeDate(d, y, m, day);
    return m;
}
int dayOf(double d)
{
    int y, m, day;
    platform::decodeDate(d, y, m, day);
    return day;
}
// Narrows a script integer to int without wrapping. With a plain int cast, EncodeDate(2024,
// 4294967297, 1) would become month 1; here the month clamps to 100000 and is then refused. The
// bound is far beyond any valid field yet well inside int.
int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, -100000, 100000));
}
// QDate reports 0 days for an invalid date, such as year 0 or month 13.
int daysIn(int y, int m)
{
    return QDate(y, m, 1).daysInMonth();
}
// The same time of day on another date.
double withDate(double date, double from)
{
    // timeOf(from) keeps only the time part, which composeDateTime then puts on date.
    return platform::composeDateTime(date, platform::timeOf(from));
}
// As Delphi's IncMonth: the day kept, or the month's last when the month is shorter.
double incMonth(double d, qint64 n)
{
    // Decodes d, counts months from year 0, adds n, and splits the total back into a year and a
    // month.
    int y, m, day;
    platform::decodeDate(d, y, m, day);
    // Example: 31/01/2024 plus 1 gives 2024*12 + 0 + 1 = 24289 months.
    const qint64 total = qint64(y) * 12 + (m - 1) + n;
    // Floor division keeps a negative total in months 1..12: a total of -1 gives (-1 - 11) / 12 =
    // -1 and month -1 + 12 + 1 = 12. For 24289, ny = 2024 and nm = 2.
    const int ny = int(total >= 0 ? total / 12 : (total - 11) / 12);
    const int nm = int(total - qint64(ny) * 12) + 1;
    // The day is cut to the month's length, so 31 becomes 29 in February 2024. daysIn gets the
    // year clamped to 1..9999 so QDate never sees an invalid year, while encodeDate gets the real
    // one. withDate carries d's time of day across.
    return withDate(platform::encodeDate(ny, nm, std::min(day, daysIn(std::clamp(ny, 1, 9999), nm))), d);
}
// Whole units between two date-times, counted on milliseconds so that 10:00 to 11:00
// is one hour whatever the float's last bits say.
qint64 between(double a, double b, qint64 unitMs)
{
    // The gap is rounded to whole milliseconds before the division truncates. 10:00 to 11:00 is
    // 3600000 ms, one hour even if the doubles differ by a hair, while 10:00 to 10:59:59.999 gives
    // 0. The order of a and b does not matter.
    const double ms = std::round(std::fabs(a - b) * 86400000.0);
    return qint64(ms / double(unitMs));
}
// One millisecond before midnight as a fraction of a day, that is 23:59:59.999, used by the EndOf
// functions.
const double kEndOfDay = (86400000.0 - 1.0) / 86400000.0;
}  // namespace

// Functions that read a date or time out of their argument use c.dateTime. Those doing plain
// arithmetic on the day count (IncDay, IncWeek, IncHour and smaller, DaysBetween, the Between
// counts, CompareDateTime and DateTimeToUnix) read c.number instead.
void registerDateFunctions(Unit& u)
{
    using namespace platform;
    u.addFunction(QStringLiteral("function Now: Float"), [](Call&) { return Value(now()); });
    u.addFunction(QStringLiteral("function Date: Float"), [](Call&) { return Value(date()); });
    // Time is the time part of now alone, as a fraction of a day.
    u.addFunction(QStringLiteral("function Time: Float"), [](Call&) { return Value(timeOf(now())); });
    u.addFunction(QStringLiteral("function StrToDateTime(s: String): Float"),
                  [](Call& c) { return Value(strToDateTime(c.string(0))); });
    u.addFunction(QStringLiteral("function StrToDate(s: String): Float"),
                  [](Call& c) { return Value(strToDate(c.string(0))); });
    u.addFunction(QStringLiteral("function StrToTime(s: String): Float"),
                  [](Call& c) { return Value(strToTime(c.string(0))); });
    u.addFunction(QStringLiteral("function DateTimeToStr(d: Float): String"),
                  [](Call& c) { return Value(dateTimeToStr(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function DateToStr(d: Float): String"),
                  [](Call& c) { return Value(dateToStr(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function TimeToStr(d: Float): String"),
                  [](Call& c) { return Value(timeToStr(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function FormatDateTime(fmt: String; d: Float): String"),
                  [](Call& c) { return Value(formatDateTime(c.string(0), c.dateTime(1))); });
    // Each field is clamped to ±100000 before encodeDate, which decides whether the date exists.
    u.addFunction(QStringLiteral("function EncodeDate(y, m, d: Integer): Float"), [](Call& c) {
        return Value(encodeDate(clampInt(c.integer(0)), clampInt(c.integer(1)), clampInt(c.integer(2))));
    });
    u.addFunction(QStringLiteral("function EncodeTime(h, n, s, ms: Integer): Float"), [](Call& c) {
        return Value(
            encodeTime(clampInt(c.integer(0)), clampInt(c.integer(1)), clampInt(c.integer(2)), clampInt(c.integer(3))));
    });
    // Writes the three var arguments at indices 1 to 3; the procedure's own result is an empty
    // Value.
    u.addFunction(QStringLiteral("procedure DecodeDate(d: Float; var y, m, day: Integer)"), [](Call& c) {
        int y, m, d;
        decodeDate(c.dateTime(0), y, m, d);
        c.setVar(1, Value(y));
        c.setVar(2, Value(m));
        c.setVar(3, Value(d));
        return Value();
    });
    u.addFunction(QStringLiteral("procedure DecodeTime(d: Float; var h, n, s, ms: Integer)"), [](Call& c) {
        int h, n, s, ms;
        decodeTime(c.dateTime(0), h, n, s, ms);
        c.setVar(1, Value(h));
        c.setVar(2, Value(n));
        c.setVar(3, Value(s));
        c.setVar(4, Value(ms));
        return Value();
    });
    u.addFunction(QStringLiteral("function YearOf(d: Float): Integer"),
                  [](Call& c) { return Value(year(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function MonthOf(d: Float): Integer"),
                  [](Call& c) { return Value(month(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function DayOf(d: Float): Integer"),
                  [](Call& c) { return Value(dayOf(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function HourOf(d: Float): Integer"), [](Call& c) {
        int h, n, s, ms;
        decodeTime(c.dateTime(0), h, n, s, ms);
        return Value(h);
    });
    u.addFunction(QStringLiteral("function MinuteOf(d: Float): Integer"), [](Call& c) {
        int h, n, s, ms;
        decodeTime(c.dateTime(0), h, n, s, ms);
        return Value(n);
    });
    u.addFunction(QStringLiteral("function SecondOf(d: Float): Integer"), [](Call& c) {
        int h, n, s, ms;
        decodeTime(c.dateTime(0), h, n, s, ms);
        return Value(s);
    });
    u.addFunction(QStringLiteral("function DayOfWeek(d: Float): Integer"),
                  [](Call& c) { return Value(dayOfWeek(c.dateTime(0))); });
    // A day is one whole unit of the day count, so adding n keeps the time of day.
    u.addFunction(QStringLiteral("function IncDay(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1))); });
    // The 1e-9 absorbs float error, so a gap of 0.9999999999 counts as a whole day; trunc then
    // drops partial days, and a gap of 1.75 gives 1.
    u.addFunction(QStringLiteral("function DaysBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(qint64(std::trunc(std::fabs(c.number(0) - c.number(1)) + 1e-9))); });

    // The rest of SysUtils and DateUtils that expressions use, with Delphi's results.
    u.addFunction(QStringLiteral("function IncMonth(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(incMonth(c.dateTime(0), c.integer(1))); });
    // A year is twelve months through incMonth, so 29/02/2024 plus one year becomes 28/02/2025 by
    // incMonth's day cut.
    u.addFunction(QStringLiteral("function IncYear(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(incMonth(c.dateTime(0), c.integer(1) * 12)); });
    u.addFunction(QStringLiteral("function IncWeek(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + 7.0 * double(c.integer(1))); });
    // Hours, minutes, seconds and milliseconds are added as fractions of a day: n/24, n/1440,
    // n/86400 and n/86400000.
    u.addFunction(QStringLiteral("function IncHour(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1)) / 24.0); });
    u.addFunction(QStringLiteral("function IncMinute(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1)) / 1440.0); });
    u.addFunction(QStringLiteral("function IncSecond(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1)) / 86400.0); });
    u.addFunction(QStringLiteral("function IncMilliSecond(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1)) / 86400000.0); });
    u.addFunction(QStringLiteral("function DateOf(d: Float): Float"),
                  [](Call& c) { return Value(dateOf(c.dateTime(0))); });
    u.addFunction(QStringLiteral("function TimeOf(d: Float): Float"),
                  [](Call& c) { return Value(timeOf(c.dateTime(0))); });
    // The date and time parts are encoded separately, each from clamped fields, then joined.
    u.addFunction(QStringLiteral("function EncodeDateTime(y, m, d, h, n, s, ms: Integer): Float"), [](Call& c) {
        return Value(composeDateTime(encodeDate(clampInt(c.integer(0)), clampInt(c.integer(1)), clampInt(c.integer(2))),
                                     encodeTime(clampInt(c.integer(3)), clampInt(c.integer(4)), clampInt(c.integer(5)),
                                                clampInt(c.integer(6)))));
    });
    u.addFunction(QStringLiteral("function StartOfTheDay(d: Float): Float"),
                  [](Call& c) { return Value(dateOf(c.dateTime(0))); });
    // Adds kEndOfDay to the date part, so EndOfTheDay of any moment on 05/03/2024 is 05/03/2024
    // 23:59:59.999.
    u.addFunction(QStringLiteral("function EndOfTheDay(d: Float): Float"),
                  [](Call& c) { return Value(composeDateTime(dateOf(c.dateTime(0)), kEndOfDay)); });
    u.addFunction(QStringLiteral("function StartOfTheMonth(d: Float): Float"), [](Call& c) {
        const double d = c.dateTime(0);
        return Value(encodeDate(year(d), month(d), 1));
    });
    // The last day comes from daysIn on the decoded year and month, and kEndOfDay is then added;
    // each year or month call decodes the date again.
    u.addFunction(QStringLiteral("function EndOfTheMonth(d: Float): Float"), [](Call& c) {
        const double d = c.dateTime(0);
        return Value(composeDateTime(encodeDate(year(d), month(d), daysIn(year(d), month(d))), kEndOfDay));
    });
    u.addFunction(QStringLiteral("function StartOfTheYear(d: Float): Float"),
                  [](Call& c) { return Value(encodeDate(year(c.dateTime(0)), 1, 1)); });
    u.addFunction(QStringLiteral("function EndOfTheYear(d: Float): Float"),
                  [](Call& c) { return Value(composeDateTime(encodeDate(year(c.dateTime(0)), 12, 31), kEndOfDay)); });
    u.addFunction(QStringLiteral("function DaysInMonth(d: Float): Integer"), [](Call& c) {
        const double d = c.dateTime(0);
        return Value(daysIn(year(d), month(d)));
    });
    u.addFunction(QStringLiteral("function DaysInAMonth(y, m: Integer): Integer"), [](Call& c) {
        encodeDate(clampInt(c.integer(0)), clampInt(c.integer(1)), 1);  // refuses an impossible month
        // Once encodeDate has accepted the year and month, both fit in int, so the plain casts
        // here cannot wrap.
        return Value(daysIn(int(c.integer(0)), int(c.integer(1))));
    });
    // The year is clamped first, so an Integer beyond int does not wrap into a different year.
    u.addFunction(QStringLiteral("function IsLeapYear(y: Integer): Boolean"),
                  [](Call& c) { return Value(QDate::isLeapYear(clampInt(c.integer(0)))); });
    // ISO numbering: Monday 1 ... Sunday 7 (DayOfWeek counts from Sunday).
    u.addFunction(QStringLiteral("function DayOfTheWeek(d: Float): Integer"),
                  [](Call& c) { return Value((dayOfWeek(c.dateTime(0)) + 5) % 7 + 1); });
    // QDate counts 1 for 1 January, up to 365 or 366.
    u.addFunction(QStringLiteral("function DayOfTheYear(d: Float): Integer"),
                  [](Call& c) { return Value(toQDate(c.dateTime(0)).dayOfYear()); });
    // Uses QDate's ISO 8601 week number, 1 to 53. Early January days can fall in the previous
    // year's last week: 01/01/2021 is in week 53.
    u.addFunction(QStringLiteral("function WeekOf(d: Float): Integer"),
                  [](Call& c) { return Value(toQDate(c.dateTime(0)).weekNumber()); });
    u.addFunction(QStringLiteral("function MilliSecondOf(d: Float): Integer"), [](Call& c) {
        int h, n, s, ms;
        decodeTime(c.dateTime(0), h, n, s, ms);
        return Value(ms);
    });
    // Weeks, hours, minutes and seconds all go through between, with the unit's length in
    // milliseconds.
    u.addFunction(QStringLiteral("function WeeksBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(between(c.number(0), c.number(1), 7 * 86400000LL)); });
    u.addFunction(QStringLiteral("function HoursBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(between(c.number(0), c.number(1), 3600000)); });
    u.addFunction(QStringLiteral("function MinutesBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(between(c.number(0), c.number(1), 60000)); });
    u.addFunction(QStringLiteral("function SecondsBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(between(c.number(0), c.number(1), 1000)); });
    // Delphi's approximations: a month of 30.4375 days, a year of 365.25.
    u.addFunction(QStringLiteral("function MonthsBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(qint64(std::fabs(c.number(0) - c.number(1)) / 30.4375)); });
    // The result is truncated: a gap of 730 days is 730 / 365.25 = 1.998 years, so 1.
    u.addFunction(QStringLiteral("function YearsBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(qint64(std::fabs(c.number(0) - c.number(1)) / 365.25)); });
    // Compares the date parts only, so any two moments of one day are equal.
    u.addFunction(QStringLiteral("function IsSameDay(a, b: Float): Boolean"),
                  [](Call& c) { return Value(dateOf(c.dateTime(0)) == dateOf(c.dateTime(1))); });
    u.addFunction(QStringLiteral("function CompareDate(a, b: Float): Integer"), [](Call& c) {
        const double a = dateOf(c.dateTime(0)), b = dateOf(c.dateTime(1));
        return Value(qint64(a < b ? -1 : a > b ? 1 : 0));
    });
    u.addFunction(QStringLiteral("function CompareDateTime(a, b: Float): Integer"), [](Call& c) {
        // The difference is rounded to milliseconds first, so moments less than half a millisecond
        // apart compare as 0.
        const double ecart = std::round((c.number(0) - c.number(1)) * 86400000.0);
        return Value(qint64(ecart < 0 ? -1 : ecart > 0 ? 1 : 0));
    });
    u.addFunction(QStringLiteral("function Yesterday: Float"), [](Call&) { return Value(date() - 1); });
    u.addFunction(QStringLiteral("function Tomorrow: Float"), [](Call&) { return Value(date() + 1); });
    // 25569 is the day count of 01/01/1970 on the platform's scale; the difference in seconds is
    // rounded to the nearest whole second.
    u.addFunction(QStringLiteral("function DateTimeToUnix(d: Float): Integer"),
                  [](Call& c) { return Value(qint64(std::llround((c.number(0) - 25569.0) * 86400.0))); });
    // The inverse of DateTimeToUnix: the seconds become a fraction of days added to that same day
    // count.
    u.addFunction(QStringLiteral("function UnixToDateTime(secondes: Integer): Float"),
                  [](Call& c) { return Value(25569.0 + double(c.integer(0)) / 86400.0); });
    // The default comes back unchecked whenever the text does not parse.
    u.addFunction(QStringLiteral("function StrToDateDef(s: String; defaut: Float): Float"), [](Call& c) {
        DateTime d;
        return Value(tryStrToDate(c.string(0), d) ? d : c.number(1));
    });
    u.addFunction(QStringLiteral("function StrToDateTimeDef(s: String; defaut: Float): Float"), [](Call& c) {
        DateTime d;
        return Value(tryStrToDateTime(c.string(0), d) ? d : c.number(1));
    });
    // As in TryStrToInt, the var argument is written only on success.
    u.addFunction(QStringLiteral("function TryStrToDate(s: String; var d: Float): Boolean"), [](Call& c) {
        DateTime d;
        if (!tryStrToDate(c.string(0), d))
            return Value(false);
        c.setVar(1, Value(d));
        return Value(true);
    });
}

}  // namespace varen::script
