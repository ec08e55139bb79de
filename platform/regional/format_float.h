#pragma once
// Number masks as the host's export masks write them:
//   0  a digit, 0 when there is none      #  a digit, nothing when there is none
//   .  where the decimal separator goes   ,  group the integer digits by three
//   E+ E- e+ e-  exponent form, the 0s after it the exponent's least width
//   "text" 'text'  copied as is          ;  sections: positive;negative;zero
// Other characters are copied. A value that rounds to zero takes the zero
// section (or the first) without a sign; an empty format or first section gives
// floatToStr. Halves round away from zero: "0.00" makes 0.125 read 0,13.
#include "platform/regional/format_settings.h"

#include <QString>

namespace varen::platform {

QString formatFloat(const QString& format, double value, const FormatSettings& fs = formatSettings());

}  // namespace varen::platform
