// The standard unit's skeleton: basic types and their aliases, TObject, the
// Exception family, and the procedures compiled inline.
#include "scripting/engine/call.h"
#include "scripting/engine/checker.h"
#include "scripting/engine/format.h"
#include "scripting/engine/object.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"

namespace varen::script {

// Builds the standard unit: the type names, MaxInt and the intrinsics are added here, then each
// register function adds its family.
Unit* Unit::buildSystem()
{
    auto* unit = new Unit(QStringLiteral("System"), true);
    // Keys are lower case. Many names map to one shared Type object, so Byte, Word and Int64, for
    // instance, are the same Integer type, and Char is a String.
    const std::pair<const char*, const Type*> basics[] = {
        {"integer", Type::integer()},     {"int64", Type::integer()},        {"longint", Type::integer()},
        {"cardinal", Type::integer()},    {"word", Type::integer()},         {"byte", Type::integer()},
        {"smallint", Type::integer()},    {"shortint", Type::integer()},     {"longword", Type::integer()},
        {"float", Type::floatType()},     {"double", Type::floatType()},     {"real", Type::floatType()},
        {"extended", Type::floatType()},  {"single", Type::floatType()},     {"currency", Type::floatType()},
        {"tdatetime", Type::floatType()}, {"tdate", Type::floatType()},      {"ttime", Type::floatType()},
        {"string", Type::string()},       {"char", Type::string()},          {"widestring", Type::string()},
        {"ansistring", Type::string()},   {"unicodestring", Type::string()}, {"widechar", Type::string()},
        {"ansichar", Type::string()},     {"boolean", Type::boolean()},      {"variant", Type::variant()},
        {"olevariant", Type::variant()},
    };
    // The names are plain ASCII char literals, so QLatin1String wraps them directly.
    for (const auto& [name, type] : basics)
        unit->addTypeName(QLatin1String(name), type);
    // Delphi's value, which scripts use as "no limit" (Copy(s, i, MaxInt)); the
    // engine's Integer itself reaches High(Integer).
    unit->addConstant(QStringLiteral("MaxInt = 2147483647"));
    // Intrinsics are registered by their Intrinsic enumerator value, cast to int, rather than as
    // callable host functions.
    unit->addIntrinsic(QStringLiteral("Length"), int(Intrinsic::Length));
    unit->addIntrinsic(QStringLiteral("High"), int(Intrinsic::High));
    unit->addIntrinsic(QStringLiteral("Low"), int(Intrinsic::Low));
    unit->addIntrinsic(QStringLiteral("SetLength"), int(Intrinsic::SetLength));
    unit->addIntrinsic(QStringLiteral("Inc"), int(Intrinsic::Inc));
    unit->addIntrinsic(QStringLiteral("Dec"), int(Intrinsic::Dec));
    unit->addIntrinsic(QStringLiteral("Assigned"), int(Intrinsic::Assigned));
    // The class and function families come after the basic types and intrinsics above.
    registerCoreTypes(*unit);
    registerStringFunctions(*unit);
    registerMathFunctions(*unit);
    registerDateFunctions(*unit);
    registerConversionFunctions(*unit);
    return unit;
}

namespace {
// Returns null when the method runs with no self object, or when the object's host part is not an
// ExceptionData (the dynamic_cast fails). In those cases the Message accessors below give an empty
// text and do nothing, rather than dereferencing.
ExceptionData* exceptionOf(const Call& c)
{
    return c.selfObject() ? dynamic_cast<ExceptionData*>(c.selfObject()->host.get()) : nullptr;
}
}  // namespace

void registerCoreTypes(Unit& unit)
{
    // Free and Destroy are both registered as destructors, so a script may call either; TObject is
    // given an empty parent name.
    unit.addClass(QStringLiteral("TObject"), QString())
        .destructor(QStringLiteral("destructor Free"))
        .destructor(QStringLiteral("destructor Destroy"))
        .method(QStringLiteral("function ClassName: String"),
                [](Call& c) { return Value(c.selfObject()->className()); });

    // Shared by Exception and every class in the loop below: the message is the first argument,
    // and it defaults to the empty text.
    auto exceptionCreate = [](Call& c) -> std::unique_ptr<HostObject> {
        return std::make_unique<ExceptionData>(QString(), c.string(0));
    };
    unit.addClass(QStringLiteral("Exception"))
        .constructor(QStringLiteral("constructor Create(Msg: String = '')"), exceptionCreate)
        .constructor(QStringLiteral("constructor CreateFmt(Msg: String; Args: array of const)"),
                     [](Call& c) -> std::unique_ptr<HostObject> {
                         // Same argument handling as Format: an Args that is not an array, or has
                         // no storage, is formatted with no values.
                         const Value& a = c[1];
                         static const std::vector<Value> none;
                         return std::make_unique<ExceptionData>(
                             QString(), formatText(c.string(0), a.isArray() && a.array() ? a.array()->items : none));
                     })
        .property(
            QStringLiteral("Message: String"),
            [](Call& c) {
                const ExceptionData* e = exceptionOf(c);
                return Value(e ? e->message : QString());
            },
            [](Call& c) {
                // The setter writes only when an ExceptionData stands behind self, and returns an
                // empty Value either way.
                if (ExceptionData* e = exceptionOf(c))
                    e->message = c.string(0);
                return Value();
            });
    // Errors raised by the engine and the platform, catchable by name.
    for (const char* name : {"EConvertError", "EDivByZero", "EZeroDivide", "ERangeError", "EVariantError",
                             "EScriptError", "EInvalidCast", "EOutOfMemory", "EDatabaseError", "EInOutError"}) {
        // Each class names Exception, added above, as its parent and gets the same one-argument
        // constructor, so a script can raise and catch it by its own name.
        unit.addClass(QLatin1String(name), QStringLiteral("Exception"))
            .constructor(QStringLiteral("constructor Create(Msg: String = '')"), exceptionCreate);
    }
}

}  // namespace varen::script
