/*
 * Turns script Values into the scalars Integer, Float, Boolean and String, and into the value a
 * typed slot holds. Each to* function switches on the value's kind, follows a Ref by recursing on
 * the value it refers to, and throws a runtime error for kinds it does not accept. convertTo
 * dispatches on the target type and uses those functions for scalar slots. Every error carries the
 * caller's source position.
 */
#include "scripting/engine/convert.h"

#include "scripting/engine/errors.h"
#include "scripting/engine/object.h"
#include "platform/regional/number_text.h"

#include <cmath>

namespace varen::script {

namespace {
// Always throws EVariantError, naming the value's kind and the target type. It is used for kinds
// that have no conversion at all, while text that fails to parse gets EConvertError instead.
[[noreturn]] void cannotConvert(const Value& v, const char* to, SourcePos pos)
{
    throwRuntime(
        "EVariantError",
        QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(kindName(v), QLatin1String(to)),
        pos);
}
}  // namespace

QString kindName(const Value& v)
{
    switch (v.kind()) {
        case Value::Kind::Empty:
            return QStringLiteral("Empty");
        case Value::Kind::Null:
            return QStringLiteral("Null");
        case Value::Kind::Integer:
            return QStringLiteral("Integer");
        case Value::Kind::Float:
            return QStringLiteral("Float");
        case Value::Kind::Boolean:
            return QStringLiteral("Boolean");
        case Value::Kind::String:
            return QStringLiteral("String");
        case Value::Kind::Object:
            return QStringLiteral("Object");
        case Value::Kind::Array:
            return QStringLiteral("Array");
        case Value::Kind::Record:
            return QStringLiteral("Record");
        case Value::Kind::Ref:
            // A reference reports the kind of the value it refers to, so messages never name a
            // Ref.
            return kindName(v.deref());
    }
    // Reached only if kind() holds a value outside the listed enumerators; the name is then empty.
    return QString();
}

qint64 toInteger(const Value& v, SourcePos pos)
{
    switch (v.kind()) {
        case Value::Kind::Integer:
            return v.integer();
        case Value::Kind::Empty:
            return 0;
        case Value::Kind::Boolean:
            return v.boolean() ? 1 : 0;
        case Value::Kind::Float: {
            // Rounds in the current floating-point mode, which by default is to nearest with ties
            // to even, so 2.5 gives 2 and 3.5 gives 4.
            const double r = std::nearbyint(v.number());
            // The range sits a little inside the qint64 limits of about ±9.22e18, so the cast
            // below cannot overflow. The negated form also rejects NaN, because every comparison
            // with NaN is false.
            if (!(r >= -9.2e18 && r <= 9.2e18))
                cannotConvert(v, "Integer", pos);
            return qint64(r);
        }
        case Value::Kind::String: {
            qint64 r = 0;
            // The text goes through the platform parser; if it fails, EConvertError quotes the
            // text.
            if (!platform::tryStrToInt64(v.string(), r))
                throwRuntime("EConvertError", QStringLiteral("'%1' is not a valid integer value").arg(v.string()), pos);
            return r;
        }
        case Value::Kind::Ref:
            return toInteger(v.deref(), pos);
        default:
            // Null, Object, Array and Record have no integer form.
            cannotConvert(v, "Integer", pos);
    }
}

double toFloat(const Value& v, SourcePos pos)
{
    switch (v.kind()) {
        case Value::Kind::Float:
            return v.number();
        case Value::Kind::Integer:
            return double(v.integer());
        case Value::Kind::Empty:
            return 0;
        case Value::Kind::Boolean:
            return v.boolean() ? 1 : 0;
        case Value::Kind::String: {
            double r = 0;
            if (!platform::tryStrToFloat(v.string(), r))
                throwRuntime("EConvertError",
                             QStringLiteral("'%1' is not a valid floating point value").arg(v.string()), pos);
            return r;
        }
        case Value::Kind::Ref:
            return toFloat(v.deref(), pos);
        default:
            cannotConvert(v, "Float", pos);
    }
}

bool toBoolean(const Value& v, SourcePos pos)
{
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return v.boolean();
        case Value::Kind::Integer:
            return v.integer() != 0;
        case Value::Kind::Float:
            // Any nonzero number is true, including NaN, since NaN != 0.
            return v.number() != 0;
        case Value::Kind::Empty:
            return false;
        case Value::Kind::String:
            // Only the words true and false are accepted, in any letter case; other text such as 1
            // or yes throws EConvertError.
            if (v.string().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (v.string().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            throwRuntime("EConvertError", QStringLiteral("'%1' is not a valid boolean value").arg(v.string()), pos);
        case Value::Kind::Ref:
            return toBoolean(v.deref(), pos);
        default:
            cannotConvert(v, "Boolean", pos);
    }
}

QString toText(const Value& v, SourcePos pos)
{
    switch (v.kind()) {
        case Value::Kind::String:
            return v.string();
        case Value::Kind::Integer:
            return QString::number(v.integer());
        case Value::Kind::Float:
            return platform::floatToStr(v.number());
        case Value::Kind::Boolean:
            // Capitalised, unlike the words in toBoolean, which still reads these back because it
            // compares case-insensitively.
            return v.boolean() ? QStringLiteral("True") : QStringLiteral("False");
        case Value::Kind::Empty:
        // Empty and Null both give an empty string rather than an error.
        case Value::Kind::Null:
            return QString();
        case Value::Kind::Ref:
            return toText(v.deref(), pos);
        default:
            cannotConvert(v, "String", pos);
    }
}

Value convertTo(const Value& v, const Type* t, SourcePos pos)
{
    switch (t->kind) {
        case TypeKind::Integer:
            // A value already of the slot's kind is returned as is. Any other value goes through
            // the matching scalar conversion; for example, Value(true) for an Integer slot becomes
            // Value(1) via toInteger.
            return v.isInteger() ? v : Value(toInteger(v, pos));
        case TypeKind::Float:
            return v.isFloat() ? v : Value(toFloat(v, pos));
        case TypeKind::Boolean:
            return v.isBoolean() ? v : Value(toBoolean(v, pos));
        case TypeKind::String:
            return v.isString() ? v : Value(toText(v, pos));
        case TypeKind::Variant:
            // A Variant slot gets a copy of the referenced value rather than the reference itself,
            // and deepCopy keeps aggregates from being shared.
            return v.kind() == Value::Kind::Ref ? v.deref().deepCopy() : v.deepCopy();
        case TypeKind::Object:
        case TypeKind::ClassRef:
            if (v.isObject())
                return v;
            // Empty and Null become a nil object; every other non-object kind is an error.
            if (v.isEmpty() || v.isNull())
                return Value::object(nullptr);
            cannotConvert(v, "Object", pos);
        case TypeKind::StaticArray:
        case TypeKind::Record:
            // Static arrays and records are stored by value, so the slot gets its own copy; no
            // kind check is made here.
            return v.deepCopy();
        case TypeKind::DynArray:
        case TypeKind::ConstArray:
            if (v.isArray())
                return v;
            // Only Empty becomes a nil array; unlike the object case, Null is rejected here.
            if (v.isEmpty())
                return Value::array(nullptr);
            cannotConvert(v, "Array", pos);
        default:
            // Any other type kind takes the value unchanged.
            return v;
    }
}

}  // namespace varen::script
