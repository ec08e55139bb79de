/*
 * Creates the built-in types as function-local statics, each built on first call and always
 * returned at the same address, and holds the out-of-line parts of types, routines, classes and
 * records. Fresh values for aggregate types are built recursively: a static array or record asks
 * each element or field type for its own defaultValue(). Class lookups walk the parent chain from
 * the class itself upward.
 */
#include "scripting/engine/types.h"

namespace varen::script {

namespace {
Type makeBasic(TypeKind kind, const char* name)
{
    Type t;
    t.kind = kind;
    t.name = QString::fromLatin1(name);
    return t;
}
}  // namespace

const Type* Type::voidType()
{
    static const Type t = makeBasic(TypeKind::Void, "void");
    return &t;
}
const Type* Type::integer()
{
    static const Type t = makeBasic(TypeKind::Integer, "Integer");
    return &t;
}
const Type* Type::floatType()
{
    static const Type t = makeBasic(TypeKind::Float, "Float");
    return &t;
}
const Type* Type::boolean()
{
    static const Type t = makeBasic(TypeKind::Boolean, "Boolean");
    return &t;
}
const Type* Type::string()
{
    static const Type t = makeBasic(TypeKind::String, "String");
    return &t;
}
const Type* Type::variant()
{
    static const Type t = makeBasic(TypeKind::Variant, "Variant");
    return &t;
}
const Type* Type::nil()
{
    static const Type t = makeBasic(TypeKind::Nil, "nil");
    return &t;
}
const Type* Type::constArray()
{
    // The element type is Variant, so the items of an "array of const" argument are typed Variant.
    static const Type t = [] {
        Type c = makeBasic(TypeKind::ConstArray, "array of const");
        c.element = Type::variant();
        return c;
    }();
    return &t;
}

Value Type::compositeDefault() const
{
    switch (kind) {
        case TypeKind::Integer:
        case TypeKind::Float:
        case TypeKind::Boolean:
        case TypeKind::String:
            // defaultValue() returns these kinds itself before delegating here, so they only fall
            // through to the empty Value below.
            break;  // defaultValue() gives them
        case TypeKind::Object:
        case TypeKind::ClassRef:
        case TypeKind::Nil:
            return Value::object(nullptr);
        case TypeKind::DynArray:
        case TypeKind::ConstArray:
            return Value::array(nullptr);
        case TypeKind::StaticArray: {
            // Each call allocates a new ArrayData, so every variable of a static array type starts
            // with its own storage.
            auto* a = new ArrayData;
            a->low = low;
            a->isStatic = true;
            // The bounds are inclusive: low 1, high 5 gives 5 items. An empty range such as the
            // default low 0, high -1 gives 0, and the reserve clamps a negative count so it never
            // wraps through size_t.
            const qint64 n = high - low + 1;
            a->items.reserve(size_t(n > 0 ? n : 0));
            for (qint64 i = 0; i < n; ++i)
                a->items.push_back(element->defaultValue());
            return Value::array(a);
        }
        case TypeKind::Record: {
            auto* r = new RecordData;
            r->fields.reserve(record->fields.size());
            // One default per declared field, in declaration order, so value positions match
            // RecordInfo::fields.
            for (const Field& f : record->fields)
                r->fields.push_back(f.type->defaultValue());
            return Value::record(r);
        }
        case TypeKind::Variant:
        case TypeKind::Void:
            break;
    }
    return Value();
}

QString Type::displayName() const
{
    // A declared name always wins. Only anonymous types get a structural name, e.g. an unnamed
    // static array 1..3 of Integer shows as "array [1..3] of Integer".
    if (!name.isEmpty())
        return name;
    switch (kind) {
        case TypeKind::StaticArray:
            return QStringLiteral("array [%1..%2] of %3").arg(low).arg(high).arg(element->displayName());
        case TypeKind::DynArray:
            return QStringLiteral("array of ") + element->displayName();
        case TypeKind::ClassRef:
            return QStringLiteral("class of ") + cls->name;
        default:
            return QStringLiteral("?");
    }
}

int Routine::requiredArgs() const
{
    int n = 0;
    // Counts every parameter lacking a default, wherever it sits: for (a, b = 1, c) the result is
    // 2.
    for (const Param& p : params)
        if (!p.hasDefault)
            ++n;
    return n;
}

const Member* ClassInfo::findMember(const QString& lowerName) const
{
    // This class is searched first, then each ancestor, so the nearest declaration of a name hides
    // an ancestor's member of that name.
    for (const ClassInfo* c = this; c; c = c->parent) {
        auto it = c->members.constFind(lowerName);
        if (it != c->members.cend())
            return &*it;
    }
    return nullptr;
}

bool ClassInfo::inheritsFrom(const ClassInfo* other) const
{
    // The walk starts at this class, so a class counts as inheriting from itself.
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == other)
            return true;
    return false;
}

const Field* RecordInfo::findField(const QString& lowerName) const
{
    // Field names are lower-cased on each comparison, so lowerName must already be lower-case; the
    // first match wins.
    for (const Field& f : fields)
        if (f.name.toLower() == lowerName)
            return &f;
    return nullptr;
}

}  // namespace varen::script
