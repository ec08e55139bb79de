#pragma once
// Dates and times to and from text in the settings' short date and long time
// formats, as the host's platform reads and writes them.
//
// Reading: numbers in the short date's order (day, month, year for dd/mm/yyyy)
// separated by the date separator; the year may be left out (this year) or given
// with two digits (the year within the century window nearest now). A time is
// h:n, h:n:s or h:n:s.z with the time separator, optionally followed by AM/PM.
// Leading and trailing blanks are allowed. Failures raise varen::EConvertError:
// "'32/01/2023' is not a valid date", "... valid time", "... valid date and time".
#include "platform/regional/date_time.h"
#include "platform/regional/format_settings.h"

#include <QString>

namespace varen::platform {

bool tryStrToDate(const QString& text, DateTime& result, const FormatSettings& fs = formatSettings());
DateTime strToDate(const QString& text, const FormatSettings& fs = formatSettings());
bool tryStrToTime(const QString& text, DateTime& result, const FormatSettings& fs = formatSettings());
DateTime strToTime(const QString& text, const FormatSettings& fs = formatSettings());
// A date optionally followed by a time, or a time alone (on 30/12/1899).
bool tryStrToDateTime(const QString& text, DateTime& result, const FormatSettings& fs = formatSettings());
DateTime strToDateTime(const QString& text, const FormatSettings& fs = formatSettings());

QString dateToStr(DateTime value, const FormatSettings& fs = formatSettings());
QString timeToStr(DateTime value, const FormatSettings& fs = formatSettings());
// The time is left out when it is exactly midnight.
QString dateTimeToStr(DateTime value, const FormatSettings& fs = formatSettings());

}  // namespace varen::platform
