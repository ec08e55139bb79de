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
    // The text a call returns is its own: it moves out instead of being shared.
    QString evalStr(Frame& f) const override
    {
        Value v = call(f);
        return v.isString() ? std::move(v.string()) : toText(v, pos);
    }
};

// A call of a script routine. A routine whose frame holds only plain values (see
// Routine::plainFrame) runs on a frame written in place, and its typed result comes back
// without being boxed.
struct ScriptCall final : CallExpr {
    const Routine* routine;
    // For a routine declared inside another: its frame links to the frame of that
    // enclosing routine, hops links up from the caller's (0 when the caller is it).
    // -1 for a routine of the outer level, whose frame links to none.
    int hops = -1;
    Value call(Frame& f) const override;
    qint64 evalInt(Frame& f) const override;
    double evalFloat(Frame& f) const override;
    bool evalBool(Frame& f) const override;
    const Frame* parentFrame(Frame& f) const
    {
        if (hops < 0)
            return nullptr;
        const Frame* parent = &f;
        for (int i = 0; i < hops; ++i)
            parent = parent->parent;
        return parent;
    }
};

// A native function, or a native method when self is set.
struct NativeCall final : CallExpr {
    const Routine* routine;
    Expr* self = nullptr;
    Value call(Frame& f) const override;
};

// A native function called with its arguments as C++ values, never by reference (see
// typed_native.h).
struct DirectNativeCall : CallExpr {
    const Routine* routine = nullptr;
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
