#pragma once
// Conversions between values where the language allows them at run time:
// Variant to a static type and back, and the text form of any scalar (Integer
// as decimal, Float as the regional FloatToStr, Boolean as True/False).
// Failures throw RuntimeError (EConvertError or EVariantError).
#include "scripting/engine/types.h"
#include "scripting/engine/value.h"

namespace varen::script {

qint64 toInteger(const Value& v, SourcePos pos = {});
double toFloat(const Value& v, SourcePos pos = {});
bool toBoolean(const Value& v, SourcePos pos = {});
QString toText(const Value& v, SourcePos pos = {});
// The value converted for a slot of type t (aggregates copied when they are values).
Value convertTo(const Value& v, const Type* t, SourcePos pos = {});
// "Integer", "String", ... for messages.
QString kindName(const Value& v);

}  // namespace varen::script
