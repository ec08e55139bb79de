#pragma once
// Text conversions of field and parameter values, in the user's regional notation.
#include <QString>
#include <cstdint>

namespace varen::db {

QString textOfFloat(double v);
QString textOfDateTime(double v);
std::int64_t integerOfText(const QString& text);  // EConvertError when not an integer
double floatOfText(const QString& text);  // EConvertError when not a number
double dateTimeOfText(const QString& text);  // EConvertError when not a date

}  // namespace varen::db
