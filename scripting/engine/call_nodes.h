#pragma once
// Calls of script routines, native functions and methods, constructors and
// destructors. Missing arguments were replaced by their defaults when compiling.
#include "scripting/engine/expr_nodes.h"

namespace varen::script {

// How one argument reaches its parameter.
enum class ArgPass : std::uint8_t { Int, Float, Bool, Str, Value, Ref };

struct ArgList {
    struct Arg {
        Expr* expr;
        ArgPass pass;
        const Type* type;
    };
    std::vector<Arg> items;
    int size() const { return int(items.size()); }
    void fill(Frame& f, Value* out) const;
};

struct CallExpr : ValueReader {
    ArgList args;
    virtual Value call(Frame& f) const = 0;
    Value eval(Frame& f) const override { return call(f); }
    qint64 evalInt(Frame& f) const override { return asInt(call(f), pos); }
    double evalFloat(Frame& f) const override { return asFloat(call(f), pos); }
    bool evalBool(Frame& f) const override { return asBool(call(f), pos); }
    QString evalStr(Frame& f) const override { return asStr(call(f), pos); }
};

struct ScriptCall : CallExpr {
    const Routine* routine;
    Value call(Frame& f) const override;
};

// A call of a routine declared inside another: its frame links to the frame of that
// enclosing routine, hops links up from the caller's (0 when the caller is it).
struct NestedScriptCall final : ScriptCall {
    int hops = 0;
    Value call(Frame& f) const override;
};

// A native function, or a native method when self is set.
struct NativeCall final : CallExpr {
    const Routine* routine;
    Expr* self = nullptr;
    Value call(Frame& f) const override;
};

struct ConstructorCall final : CallExpr {
    const Routine* routine = nullptr;  // null: the object gets no host object
    const ClassInfo* cls;
    Value call(Frame& f) const override;
};

// Free, Destroy: nil does nothing; a second Free is an error.
struct DestructorCall final : CallExpr {
    Expr* self;
    Value call(Frame& f) const override;
};

// Calls a native and turns what it throws into script errors at pos.
Value invokeNative(const Routine& routine, Call& call, SourcePos pos);
// Inside a catch (...): rethrows the current exception as a script error at pos.
[[noreturn]] void translateNativeError(SourcePos pos);

}  // namespace varen::script
