/*
 * Recursive-descent parsing of type expressions, constant literals and routine headings over a
 * TokenStream. A TypeScope resolves names and keeps each type built. parseHeading drives the
 * others: each parameter's type comes from parseType, and its default comes from parseConstant.
 * That default is then checked by fitsConstant and normalised by constantAs. Problems are reported
 * through the stream's error and expected calls, at the position of the construct being parsed.
 */
#include "scripting/engine/declarations.h"

namespace varen::script {

namespace {
// Array bounds must be constants of kind Integer; a Float or String constant is reported at the
// position where the bound starts.
qint64 parseBound(TokenStream& ts, TypeScope& scope)
{
    const SourcePos pos = ts.tok().pos;
    const Value v = parseConstant(ts, scope);
    if (!v.isInteger())
        ts.error(QStringLiteral("Integer constant expected"), pos);
    return v.integer();
}
}  // namespace

const Type* parseType(TokenStream& ts, TypeScope& scope)
{
    const SourcePos pos = ts.tok().pos;
    if (ts.accept(Tok::KwArray)) {
        // Holds one (low, high) pair per comma-separated dimension. It stays empty when there are
        // no brackets, which makes a dynamic or const array.
        std::vector<std::pair<qint64, qint64>> dims;
        if (ts.accept(Tok::LBracket)) {
            do {
                const qint64 lo = parseBound(ts, scope);
                ts.expect(Tok::DotDot);
                const qint64 hi = parseBound(ts, scope);
                // Rejects reversed bounds and any dimension of more than 2^24 elements. For
                // example, [0..16777215] has hi - lo = 16777215 and passes, while [0..16777216]
                // fails.
                if (hi < lo || hi - lo >= (qint64(1) << 24))
                    ts.error(QStringLiteral("Invalid array bounds"), pos);
                dims.emplace_back(lo, hi);
            } while (ts.accept(Tok::Comma));
            ts.expect(Tok::RBracket);
        }
        ts.expect(Tok::KwOf);
        // "of const" is taken only without bounds. With bounds, const reaches parseType, which
        // expects a type name and reports an error.
        if (dims.empty() && ts.accept(Tok::KwConst))
            return Type::constArray();
        const Type* element = parseType(ts, scope);
        if (dims.empty()) {
            Type t;
            t.kind = TypeKind::DynArray;
            t.element = element;
            return scope.keepType(t);
        }
        // Builds from the last dimension outwards, so array[1..2, 3..4] of T becomes an array 1..2
        // whose elements are arrays 3..4 of T. Each level is handed to the scope to keep.
        for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
            Type t;
            t.kind = TypeKind::StaticArray;
            t.low = it->first;
            t.high = it->second;
            t.element = element;
            element = scope.keepType(t);
        }
        return element;
    }
    if (ts.kind() != Tok::Identifier)
        ts.expected(QStringLiteral("Type"));
    const QString name = ts.identifier();
    // Lookup uses the lowercase name, so type names are case-insensitive; the error quotes the
    // name as written.
    const Type* t = scope.findType(name.toLower());
    if (!t)
        ts.error(QStringLiteral("Unknown type \"%1\"").arg(name), pos);
    return t;
}

Value parseConstant(TokenStream& ts, TypeScope& scope)
{
    const Token t = ts.tok();
    bool negative = false;
    // A sign is allowed only directly before a numeric literal.
    if (ts.kind() == Tok::Minus || ts.kind() == Tok::Plus) {
        negative = ts.kind() == Tok::Minus;
        ts.advance();
        if (ts.kind() != Tok::IntLiteral && ts.kind() != Tok::FloatLiteral)
            ts.expected(QStringLiteral("Number"));
    }
    switch (ts.kind()) {
        case Tok::IntLiteral: {
            const qint64 v = ts.tok().intValue;
            ts.advance();
            // Negation is done in unsigned arithmetic, which wraps rather than overflowing a
            // signed negation of the smallest qint64.
            return Value(negative ? qint64(0 - quint64(v)) : v);
        }
        case Tok::FloatLiteral: {
            const double v = ts.tok().floatValue;
            ts.advance();
            return Value(negative ? -v : v);
        }
        case Tok::StringLiteral: {
            QString s = ts.tok().stringValue;
            ts.advance();
            return Value(std::move(s));
        }
        case Tok::KwTrue:
            ts.advance();
            return Value(true);
        case Tok::KwFalse:
            ts.advance();
            return Value(false);
        case Tok::KwNil:
            ts.advance();
            return Value::object(nullptr);
        case Tok::Identifier: {
            const QString name = ts.identifier();
            Value v;
            // Named constants from the scope come first, by lowercase name. Only when none matches
            // is null, in any letter case, taken as the Null value.
            if (scope.findConstant(name.toLower(), v))
                return v;
            // "= Null" as a default: nil for objects, Null for variants.
            if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return Value::null();
            ts.error(QStringLiteral("Constant expected"), t.pos);
        }
        default:
            ts.expected(QStringLiteral("Constant"));
    }
}

