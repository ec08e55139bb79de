/*
 * Registers host declarations in a unit. Each add call parses a declaration string with a
 * TokenStream, resolving names through a UnitTypes scope. It then builds the type, routine,
 * variable, constant, class, field or property described, and stores it in the unit's Impl under
 * its lower-case name. Finally it appends the declaration's text to the unit's list of
 * declarations. Any parse error or name clash throws std::logic_error carrying the declaration
 * text. ClassBuilder adds members to one ClassInfo of its unit, resolving names through the same
 * kind of scope.
 */
#include "scripting/engine/unit.h"

#include "scripting/engine/declarations.h"
#include "scripting/engine/lexer.h"

#include <deque>
#include <stdexcept>

namespace varen::script {

struct Unit::Impl {
    QString name;
    bool isSystem = false;
    // One entry per lower-case name: a type, a constant, a variable index or a list of routine
    // overloads.
    QHash<QString, UnitEntry> entries;
    // Deques: push_back never moves existing elements, so the Type and ClassInfo pointers already
    // handed out stay valid as more are added.
    std::deque<Type> types;
    std::deque<ClassInfo> classes;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<UnitVariable> variables;
    std::vector<UnitDeclaration> declarations;
};

// Declarations of a unit see its own names, then the standard unit's.
class UnitTypes final : public TypeScope {
public:
    explicit UnitTypes(Unit& unit) : unit_(unit) {}
    const Type* findType(const QString& lowerName) override
    {
        // The unit's own names are searched before the standard unit's, so a local name hides a
        // standard one.
        for (const Unit* u : chain()) {
            const UnitEntry* e = u->find(lowerName);
            if (e && e->kind == UnitEntry::Kind::Type)
                return e->type;
        }
        return nullptr;
    }
    bool findConstant(const QString& lowerName, Value& value) override
    {
        for (const Unit* u : chain()) {
            const UnitEntry* e = u->find(lowerName);
            if (e && e->kind == UnitEntry::Kind::Constant) {
                value = e->constant;
                return true;
            }
        }
        return false;
    }
    // Types created while parsing are kept by the unit owning the scope, at an address that stays
    // valid for the unit's life.
    const Type* keepType(Type type) override
    {
        unit_.d->types.push_back(std::move(type));
        return &unit_.d->types.back();
    }

private:
    std::vector<const Unit*> chain() const
    {
        std::vector<const Unit*> c{&unit_};
        // The standard unit searches only itself.
        if (!unit_.d->isSystem)
            c.push_back(Unit::system().get());
        return c;
    }
    Unit& unit_;
};

namespace {

[[noreturn]] void badDeclaration(const QString& declaration, const QString& why)
{
    throw std::logic_error(QStringLiteral("Bad script declaration \"%1\": %2").arg(declaration, why).toStdString());
}

// Runs a declaration parser, turning its errors into logic_error.
template <class F>
auto parseDeclaration(const QString& declaration, F&& parse)
{
    // After the parser runs, one trailing semicolon is optional and anything further is an error:
    // "X: Integer" and "X: Integer;" both pass, "X: Integer Y" fails.
    try {
        TokenStream ts(declaration);
        auto result = parse(ts);
        ts.accept(Tok::Semicolon);
        if (ts.kind() != Tok::Eof)
            ts.expected(QStringLiteral("End of declaration"));
        return result;
    } catch (const CompileError& e) {
        // badDeclaration never returns, so control cannot fall off the end of this function.
        badDeclaration(declaration, e.message);
    }
}

}  // namespace

// Units made through this constructor are never the standard unit.
Unit::Unit(QString name) : Unit(std::move(name), false) {}

Unit::Unit(QString name, bool isSystem) : d(std::make_unique<Impl>())
{
    d->name = std::move(name);
    d->isSystem = isSystem;
}

Unit::~Unit() = default;

const QString& Unit::name() const
{
    return d->name;
}

const UnitEntry* Unit::find(const QString& lowerName) const
{
    auto it = d->entries.constFind(lowerName);
    return it == d->entries.cend() ? nullptr : &*it;
}

const std::vector<UnitVariable>& Unit::variables() const
{
    return d->variables;
}

const std::vector<UnitDeclaration>& Unit::declarations() const
{
    return d->declarations;
}

void Unit::declare(UnitDeclaration::Kind kind, const QString& name, const QString& text, const QString& owner)
{
    // simplified() trims the text and collapses each whitespace run to one space, so "F(a:\n
    // Integer)" is listed as "F(a: Integer)".
    d->declarations.push_back({kind, name, text.simplified(), owner});
}

namespace {

// Functions and procedures of a class are both listed as methods; constructors and destructors
// keep their own kind in and out of classes.
UnitDeclaration::Kind declarationKind(RoutineKind k, bool member)
{
    switch (k) {
        case RoutineKind::Function:
            return member ? UnitDeclaration::Kind::Method : UnitDeclaration::Kind::Function;
        case RoutineKind::Procedure:
            return member ? UnitDeclaration::Kind::Method : UnitDeclaration::Kind::Procedure;
        case RoutineKind::Constructor:
            return UnitDeclaration::Kind::Constructor;
        case RoutineKind::Destructor:
            return UnitDeclaration::Kind::Destructor;
    }
    return UnitDeclaration::Kind::Function;
}

}  // namespace

void Unit::addFunction(const QString& declaration, NativeFunction fn)
{
    addNative(declaration, std::move(fn));
}

// Matches the parsed heading against the kinds of the C++ signature: same parameter count, same
// result kind (Void when there is none), and the same kind for each parameter in order.
void Unit::checkTyped(const Routine& r, const QString& declaration, std::initializer_list<TypeKind> params,
                      TypeKind result)
{
    bool same = r.params.size() == params.size() && (r.result ? r.result->kind : TypeKind::Void) == result;
    size_t i = 0;
    for (TypeKind k : params) {
        // The count is compared first, so the loop never indexes past the end of r.params; it
        // stops at the first mismatch.
        if (!same)
            break;
        // A var parameter is refused because the typed node passes each argument as an evaluated
        // value, with nothing to write back.
        same = r.params[i].type->kind == k && r.params[i].mode != ParamMode::Var;
        ++i;
    }
    if (!same)
        badDeclaration(declaration, QStringLiteral("the C++ function has other types"));
}

Routine& Unit::addNative(const QString& declaration, NativeFunction fn)
{
    UnitTypes scope(*this);
    // The heading may name types of this unit and of the standard unit.
    Heading h = parseDeclaration(declaration, [&](TokenStream& ts) { return parseHeading(ts, scope); });
    // Constructors and destructors are accepted only through ClassBuilder.
    if (h.kind != RoutineKind::Function && h.kind != RoutineKind::Procedure)
        badDeclaration(declaration, QStringLiteral("function or procedure expected"));
    auto r = std::make_unique<Routine>();
    r->name = h.name;
    r->params = std::move(h.params);
    r->result = h.result;
    r->kind = h.kind;
    r->native = std::move(fn);
    // A routines entry without a variable or type takes the new routine as another overload; an
    // entry of any other kind is a clash.
    UnitEntry& e = d->entries[h.name.toLower()];
    if (e.kind != UnitEntry::Kind::Routines || e.variable >= 0 || e.type)
        badDeclaration(declaration, QStringLiteral("name already used"));
    // The entry keeps a raw pointer; ownership moves to d->routines below, and moving the
    // unique_ptr leaves the Routine's address unchanged.
    e.routines.push_back(r.get());
    declare(declarationKind(h.kind, false), h.name, declaration);
    d->routines.push_back(std::move(r));
    // Returned by reference so the caller can still set fields of the stored Routine.
    return *d->routines.back();
}

// insert replaces any entry of the same name, and nothing is added to the declarations list.
void Unit::addTypeName(const QString& lowerName, const Type* type)
{
    UnitEntry e;
    e.kind = UnitEntry::Kind::Type;
    e.type = type;
    d->entries.insert(lowerName, e);
}

// Intrinsics get no parameters and no result type; only the id ties them to their inline code. A
// repeated name adds another overload.
void Unit::addIntrinsic(const QString& name, int id)
{
    auto r = std::make_unique<Routine>();
    r->name = name;
    r->kind = RoutineKind::Function;
    r->intrinsic = id;
    d->entries[name.toLower()].routines.push_back(r.get());
    // Compiled inline, with no heading of their own: listed by name.
    declare(UnitDeclaration::Kind::Function, name, name);
    d->routines.push_back(std::move(r));
}

VariableHandle Unit::addVariable(const QString& declaration, VariableAccess access)
{
    UnitTypes scope(*this);
    // Expected form: "Name: Type".
    UnitVariable v = parseDeclaration(declaration, [&](TokenStream& ts) {
        UnitVariable var;
        var.name = ts.identifier();
        ts.expect(Tok::Colon);
        var.type = parseType(ts, scope);
        return var;
    });
    v.access = access;
    // Only a String variable may take ReadWriteText access.
    if (access == VariableAccess::ReadWriteText && v.type->kind != TypeKind::String)
        badDeclaration(declaration, QStringLiteral("a text variable must be a String"));
    const QString key = v.name.toLower();
    // Any existing entry is a clash here, even a routine, unlike addNative, which adds overloads.
    if (d->entries.contains(key))
        badDeclaration(declaration, QStringLiteral("name already used"));
    UnitEntry e;
    e.kind = UnitEntry::Kind::Variable;
    // Taken before the push, so it equals the position the variable will occupy in d->variables.
    e.variable = int(d->variables.size());
    e.type = v.type;
    d->entries.insert(key, e);
    declare(UnitDeclaration::Kind::Variable, v.name, declaration);
    d->variables.push_back(std::move(v));
    return {this, e.variable};
}

void Unit::addConstant(const QString& declaration)
{
    UnitTypes scope(*this);
    // Expected form: "Name [: Type] = constant".
    parseDeclaration(declaration, [&](TokenStream& ts) {
        const QString name = ts.identifier();
        const Type* type = nullptr;
        if (ts.accept(Tok::Colon))
            type = parseType(ts, scope);
        ts.expect(Tok::Eq);
        Value v = parseConstant(ts, scope);
        // Without a declared type the value decides: "Max = 10" becomes Integer, "Pi = 3.14"
        // Float; a value that is none of these four kinds gets the nil type.
        if (!type) {
            type = v.isInteger()   ? Type::integer()
                   : v.isFloat()   ? Type::floatType()
                   : v.isBoolean() ? Type::boolean()
                   : v.isString()  ? Type::string()
                                   : Type::nil();
        }
        UnitEntry e;
        e.kind = UnitEntry::Kind::Constant;
        e.type = type;
        e.constant = constantAs(v, type);
        // insert replaces any entry already holding this name.
        d->entries.insert(name.toLower(), e);
        declare(UnitDeclaration::Kind::Constant, name, declaration);
        // The result is unused; parseDeclaration only needs the parser to return something.
        return 0;
    });
}

const Type* Unit::addType(const QString& declaration)
{
    UnitTypes scope(*this);
    return parseDeclaration(declaration, [&](TokenStream& ts) {
        const QString name = ts.identifier();
        ts.expect(Tok::Eq);
        const Type* t = parseType(ts, scope);
        // A copy of the parsed type is renamed and kept, so "TNames = array of String" gets its
        // own Type whose displayName is TNames, while the parsed type stays unchanged.
        Type named = *t;
        named.name = name;
        const Type* kept = scope.keepType(named);
        UnitEntry e;
        e.kind = UnitEntry::Kind::Type;
        e.type = kept;
        d->entries.insert(name.toLower(), e);
        declare(UnitDeclaration::Kind::Type, name, declaration);
        return kept;
    });
}

ClassBuilder Unit::addClass(const QString& name, const QString& parent)
{
    const ClassInfo* parentInfo = nullptr;
    // The parent is looked up in this unit, then in the standard unit; an unknown parent throws.
    if (!parent.isEmpty()) {
        parentInfo = findClass(parent);
        if (!parentInfo && !d->isSystem)
            parentInfo = system()->findClass(parent);
        if (!parentInfo)
            badDeclaration(name, QStringLiteral("unknown parent class \"%1\"").arg(parent));
    }
    d->classes.emplace_back();
    ClassInfo& cls = d->classes.back();
    cls.name = name;
    cls.parent = parentInfo;
    // A class is an exception class when it is named Exception in any case, or its parent already
    // is one.
    cls.isException =
        name.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0 || (parentInfo && parentInfo->isException);
    if (parentInfo) {
        // Starting from the ancestors' count makes own field indexes follow theirs: under a parent
        // with 2 fields, the first own field gets index 2.
        cls.fieldCount = parentInfo->fieldCount;
        cls.fieldTypes = parentInfo->fieldTypes;
    }
    Type instance;
    instance.kind = TypeKind::Object;
    instance.name = name;
    instance.cls = &cls;
    // Each class gets two types, the instance type and the class-reference type, both kept in the
    // deque so their addresses stay fixed.
    d->types.push_back(instance);
    cls.instanceType = &d->types.back();
    Type ref;
    ref.kind = TypeKind::ClassRef;
    ref.name = name;
    ref.cls = &cls;
    d->types.push_back(ref);
    cls.refType = &d->types.back();
    UnitEntry e;
    e.kind = UnitEntry::Kind::Type;
    // The class name resolves to the instance type; the reference type is reached through
    // cls.refType.
    e.type = cls.instanceType;
    d->entries.insert(name.toLower(), e);
    declare(
        UnitDeclaration::Kind::Class, name,
        parentInfo ? QStringLiteral("%1 = class(%2)").arg(name, parentInfo->name) : name + QStringLiteral(" = class"));
    return ClassBuilder(*this, cls);
}

const ClassInfo* Unit::findClass(const QString& name) const
{
    const UnitEntry* e = find(name.toLower());
    // Only names of Object types count; a name bound to any other type gives null.
    return e && e->kind == UnitEntry::Kind::Type && e->type->kind == TypeKind::Object ? e->type->cls : nullptr;
}

std::shared_ptr<const Unit> Unit::system()
{
    // Built on first call and then shared by every caller; C++ guarantees the static is
    // initialised once, even across threads.
    static const std::shared_ptr<const Unit> unit(buildSystem());
    return unit;
}

Routine& ClassBuilder::addRoutine(const QString& declaration, RoutineKind expected)
{
    UnitTypes scope(unit_);
    Heading h = parseDeclaration(declaration, [&](TokenStream& ts) { return parseHeading(ts, scope); });
    // A plain method is requested as Procedure but may be declared as a function or a procedure.
    const bool plainMethod = expected == RoutineKind::Procedure;
    if (plainMethod ? (h.kind != RoutineKind::Function && h.kind != RoutineKind::Procedure) : h.kind != expected)
        badDeclaration(declaration, QStringLiteral("wrong kind of member"));
    auto r = std::make_unique<Routine>();
    r->name = h.name;
    r->params = std::move(h.params);
    r->result = h.result;
    r->kind = h.kind;
    r->owner = &cls_;
    // Methods of the same name become overloads; a name already used by a field or property is
    // rejected.
    Member& m = cls_.members[h.name.toLower()];
    if (m.kind != Member::Kind::Methods)
        badDeclaration(declaration, QStringLiteral("name already used"));
    m.methods.push_back(r.get());
    // Listed with the class name as owner.
    unit_.declare(declarationKind(h.kind, true), h.name, declaration, cls_.name);
    cls_.routines.push_back(std::move(r));
    return *cls_.routines.back();
}

ClassBuilder& ClassBuilder::constructor(const QString& declaration, NativeConstructor fn)
{
    addRoutine(declaration, RoutineKind::Constructor).nativeConstructor = std::move(fn);
    return *this;
}

ClassBuilder& ClassBuilder::method(const QString& declaration, NativeFunction fn)
{
    addRoutine(declaration, RoutineKind::Procedure).native = std::move(fn);
    return *this;
}

ClassBuilder& ClassBuilder::destructor(const QString& declaration)
{
    addRoutine(declaration, RoutineKind::Destructor);
    return *this;
}

ClassBuilder& ClassBuilder::field(const QString& declaration)
{
    UnitTypes scope(unit_);
    parseDeclaration(declaration, [&](TokenStream& ts) {
        auto f = std::make_unique<Field>();
        f->name = ts.identifier();
        ts.expect(Tok::Colon);
        f->type = parseType(ts, scope);
        // The index counts the ancestors' fields too, and fieldTypes is appended in the same
        // order, so fieldTypes[index] is this field's type.
        f->index = cls_.fieldCount++;
        cls_.fieldTypes.push_back(f->type);
        Member m;
        m.kind = Member::Kind::Field;
        m.field = f.get();
        // insert replaces any member of the same name.
        cls_.members.insert(f->name.toLower(), m);
        unit_.declare(UnitDeclaration::Kind::Field, f->name, declaration, cls_.name);
        cls_.fields.push_back(std::move(f));
        return 0;
    });
    return *this;
}

ClassBuilder& ClassBuilder::property(const QString& declaration)
{
    UnitTypes scope(unit_);
    parseDeclaration(declaration, [&](TokenStream& ts) {
        // The leading "property" keyword is optional.
        ts.accept(Tok::KwProperty);
        auto p = std::make_unique<Property>();
        p->name = ts.identifier();
        ts.expect(Tok::Colon);
        p->type = parseType(ts, scope);
        // Up to two "read X" or "write Y" clauses, in either order. X and Y must already be
        // members of this class or an ancestor, so fields and methods are added before the
        // property that uses them.
        for (int i = 0; i < 2 && ts.kind() == Tok::Identifier; ++i) {
            const QString word = ts.identifier().toLower();
            if (word != QLatin1String("read") && word != QLatin1String("write"))
                ts.expected(QStringLiteral("\"read\" or \"write\""));
            const QString target = ts.identifier();
            const Member* m = cls_.findMember(target.toLower());
            if (!m)
                ts.error(QStringLiteral("Unknown member \"%1\"").arg(target), ts.tok().pos);
            const bool read = word == QLatin1String("read");
            // A field target stores its index; a method target stores its first overload.
            if (m->kind == Member::Kind::Field)
                (read ? p->readField : p->writeField) = m->field->index;
            else if (m->kind == Member::Kind::Methods)
                (read ? p->getter : p->setter) = m->methods.front();
            else
                ts.error(QStringLiteral("A property cannot use another property"), ts.tok().pos);
        }
        Member m;
        m.kind = Member::Kind::Property;
        m.property = p.get();
        cls_.members.insert(p->name.toLower(), m);
        // The listed text always begins with "property", whether or not the declaration wrote it.
        QString texte = declaration.trimmed();
        if (!texte.startsWith(QLatin1String("property"), Qt::CaseInsensitive))
            texte = QStringLiteral("property ") + texte;
        unit_.declare(UnitDeclaration::Kind::Property, p->name, texte, cls_.name);
        cls_.properties.push_back(std::move(p));
        return 0;
    });
    return *this;
}

// Expected form: "Name: Type". A null getter or setter leaves that side of the property unset.
ClassBuilder& ClassBuilder::property(const QString& declaration, NativeFunction getter, NativeFunction setter)
{
    UnitTypes scope(unit_);
    auto p = std::make_unique<Property>();
    // p is created outside the parser so that it outlives the parse; the lambda only fills in its
    // name and type.
    parseDeclaration(declaration, [&](TokenStream& ts) {
        p->name = ts.identifier();
        ts.expect(Tok::Colon);
        p->type = parseType(ts, scope);
        return 0;
    });
    if (getter) {
        // The getter becomes a parameterless native function of this class returning the
        // property's type.
        auto r = std::make_unique<Routine>();
        r->name = p->name;
        r->kind = RoutineKind::Function;
        r->result = p->type;
        r->owner = &cls_;
        r->native = std::move(getter);
        p->getter = r.get();
        cls_.routines.push_back(std::move(r));
    }
    if (setter) {
        // The setter becomes a native procedure taking one by-value parameter named Value of the
        // property's type.
        auto r = std::make_unique<Routine>();
        r->name = p->name;
        r->kind = RoutineKind::Procedure;
        r->owner = &cls_;
        Param value;
        value.name = QStringLiteral("Value");
        value.type = p->type;
        r->params.push_back(value);
        r->native = std::move(setter);
        p->setter = r.get();
        cls_.routines.push_back(std::move(r));
    }
    Member m;
    m.kind = Member::Kind::Property;
    m.property = p.get();
    cls_.members.insert(p->name.toLower(), m);
    // The declaration had no "property" keyword, so it is added for the listing.
    unit_.declare(UnitDeclaration::Kind::Property, p->name, QStringLiteral("property ") + declaration.trimmed(),
                  cls_.name);
    cls_.properties.push_back(std::move(p));
    return *this;
}

}  // namespace varen::script
