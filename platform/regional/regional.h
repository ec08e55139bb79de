#pragma once
// Everything regional in one include: settings, date-times, and their text forms.
#include "platform/regional/date_text.h"
#include "platform/regional/date_time.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/format_settings.h"
#include "platform/regional/number_text.h"
