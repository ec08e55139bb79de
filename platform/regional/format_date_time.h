#pragma once
// Date-time masks with the host's letters:
//   c      short date, then the long time unless it is midnight
//   d dd   day          ddd dddd  day name   ddddd short date  dddddd long date
//   m mm   month        mmm mmmm  month name (m right after h is the minute)
//   yy yyyy year        h hh  hour  n nn minute  s ss second  z zzz millisecond
//   t tt   short/long time          am/pm a/p  12-hour clock, marker in the mask's
//                                   case       ampm  the settings' AM/PM strings
//   /  :   the settings' separators "text" 'text'  copied   anything else copied
// An empty mask is "c".
#include "platform/regional/date_time.h"
#include "platform/regional/format_settings.h"

#include <QString>

namespace varen::platform {

QString formatDateTime(const QString& format, DateTime value, const FormatSettings& fs = formatSettings());

}  // namespace varen::platform
