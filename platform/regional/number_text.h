#pragma once
// Numbers to and from text as the host's platform converts them.
#include "platform/regional/format_settings.h"

#include <QString>
#include <QtGlobal>

namespace varen::platform {

// Optional blanks, sign, digits with the settings' decimal separator, optional
// exponent (E or e). No thousand separators. strToFloat raises varen::EConvertError
// "'abc' is not a valid floating point value".
bool tryStrToFloat(const QString& text, double& result, const FormatSettings& fs = formatSettings());
double strToFloat(const QString& text, const FormatSettings& fs = formatSettings());

// The general format: up to 15 significant digits, no trailing zeros, exponent
// form (1E20, 1,5E-7) when shorter layouts would mislead; INF, -INF, NAN.
QString floatToStr(double value, const FormatSettings& fs = formatSettings());

// Optional leading blanks and sign, decimal digits or hexadecimal after $ or 0x.
// strToInt raises varen::EConvertError "'x' is not a valid integer value".
bool tryStrToInt(const QString& text, int& result);
int strToInt(const QString& text);
bool tryStrToInt64(const QString& text, qint64& result);
qint64 strToInt64(const QString& text);

QString intToStr(qint64 value);

}  // namespace varen::platform
