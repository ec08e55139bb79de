/*
 * Passes each text conversion of a field value straight to the platform's regional number and date
 * routines, so anything a failed parse raises reaches the caller unchanged.
 */
#include "platform/db/value_text.h"

#include "platform/regional/date_text.h"
#include "platform/regional/number_text.h"

namespace varen::db {

QString textOfFloat(double v)
{
    return platform::floatToStr(v);
}
QString textOfDateTime(double v)
{
    return platform::dateTimeToStr(v);
}
std::int64_t integerOfText(const QString& text)
{
    return platform::strToInt64(text);
}
double floatOfText(const QString& text)
{
    return platform::strToFloat(text);
}
double dateTimeOfText(const QString& text)
{
    return platform::strToDateTime(text);
}

}  // namespace varen::db
