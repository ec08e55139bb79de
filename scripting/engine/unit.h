#pragma once
// A unit: a named set of native functions, variables, constants, types and
// classes that the host builds once and hands to the Engine. Declarations are
// written in the script language itself, as a script would read them:
//
//   auto unit = std::make_shared<Unit>("UEtiquette");
//   unit->addFunction("function cadre(valeur: String; longueur: Integer;"
//                     " justification: String = 'G'): String",
//                     [](Call& c) { return Value(pad(c.string(0), c.integer(1), c.string(2))); });
//   unit->addFunction("procedure DecodeDate(d: Float; var y, m, day: Integer)",
//                     [](Call& c) { ...; c.setVar(1, y); ...; return Value(); });
//   VariableHandle noBon = unit->addVariable("NoBon: Integer", VariableAccess::ReadOnly);
//   VariableHandle resultat = unit->addVariable("Resultat: String", VariableAccess::ReadWriteText);
//   unit->addType("tableauOfInt = array[0..256] of Integer");
//   unit->addClass("TQuery")
//       .constructor("constructor Create(Query: String)",
//                    [](Call& c) { return std::make_unique<Query>(c.string(0)); })
//       .method("procedure Next(x: Integer = 1)", [](Call& c) { c.self<Query>()->next(c.integer(0)); return Value(); })
//       .method("function eof: Boolean", [](Call& c) { return Value(c.self<Query>()->eof()); })
//       .property("Count: Integer", [](Call& c) { return Value(c.self<Query>()->count()); })
//       .destructor("destructor Free");
//
// A malformed declaration is a programming error of the host: std::logic_error.
#include "scripting/engine/typed_native.h"
#include "scripting/engine/types.h"

#include <QString>

#include <initializer_list>
#include <memory>

namespace varen::script {

class Unit;

enum class VariableAccess {
    ReadOnly,
    ReadWrite,
    // A String variable to which a script may assign any value: the text form is
    // stored (Integer in decimal, Float as FloatToStr, Boolean as True/False).
    ReadWriteText,
};

// Names a host variable for Execution::setVariable / variable.
struct VariableHandle {
    const Unit* unit = nullptr;
    int index = -1;
};

class ClassBuilder {
public:
    ClassBuilder(Unit& unit, ClassInfo& cls) : unit_(unit), cls_(cls) {}
    // "constructor Create(Query: String; laTransaction: TibTransaction = nil)"; fn
    // returns the host object (null leaves the object with nothing behind it).
    ClassBuilder& constructor(const QString& declaration, NativeConstructor fn);
    // "function eof: Boolean", "procedure Next(x: Integer)": fn sees Call::self.
    ClassBuilder& method(const QString& declaration, NativeFunction fn);
    // "destructor Free": frees the host object; the object is then unusable.
    ClassBuilder& destructor(const QString& declaration);
    // "property Count: Integer read GetCount write SetCount" (members of the class).
    ClassBuilder& property(const QString& declaration);
    // "Count: Integer" with native accessors; the setter gets the value as argument 0.
    ClassBuilder& property(const QString& declaration, NativeFunction getter, NativeFunction setter = {});
    // "FFields: TFields": a slot in every object, read and written by scripts.
    ClassBuilder& field(const QString& declaration);
    const ClassInfo* info() const { return &cls_; }

private:
    Routine& addRoutine(const QString& declaration, RoutineKind expected);
    Unit& unit_;
    ClassInfo& cls_;
};

// What a name means in a unit.
struct UnitEntry {
    enum class Kind { Routines, Variable, Constant, Type };
    Kind kind = Kind::Routines;
    std::vector<const Routine*> routines;  // overloads
    int variable = -1;
    const Type* type = nullptr;  // of the variable or constant, or the type named
    Value constant;
};

// One declaration of a unit as the host wrote it, for tools that list what scripts may
// use (the editor's completion, call tips and list of functions). Class members carry
// their class's name; a class's own entry says its parent in its text.
struct UnitDeclaration {
    enum class Kind {
        Function,
        Procedure,
        Variable,
        Constant,
        Type,
        Class,
        Constructor,
        Destructor,
        Method,
        Property,
        Field
    };
    Kind kind = Kind::Function;
    QString name;
    QString text;  // "function cadre(source, aAjouter: String; nombre: Integer): String"
    QString owner;  // the class of a member, empty otherwise
};

struct UnitVariable {
    QString name;
    const Type* type = nullptr;
    VariableAccess access = VariableAccess::ReadWrite;
};

class Unit {
public:
    explicit Unit(QString name);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    const QString& name() const;

    // Several functions may share a name if their parameters differ (overloads).
    void addFunction(const QString& declaration, NativeFunction fn);
    // A native whose C++ signature gives its types: String as const QString&, Integer as
    // qint64, Float as double, Boolean as bool, void for a procedure; a first Call&
    // parameter, if any, reaches the run (Call::host). Calls pass the arguments as those
    // values, with nothing boxed. The declaration must say the same types, by value
    // (std::logic_error otherwise).
    //   unit->addFunction("function Twice(s: String): String", +[](const QString& s) { return s + s; });
    template <class R, class... A>
    void addFunction(const QString& declaration, R (*fn)(A...))
    {
        addTyped<false, R, A...>(declaration, fn);
    }
    template <class R, class... A>
    void addFunction(const QString& declaration, R (*fn)(Call&, A...))
    {
        addTyped<true, R, A...>(declaration, fn);
    }
    VariableHandle addVariable(const QString& declaration, VariableAccess access = VariableAccess::ReadWrite);
    // "MaxLen = 10", "Separateur: String = ';'".
    void addConstant(const QString& declaration);
    // "tableauOfInt0 = array of Integer".
    const Type* addType(const QString& declaration);
    ClassBuilder addClass(const QString& name, const QString& parent = QStringLiteral("TObject"));
    const ClassInfo* findClass(const QString& name) const;

    // For the compiler.
    const UnitEntry* find(const QString& lowerName) const;
    const std::vector<UnitVariable>& variables() const;
    // Every declaration, in the order the host made them.
    const std::vector<UnitDeclaration>& declarations() const;

    // The engine's standard unit (types, TObject, Exception, standard functions).
    static std::shared_ptr<const Unit> system();

private:
    template <bool WithCall, class R, class... A>
    void addTyped(const QString& declaration, typed::Function<WithCall, R, A...> fn)
    {
        Routine& r = addNative(declaration, [fn](Call& c) {
            return typed::callBoxed<WithCall, R, A...>(fn, c, std::index_sequence_for<A...>{});
        });
        checkTyped(r, declaration, {typed::Param<A>::kind...}, typed::resultKind<R>());
        r.typedFunction = reinterpret_cast<void (*)()>(fn);
        r.typedCall = &typed::makeNode<WithCall, R, A...>;
    }
    Routine& addNative(const QString& declaration, NativeFunction fn);
    static void checkTyped(const Routine& r, const QString& declaration, std::initializer_list<TypeKind> params,
                           TypeKind result);
    friend class ClassBuilder;
    friend class UnitTypes;
    struct Impl;
    std::unique_ptr<Impl> d;
    Unit(QString name, bool isSystem);
    static Unit* buildSystem();
    void addIntrinsic(const QString& name, int id);
    void addTypeName(const QString& lowerName, const Type* type);
    void declare(UnitDeclaration::Kind kind, const QString& name, const QString& text, const QString& owner = {});
};

}  // namespace varen::script
