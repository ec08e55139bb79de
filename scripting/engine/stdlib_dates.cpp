// Date-time functions over the platform's day counts (days since 30/12/1899)
// and its regional text forms. A value outside 01/01/0001 .. 31/12/9999 is refused
// wherever a date or a time of day is read out of it.
#include "scripting/engine/call.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"
#include "platform/regional/regional.h"

namespace varen::script {

namespace {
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
int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, -100000, 100000));
}
}  // namespace

void registerDateFunctions(Unit& u)
{
    using namespace platform;
    u.addFunction(QStringLiteral("function Now: Float"), [](Call&) { return Value(now()); });
    u.addFunction(QStringLiteral("function Date: Float"), [](Call&) { return Value(date()); });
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
    u.addFunction(QStringLiteral("function EncodeDate(y, m, d: Integer): Float"), [](Call& c) {
        return Value(encodeDate(clampInt(c.integer(0)), clampInt(c.integer(1)), clampInt(c.integer(2))));
    });
    u.addFunction(QStringLiteral("function EncodeTime(h, n, s, ms: Integer): Float"), [](Call& c) {
        return Value(
            encodeTime(clampInt(c.integer(0)), clampInt(c.integer(1)), clampInt(c.integer(2)), clampInt(c.integer(3))));
    });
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
    u.addFunction(QStringLiteral("function IncDay(d: Float; n: Integer = 1): Float"),
                  [](Call& c) { return Value(c.number(0) + double(c.integer(1))); });
    u.addFunction(QStringLiteral("function DaysBetween(a, b: Float): Integer"),
                  [](Call& c) { return Value(qint64(std::trunc(std::fabs(c.number(0) - c.number(1)) + 1e-9))); });
}

}  // namespace varen::script
