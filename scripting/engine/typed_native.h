#pragma once
// Native functions called with their arguments as C++ values (Unit::addFunction with a
// function pointer): the call node evaluates each argument straight to its parameter's
// C++ type and calls the function, with no Call, no boxed argument and no boxed result.
// The boxed form stays for whatever calls a native through its Call.
#include "scripting/engine/call.h"
#include "scripting/engine/call_nodes.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace varen::script::typed {

// How a parameter of C++ type T is declared, evaluated and read from a Call.
template <class T>
struct Param;
template <>
struct Param<const QString&> {
    using Stored = QString;
    static constexpr TypeKind kind = TypeKind::String;
    static QString eval(const Expr* e, Frame& f) { return e->evalStr(f); }
    static QString read(const Call& c, int i) { return c.string(i); }
};
template <>
struct Param<qint64> {
    using Stored = qint64;
    static constexpr TypeKind kind = TypeKind::Integer;
    static qint64 eval(const Expr* e, Frame& f) { return e->evalInt(f); }
    static qint64 read(const Call& c, int i) { return c.integer(i); }
};
template <>
struct Param<double> {
    using Stored = double;
    static constexpr TypeKind kind = TypeKind::Float;
    static double eval(const Expr* e, Frame& f) { return e->evalFloat(f); }
    static double read(const Call& c, int i) { return c.number(i); }
};
template <>
struct Param<bool> {
    using Stored = bool;
    static constexpr TypeKind kind = TypeKind::Boolean;
    static bool eval(const Expr* e, Frame& f) { return e->evalBool(f); }
    static bool read(const Call& c, int i) { return c.boolean(i); }
};

// The declared kind of a result type; Void for a procedure.
template <class R>
constexpr TypeKind resultKind()
{
    if constexpr (std::is_void_v<R>)
        return TypeKind::Void;
    else
        return Param<std::conditional_t<std::is_same_v<R, QString>, const QString&, R>>::kind;
}

// The function, with or without the run's Call in front of its own parameters.
template <bool WithCall, class R, class... A>
using Function = std::conditional_t<WithCall, R (*)(Call&, A...), R (*)(A...)>;

template <bool WithCall, class R, class... A, size_t... I>
R invoke(Function<WithCall, R, A...> fn, Call& c, std::tuple<typename Param<A>::Stored...>& v,
         std::index_sequence<I...>)
{
    if constexpr (WithCall)
        return fn(c, std::get<I>(v)...);
    else
        return fn(std::get<I>(v)...);
}

template <bool WithCall, class R, class... A>
struct Node final : DirectNativeCall {
    Function<WithCall, R, A...> fn = nullptr;

    template <size_t... I>
    R run(Frame& f, std::index_sequence<I...> seq) const
    {
        // A braced list evaluates the arguments in order, as the script wrote them.
        std::tuple<typename Param<A>::Stored...> v{Param<A>::eval(args.items[I].expr, f)...};
        Call c(*f.rt, nullptr, 0, nullptr, *routine);
        try {
            return invoke<WithCall, R, A...>(fn, c, v, seq);
        } catch (const ScriptRaise&) {
            throw;
        } catch (const FatalError&) {
            throw;
        } catch (...) {
            translateNativeError(pos);
        }
    }
    R run(Frame& f) const { return run(f, std::index_sequence_for<A...>{}); }

    Value call(Frame& f) const override
    {
        if constexpr (std::is_void_v<R>) {
            run(f);
            return Value();
        } else {
            return Value(run(f));
        }
    }
    QString evalStr(Frame& f) const override
    {
        if constexpr (std::is_same_v<R, QString>)
            return run(f);
        else
            return CallExpr::evalStr(f);
    }
    qint64 evalInt(Frame& f) const override
    {
        if constexpr (std::is_same_v<R, qint64>)
            return run(f);
        else
            return CallExpr::evalInt(f);
    }
    double evalFloat(Frame& f) const override
    {
        if constexpr (std::is_same_v<R, double>)
            return run(f);
        else if constexpr (std::is_same_v<R, qint64>)
            return double(run(f));
        else
            return CallExpr::evalFloat(f);
    }
    bool evalBool(Frame& f) const override
    {
        if constexpr (std::is_same_v<R, bool>)
            return run(f);
        else
            return CallExpr::evalBool(f);
    }
};

template <bool WithCall, class R, class... A>
CallExpr* makeNode(Arena& arena, const Routine& routine)
{
    auto* n = arena.make<Node<WithCall, R, A...>>();
    n->fn = reinterpret_cast<Function<WithCall, R, A...>>(routine.typedFunction);
    n->routine = &routine;
    return n;
}

// The boxed form: the arguments read from the Call.
template <bool WithCall, class R, class... A, size_t... I>
Value callBoxed(Function<WithCall, R, A...> fn, Call& c, std::index_sequence<I...> seq)
{
    std::tuple<typename Param<A>::Stored...> v{Param<A>::read(c, int(I))...};
    if constexpr (std::is_void_v<R>) {
        invoke<WithCall, R, A...>(fn, c, v, seq);
        return Value();
    } else {
        return Value(invoke<WithCall, R, A...>(fn, c, v, seq));
    }
}

}  // namespace varen::script::typed
