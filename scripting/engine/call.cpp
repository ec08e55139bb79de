/*
 * The typed readers dereference argument i, since var parameters arrive as references, and convert
 * it with the engine's conversions. setVar writes through that same reference after converting to
 * the parameter's declared type. newObject makes an object owned by the run and attaches the host
 * object.
 */
#include "scripting/engine/call.h"

#include "scripting/engine/convert.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/runtime.h"
#include "scripting/engine/types.h"
#include "platform/regional/date_time.h"
#include "platform/regional/number_text.h"

namespace varen::script {

qint64 Call::integer(int i) const
{
    return toInteger((*this)[i]);
}
double Call::number(int i) const
{
    return toFloat((*this)[i]);
}
double Call::dateTime(int i) const
{
    const double v = number(i);
    // year starts at 0 so that a value for which decodeDate sets no year is caught below.
    int year = 0, month, day;
    platform::decodeDate(v, year, month, day);
    if (year == 0)
        throwRuntime("EConvertError", QStringLiteral("Date-time out of range (%1)").arg(platform::floatToStr(v)));
    return v;
}
bool Call::boolean(int i) const
{
    return toBoolean((*this)[i]);
}
QString Call::string(int i) const
{
    return toText((*this)[i]);
}

ScriptObject* Call::object(int i) const
{
    const Value& v = (*this)[i];
    return v.isObject() ? v.object() : nullptr;
}

void Call::setVar(int i, Value v)
{
    Value& target = args_[i].deref();
    target = convertTo(v, routine_.params[size_t(i)].type);
}

void* Call::hostContext() const
{
    return rt_.hostContext;
}

Value Call::newObject(const ClassInfo* cls, std::unique_ptr<HostObject> host)
{
    ScriptObject* o = rt_.newObject(cls);
    o->host = std::move(host);
    return Value::object(o);
}

}  // namespace varen::script
