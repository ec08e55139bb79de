#pragma once
// Date-times as the host stores them: a day count since 30 December 1899 whose
// fraction is the time of day. Before that day the integer part counts days back
// and the absolute fraction is still the time: -1.25 is 29/12/1899 06:00.
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace varen::platform {

using DateTime = double;

// Years 1 to 9999. encode* raise varen::EConvertError on an impossible date or time.
bool tryEncodeDate(int year, int month, int day, DateTime& result);
DateTime encodeDate(int year, int month, int day);
bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime& result);
DateTime encodeTime(int hour, int minute, int second, int msec = 0);
// date + time, which is not plain addition before 30/12/1899.
DateTime composeDateTime(DateTime date, DateTime time);

// Outside years 1 to 9999 (or not a number) every part is 0.
void decodeDate(DateTime value, int& year, int& month, int& day);
void decodeTime(DateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday ... 7 = Saturday; 0 outside years 1 to 9999.
int dayOfWeek(DateTime value);
// The date part (midnight) and the time part (0 <= t < 1).
DateTime dateOf(DateTime value);
DateTime timeOf(DateTime value);

DateTime now();
DateTime date();  // today at midnight

// Wall-clock conversions: a DateTime knows no time zone, it is the local time.
QDate toQDate(DateTime value);
QTime toQTime(DateTime value);
QDateTime toQDateTime(DateTime value);
DateTime fromQDate(QDate date);
DateTime fromQTime(QTime time);
// The date and time as shown in dt's own time zone.
DateTime fromQDateTime(const QDateTime& dt);

}  // namespace varen::platform