// Integer constants become Float for Float types, so a default of 1 for x: Float is stored as 1.0.
// Object, dynamic-array and const-array types always get a nil value whatever v is; in
// parseHeading, fitsConstant has already limited v to nil or Null for them.
Value constantAs(const Value& v, const Type* t)
{
    switch (t->kind) {
        case TypeKind::Float:
            return v.isInteger() ? Value(double(v.integer())) : v;
        case TypeKind::Object:
            return Value::object(nullptr);
        case TypeKind::DynArray:
        case TypeKind::ConstArray:
            return Value::array(nullptr);
        default:
            return v;
    }
}

namespace {
// Decides whether a default value is allowed for type t. Float accepts any number, which
// constantAs later turns into Float. Variant accepts everything except object values, so nil is
// refused. Object and array types accept only nil or Null. Every other type kind, such as records
// or static arrays, accepts no default at all.
bool fitsConstant(const Value& v, const Type* t)
{
    switch (t->kind) {
        case TypeKind::Integer:
            return v.isInteger();
        case TypeKind::Float:
            return v.isNumber();
        case TypeKind::String:
            return v.isString();
        case TypeKind::Boolean:
            return v.isBoolean();
        case TypeKind::Variant:
            return !v.isObject();
        case TypeKind::Object:
        case TypeKind::DynArray:
        case TypeKind::ConstArray:
            return (v.isObject() && !v.object()) || v.isNull();
        default:
            return false;
    }
}
}  // namespace

// The routine keyword must be the current token. A dotted name moves the first identifier into
// ownerName. A function must declare a result type, and the other kinds must not.
Heading parseHeading(TokenStream& ts, TypeScope& scope)
{
    Heading h;
    switch (ts.kind()) {
        case Tok::KwFunction:
            h.kind = RoutineKind::Function;
            break;
        case Tok::KwProcedure:
            h.kind = RoutineKind::Procedure;
            break;
        case Tok::KwConstructor:
            h.kind = RoutineKind::Constructor;
            break;
        case Tok::KwDestructor:
            h.kind = RoutineKind::Destructor;
            break;
        default:
            ts.expected(QStringLiteral("\"procedure\" or \"function\""));
    }
    ts.advance();
    // h.pos ends up at the last name read, which is the method name in TFoo.Bar.
    h.name = ts.identifier(&h.pos);
    if (ts.accept(Tok::Dot)) {
        h.ownerName = h.name;
        h.name = ts.identifier(&h.pos);
    }
    if (ts.accept(Tok::LParen)) {
        if (ts.kind() != Tok::RParen) {
            do {
                ParamMode mode = ParamMode::Value;
                // out is treated exactly like var.
                if (ts.accept(Tok::KwVar) || ts.accept(Tok::KwOut))
                    mode = ParamMode::Var;
                else if (ts.accept(Tok::KwConst))
                    mode = ParamMode::Const;
                std::vector<QString> names;
                names.push_back(ts.identifier());
                while (ts.accept(Tok::Comma))
                    names.push_back(ts.identifier());
                // Only var and out parameters may leave out the type, and they then take Variant.
                const Type* type = Type::variant();
                if (ts.accept(Tok::Colon))
                    type = parseType(ts, scope);
                else if (mode != ParamMode::Var)
                    ts.expected(QStringLiteral("\":\""));
                Param p;
                p.type = type;
                p.mode = mode;
                if (ts.kind() == Tok::Eq) {
                    const SourcePos pos = ts.tok().pos;
                    ts.advance();
                    if (mode == ParamMode::Var)
                        ts.error(QStringLiteral("A var parameter cannot have a default value"), pos);
                    Value v;
                    if (ts.kind() == Tok::Semicolon || ts.kind() == Tok::RParen)
                        v = type->defaultValue();  // "x: T = )": the type's empty value
                    else
                        v = parseConstant(ts, scope);
                    // Checked before constantAs, so a default of 1 for a String parameter is
                    // refused rather than converted.
                    if (!fitsConstant(v, type))
                        ts.error(QStringLiteral("Default value does not fit type \"%1\"").arg(type->displayName()),
                                 pos);
                    p.hasDefault = true;
                    p.defaultValue = constantAs(v, type);
                } else {
                    // Once an earlier parameter has a default, every later group needs one too.
                    // With x: Integer = 0; y: Integer the error is raised after y's type.
                    for (const Param& q : h.params)
                        if (q.hasDefault)
                            ts.error(QStringLiteral("Default value expected"), ts.tok().pos);
                }
                // A group such as a, b: T = 1 yields one Param per name, each with the same type,
                // mode and default.
                for (QString& n : names) {
                    p.name = std::move(n);
                    h.params.push_back(p);
                }
            } while (ts.accept(Tok::Semicolon));
        }
        ts.expect(Tok::RParen);
    }
    if (ts.accept(Tok::Colon)) {
        // Procedure, constructor and destructor headings may not declare a result.
        if (h.kind != RoutineKind::Function)
            ts.error(QStringLiteral("Only a function has a result type"), ts.tok().pos);
        h.result = parseType(ts, scope);
    } else if (h.kind == RoutineKind::Function) {
        ts.expected(QStringLiteral("\":\""));
    }
    return h;
}

}  // namespace varen::script
