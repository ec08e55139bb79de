#pragma once
// Compile-time descriptions: types, routines (script or native), classes and
// records. They are built once (by a unit or by the compiler) and never change
// afterwards, so compiled programs can share them between runs and threads.
#include "scripting/engine/source_pos.h"
#include "scripting/engine/value.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace varen::script {

class Arena;
class Call;
class HostObject;
struct CallExpr;
struct ClassInfo;
struct RecordInfo;
struct Stmt;

enum class TypeKind : std::uint8_t {
    Void,
    Integer,
    Float,
    Boolean,
    String,
    Variant,
    Nil,  // the type of the literal nil
    Object,  // an instance of a class (cls)
    ClassRef,  // a class used as a value: TQuery in TQuery.Create
    StaticArray,  // array[low..high] of element
    DynArray,  // array of element
    ConstArray,  // "array of const": open parameter taking [a, b, c]
    Record,
};

struct Type {
    TypeKind kind = TypeKind::Void;
    QString name;
    const Type* element = nullptr;  // arrays
    qint64 low = 0, high = -1;  // static arrays
    const ClassInfo* cls = nullptr;  // Object, ClassRef
    const RecordInfo* record = nullptr;

    bool is(TypeKind k) const { return kind == k; }
    bool isNumeric() const { return kind == TypeKind::Integer || kind == TypeKind::Float; }
    bool isArray() const
    {
        return kind == TypeKind::StaticArray || kind == TypeKind::DynArray || kind == TypeKind::ConstArray;
    }
    // Copied on assignment rather than shared.
    bool isValueAggregate() const { return kind == TypeKind::StaticArray || kind == TypeKind::Record; }
    // The value a fresh variable of this type holds; the scalars inline, as every call
    // of a routine sets its locals to them.
    Value defaultValue() const
    {
        switch (kind) {
            case TypeKind::Integer:
                return Value(qint64(0));
            case TypeKind::Float:
                return Value(0.0);
            case TypeKind::Boolean:
                return Value(false);
            case TypeKind::String:
                return Value(QString());
            default:
                return compositeDefault();
        }
    }
    QString displayName() const;

    static const Type* voidType();
    static const Type* integer();
    static const Type* floatType();
    static const Type* boolean();
    static const Type* string();
    static const Type* variant();
    static const Type* nil();
    static const Type* constArray();

private:
    Value compositeDefault() const;
};

enum class ParamMode : std::uint8_t { Value, Var, Const };

struct Param {
    QString name;
    const Type* type = nullptr;
    ParamMode mode = ParamMode::Value;
    bool hasDefault = false;
    Value defaultValue;  // scalars and strings only: shared between threads
};

using NativeFunction = std::function<Value(Call&)>;
using NativeConstructor = std::function<std::unique_ptr<HostObject>(Call&)>;

enum class RoutineKind : std::uint8_t { Function, Procedure, Constructor, Destructor };

// A function, procedure or method, implemented natively or by the script.
struct Routine {
    QString name;
    std::vector<Param> params;
    const Type* result = nullptr;  // null for procedures, constructors, destructors
    RoutineKind kind = RoutineKind::Procedure;
    const ClassInfo* owner = nullptr;  // methods
    SourcePos declared;

    NativeFunction native;
    NativeConstructor nativeConstructor;
    // A native registered with its C++ signature: the function, and what makes the node
    // that calls it directly (typed_native.h).
    void (*typedFunction)() = nullptr;
    CallExpr* (*typedCall)(Arena&, const Routine&) = nullptr;

    // Script routines: the body and the frame laid out by the compiler.
    const Stmt* body = nullptr;
    int frameSize = 0;  // parameters, then Result, then locals
    int resultSlot = -1;
    std::vector<const Type*> localTypes;  // types of slots after the parameters

    // Every slot of the frame holds a plain value (by-value Integer, Float or Boolean
    // parameters; Integer, Float, Boolean or object result and locals): the frame is
    // written without releasing and popped without clearing (see ScriptCall).
    bool plainFrame = false;
    std::vector<Value> localDefaults;  // of the slots after the parameters, when plainFrame

    int depth = 1;  // 1 at the outer level; a routine declared in a routine is one deeper
    bool forwardOnly = false;  // declared with "forward", body still to come
    int intrinsic = 0;  // standard procedures compiled inline (Length, Inc...)

    int requiredArgs() const;
};

struct Property {
    QString name;
    const Type* type = nullptr;
    const Routine* getter = nullptr;  // or a field
    const Routine* setter = nullptr;
    int readField = -1, writeField = -1;
};

struct Field {
    QString name;
    const Type* type = nullptr;
    int index = 0;  // in the object's field vector, counting the ancestors'
};

struct Member {
    enum class Kind : std::uint8_t { Methods, Property, Field };
    Kind kind = Kind::Methods;
    std::vector<const Routine*> methods;  // overloads
    const Property* property = nullptr;
    const Field* field = nullptr;
};

struct ClassInfo {
    QString name;
    const ClassInfo* parent = nullptr;
    const Type* instanceType = nullptr;  // TypeKind::Object of this class
    const Type* refType = nullptr;  // TypeKind::ClassRef of this class
    bool isException = false;
    int fieldCount = 0;  // with the ancestors'
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<Property>> properties;
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<const Type*> fieldTypes;  // all fields, ancestors first
    QHash<QString, Member> members;  // by lower-case name

    const Member* findMember(const QString& lowerName) const;
    bool inheritsFrom(const ClassInfo* other) const;
};

struct RecordInfo {
    QString name;
    std::vector<Field> fields;
    const Field* findField(const QString& lowerName) const;
};

}  // namespace varen::script
