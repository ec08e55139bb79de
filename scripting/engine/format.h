#pragma once
// Format(fmt, [args]): %s %d %u %x %f %e %g %n %m with optional index ("%1:s"),
// left justification ("-"), width and precision, "*" taking them from the
// arguments, and "%%". Numbers use the regional decimal separator.
#include "scripting/engine/value.h"

#include <QString>

namespace varen::script {

QString formatText(const QString& format, const std::vector<Value>& args);

}  // namespace varen::script
