/*
 * Declares the expression nodes that the evaluator calls through Expr's eval, evalInt, evalFloat,
 * evalBool, evalStr and ref. A node whose type is fixed at compile time implements one typed
 * method and boxes it for eval. Nodes that read stored values convert on demand through
 * ValueReader. Integer arithmetic wraps at 64 bits by computing in unsigned types, and division by
 * zero or an over-long string raises through throwRuntime. Variants specialised for a constant
 * operand or a slot read save virtual calls, while operators with Variant operands are left to
 * variantBinary at run time.
 */
#pragma once
// Expression nodes: literals, variables, operators specialised by operand type,
// indexing and fields.
#include "scripting/engine/node.h"

#include <limits>

namespace varen::script {

// Typed bases: the natural evaluation is the typed one, the boxed one follows.
struct IntExpr : Expr {
    Value eval(Frame& f) const override { return Value(evalInt(f)); }
    // Lets an integer node stand where a float is wanted; for example, 3 reads as 3.0.
    double evalFloat(Frame& f) const override { return double(evalInt(f)); }
    qint64 evalInt(Frame& f) const override = 0;
};
struct FloatExpr : Expr {
    Value eval(Frame& f) const override { return Value(evalFloat(f)); }
    double evalFloat(Frame& f) const override = 0;
};
struct BoolExpr : Expr {
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override = 0;
};
struct StrExpr : Expr {
    Value eval(Frame& f) const override { return Value(evalStr(f)); }
    QString evalStr(Frame& f) const override = 0;
};

// Reads of a stored value: typed reads take the payload when the kind matches.
struct ValueReader : Expr {
    // Each reader returns the payload directly when the stored kind matches, and only otherwise
    // calls the conversion, which may raise.
    static qint64 asInt(const Value& v, SourcePos p) { return v.isInteger() ? v.integer() : toInteger(v, p); }
    static double asFloat(const Value& v, SourcePos p)
    {
        // An Integer widens to double without a conversion call.
        return v.isFloat() ? v.number() : v.isInteger() ? double(v.integer()) : toFloat(v, p);
    }
    static bool asBool(const Value& v, SourcePos p) { return v.isBoolean() ? v.boolean() : toBoolean(v, p); }
    static QString asStr(const Value& v, SourcePos p) { return v.isString() ? v.string() : toText(v, p); }
};

struct Literal final : ValueReader {
    Value value;
    Value eval(Frame&) const override { return value; }
    qint64 evalInt(Frame&) const override { return asInt(value, pos); }
    double evalFloat(Frame&) const override { return asFloat(value, pos); }
    bool evalBool(Frame&) const override { return asBool(value, pos); }
    QString evalStr(Frame&) const override { return asStr(value, pos); }
};

// LocalRef marks a local slot that holds a reference, as a var parameter does; reads and writes go
// to its target.
enum class Storage { Local, Global, LocalRef };

template <Storage S>
inline Value& slotOf(Frame& f, int slot)
{
    // The branch is chosen at compile time by if constexpr, so each instantiation has no run-time
    // branch.
    if constexpr (S == Storage::Local)
        return f.locals[slot];
    else if constexpr (S == Storage::Global)
        return f.globals[slot];
    else
        return *f.locals[slot].target();
}

template <Storage S>
struct VarRead final : ValueReader {
    int slot = 0;
    Value eval(Frame& f) const override { return slotOf<S>(f, slot); }
    qint64 evalInt(Frame& f) const override { return asInt(slotOf<S>(f, slot), pos); }
    double evalFloat(Frame& f) const override { return asFloat(slotOf<S>(f, slot), pos); }
    bool evalBool(Frame& f) const override { return asBool(slotOf<S>(f, slot), pos); }
    QString evalStr(Frame& f) const override { return asStr(slotOf<S>(f, slot), pos); }
    // Returns the slot itself, or the referenced target for LocalRef, so an assignment through ref
    // writes through var parameters.
    Value* ref(Frame& f, HeapData**) const override { return &slotOf<S>(f, slot); }
};

// A local or parameter of an enclosing routine, read from a nested one: hops frame
// links up (at least one); a var parameter there holds a reference.
template <bool ByRef>
struct OuterVarRead final : ValueReader {
    int slot = 0;
    int hops = 1;
    Value& at(Frame& f) const
    {
        // hops = 1 reads the direct parent, and hops = 2 follows parent twice.
        const Frame* p = f.parent;
        for (int i = 1; i < hops; ++i)
            p = p->parent;
        Value& v = p->locals[slot];
        if constexpr (ByRef)
            return *v.target();
        else
            return v;
    }
    Value eval(Frame& f) const override { return at(f); }
    qint64 evalInt(Frame& f) const override { return asInt(at(f), pos); }
    double evalFloat(Frame& f) const override { return asFloat(at(f), pos); }
    bool evalBool(Frame& f) const override { return asBool(at(f), pos); }
    QString evalStr(Frame& f) const override { return asStr(at(f), pos); }
    Value* ref(Frame& f, HeapData**) const override { return &at(f); }
};

// ---- Integer operators (64-bit, wrapping) ----
namespace ops {
// The arithmetic is done on quint64, where overflow is defined modulo 2^64. Converting back gives
// the wrapped signed value; for example, Int64 max + 1 becomes Int64 min.
inline qint64 wrap(quint64 v)
{
    return qint64(v);
}
struct Add {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return wrap(quint64(a) + quint64(b)); }
};
struct Sub {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return wrap(quint64(a) - quint64(b)); }
};
struct Mul {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return wrap(quint64(a) * quint64(b)); }
};
[[noreturn]] void divisionByZero(SourcePos pos);
struct Div {
    static qint64 apply(qint64 a, qint64 b, SourcePos p)
    {
        // Division truncates toward zero; for example, -7 div 2 = -3.
        if (b == 0)
            divisionByZero(p);
        // A divisor of -1 is negated instead of divided, because Int64 min / -1 overflows. The
        // negation wraps, giving Int64 min.
        if (b == -1)
            return wrap(0 - quint64(a));
        return a / b;
    }
};
struct Mod {
    static qint64 apply(qint64 a, qint64 b, SourcePos p)
    {
        if (b == 0)
            divisionByZero(p);
        // x mod -1 is always 0, and skipping % avoids the same Int64 min overflow. Otherwise the
        // result takes the dividend's sign; for example, -7 mod 2 = -1.
        if (b == -1)
            return 0;
        return a % b;
    }
};
struct And {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return a & b; }
};
struct Or {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return a | b; }
};
struct Xor {
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return a ^ b; }
};
struct Shl {
    // Only the low six bits of the count are used, so shl 64 shifts by 0 and shl 65 shifts by 1.
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return wrap(quint64(a) << (b & 63)); }
};
struct Shr {
    // This is a logical shift on the unsigned value, so the sign bit is not copied: -1 shr 60 =
    // 15.
    static qint64 apply(qint64 a, qint64 b, SourcePos) { return wrap(quint64(a) >> (b & 63)); }
};

struct FAdd {
    static double apply(double a, double b, SourcePos) { return a + b; }
};
struct FSub {
    static double apply(double a, double b, SourcePos) { return a - b; }
};
struct FMul {
    static double apply(double a, double b, SourcePos) { return a * b; }
};
[[noreturn]] void floatDivisionByZero(SourcePos pos);
struct FDiv {
    static double apply(double a, double b, SourcePos p)
    {
        // Any zero divisor raises, including 0 / 0 and -0.0, instead of producing an infinity or a
        // NaN.
        if (b == 0)
            floatDivisionByZero(p);
        return a / b;
    }
};

// The comparison functors take two operands of one type. Callers pass integers, doubles, or a
// QString::compare result against 0.
struct Eq {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a == b;
    }
};
struct Ne {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a != b;
    }
};
struct Lt {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a < b;
    }
};
struct Le {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a <= b;
    }
};
struct Gt {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a > b;
    }
};
struct Ge {
    template <class T>
    static bool apply(const T& a, const T& b)
    {
        return a >= b;
    }
};
}  // namespace ops

template <class Op>
struct IntBinary final : IntExpr {
    Expr* a;
    Expr* b;
    qint64 evalInt(Frame& f) const override { return Op::apply(a->evalInt(f), b->evalInt(f), pos); }
};

template <class Op>
struct FloatBinary final : FloatExpr {
    Expr* a;
    Expr* b;
    double evalFloat(Frame& f) const override { return Op::apply(a->evalFloat(f), b->evalFloat(f), pos); }
};

// The commonest shapes of integer operations, in loops and recursive routines (i + 1,
// n - 2, n < 2): a constant right operand, read from the node, and a variable on the
// left, read from its slot, spare the dispatches of the leaves.
template <class Op>
struct IntBinaryConst final : IntExpr {
    Expr* a;
    qint64 k = 0;
    // k is the constant right operand, fixed when the node is built.
    qint64 evalInt(Frame& f) const override { return Op::apply(a->evalInt(f), k, pos); }
};
template <class Op, Storage S>
struct IntBinarySlotConst final : IntExpr {
    int slot = 0;
    qint64 k = 0;
    // Reads the slot directly, taking a stored Integer as it is and converting anything else.
    qint64 evalInt(Frame& f) const override { return Op::apply(ValueReader::asInt(slotOf<S>(f, slot), pos), k, pos); }
};

struct IntNegate final : IntExpr {
    Expr* a;
    // Negation wraps, so negating Int64 min gives Int64 min.
    qint64 evalInt(Frame& f) const override { return ops::wrap(0 - quint64(a->evalInt(f))); }
};
struct IntNot final : IntExpr {
    Expr* a;
    qint64 evalInt(Frame& f) const override { return ~a->evalInt(f); }
};
struct FloatNegate final : FloatExpr {
    Expr* a;
    double evalFloat(Frame& f) const override { return -a->evalFloat(f); }
};
struct BoolNot final : BoolExpr {
    Expr* a;
    bool evalBool(Frame& f) const override { return !a->evalBool(f); }
};
struct BoolAnd final : BoolExpr {
    Expr* a;
    Expr* b;
    // The right operand is evaluated only when the left is True, so its side effects may not run.
    bool evalBool(Frame& f) const override { return a->evalBool(f) && b->evalBool(f); }
};
struct BoolOr final : BoolExpr {
    Expr* a;
    Expr* b;
    // The right operand is evaluated only when the left is False.
    bool evalBool(Frame& f) const override { return a->evalBool(f) || b->evalBool(f); }
};
struct BoolXor final : BoolExpr {
    Expr* a;
    Expr* b;
    // Xor always evaluates both sides.
    bool evalBool(Frame& f) const override { return a->evalBool(f) != b->evalBool(f); }
};

// Longest string a run may build: keeps a doubling loop from exhausting memory.
constexpr qsizetype kMaxStringLength = qsizetype(1) << 26;
[[noreturn]] void stringTooLong(SourcePos pos);

struct Concat final : StrExpr {
    Expr* a;
    Expr* b;
    QString evalStr(Frame& f) const override
    {
        QString s = a->evalStr(f);
        QString t = b->evalStr(f);
        // The limit is 2^26 = 67,108,864 characters. Joining two strings of 2^25 is allowed, but
        // one more doubling raises EOutOfMemory before any allocation.
        if (s.size() + t.size() > kMaxStringLength)
            stringTooLong(pos);
        s += t;
        return s;
    }
};

template <class Op>
struct IntCompare final : BoolExpr {
    Expr* a;
    Expr* b;
    bool evalBool(Frame& f) const override { return Op::apply(a->evalInt(f), b->evalInt(f)); }
};
template <class Op>
struct IntCompareConst final : BoolExpr {
    Expr* a;
    qint64 k = 0;
    bool evalBool(Frame& f) const override { return Op::apply(a->evalInt(f), k); }
};
template <class Op, Storage S>
struct IntCompareSlotConst final : BoolExpr {
    int slot = 0;
    qint64 k = 0;
    bool evalBool(Frame& f) const override { return Op::apply(ValueReader::asInt(slotOf<S>(f, slot), pos), k); }
};
template <class Op>
struct FloatCompare final : BoolExpr {
    Expr* a;
    Expr* b;
    bool evalBool(Frame& f) const override { return Op::apply(a->evalFloat(f), b->evalFloat(f)); }
};
template <class Op>
struct BoolCompare final : BoolExpr {
    Expr* a;
    Expr* b;
    // Booleans compare as 0 and 1, so False < True.
    bool evalBool(Frame& f) const override { return Op::apply(int(a->evalBool(f)), int(b->evalBool(f))); }
};
template <class Op>
struct StrCompare final : BoolExpr {
    Expr* a;
    Expr* b;
    bool evalBool(Frame& f) const override
    {
        // Compares UTF-16 code units by value, so "B" < "a".
        return Op::apply(QString::compare(a->evalStr(f), b->evalStr(f), Qt::CaseSensitive), 0);
    }
};
// = and <> on objects (and nil).
struct ObjectEquals final : BoolExpr {
    Expr* a;
    Expr* b;
    bool negate = false;
    bool evalBool(Frame& f) const override
    {
        const Value x = a->eval(f), y = b->eval(f);
        // Compares the object pointers themselves, so two distinct objects with equal fields are
        // not equal.
        const bool same = x.deref().object() == y.deref().object();
        return negate ? !same : same;
    }
};

// Operators with a Variant operand: decided on the values' kinds at run time.
enum class VariantOp : std::uint8_t { Add, Sub, Mul, Divide, Div, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge };
Value variantBinary(VariantOp op, const Value& a, const Value& b, SourcePos pos);

struct VariantBinary final : Expr {
    VariantOp op;
    Expr* a;
    Expr* b;
    // Both operands are evaluated before their kinds are inspected, so And and Or do not
    // short-circuit here.
    Value eval(Frame& f) const override { return variantBinary(op, a->eval(f), b->eval(f), pos); }
};
struct VariantUnary final : Expr {
    bool isNot = false;  // else negation
    Expr* a;
    Value eval(Frame& f) const override;
};

// x in [a, b..c]: integers, or one-character strings by character code.
struct InSet final : BoolExpr {
    Expr* element;
    // When set, the element is a string, matched by the code of its single character.
    bool byChar = false;
    // Inclusive lo..hi pairs, checked against the integer or the character code.
    std::vector<std::pair<qint64, qint64>> ranges;
    bool evalBool(Frame& f) const override;
};

// s[i], 1-based; an assignable base is read in place.
struct StrChar final : StrExpr {
    Expr* base;
    Expr* index;
    QString evalStr(Frame& f) const override;
};

struct ArrayElement final : ValueReader {
    Expr* base;
    Expr* index;
    // Returns a reference either into the stored array or into hold, which the caller provides to
    // keep a computed array alive.
    const Value& element(Frame& f, Value& hold) const;
    Value eval(Frame& f) const override
    {
        // hold lives only until this method returns, so the element is copied out before it goes
        // away.
        Value hold;
        return element(f, hold);
    }
    qint64 evalInt(Frame& f) const override
    {
        Value hold;
        // The typed reads convert while hold is still in scope.
        return asInt(element(f, hold), pos);
    }
    double evalFloat(Frame& f) const override
    {
        Value hold;
        return asFloat(element(f, hold), pos);
    }
    bool evalBool(Frame& f) const override
    {
        Value hold;
        return asBool(element(f, hold), pos);
    }
    QString evalStr(Frame& f) const override
    {
        Value hold;
        return asStr(element(f, hold), pos);
    }
    Value* ref(Frame& f, HeapData** keep) const override;
};

// A record's field (record values) or a script-visible field of an object.
struct FieldRead final : ValueReader {
    Expr* base;
    // Position in the fields array of the record or object.
    int index = 0;
    // When set, the field is read from an object checked by liveObject; otherwise it is read from
    // a record.
    bool ofObject = false;
    // Same contract as ArrayElement::element: the result may point into hold.
    const Value& field(Frame& f, Value& hold) const;
    Value eval(Frame& f) const override
    {
        Value hold;
        return field(f, hold);
    }
    qint64 evalInt(Frame& f) const override
    {
        Value hold;
        return asInt(field(f, hold), pos);
    }
    QString evalStr(Frame& f) const override
    {
        Value hold;
        return asStr(field(f, hold), pos);
    }
    Value* ref(Frame& f, HeapData** keep) const override;
};

// Length, High and Low of strings and arrays.
struct LengthOf final : IntExpr {
    enum class What : std::uint8_t { Length, High, Low };
    What what = What::Length;
    Expr* a;
    qint64 evalInt(Frame& f) const override;
};

// [a, b, c] passed to an "array of const" parameter.
struct ArrayLiteral final : Expr {
    std::vector<Expr*> items;
    // The type each item is converted to when the literal is evaluated.
    const Type* elementType = nullptr;
    Value eval(Frame& f) const override;
};

// Explicit conversions: Integer(x), Float(x), String(x), Boolean(x), Variant(x).
struct Conversion final : Expr {
    Expr* a;
    // type is the node's own target type, and conversion failures are reported at this node's
    // position.
    Value eval(Frame& f) const override { return convertTo(a->eval(f), type, pos); }
};

// obj is TClass / obj as TClass / TClass(obj).
struct ClassTest final : Expr {
    Expr* a;
    const ClassInfo* cls = nullptr;
    bool isTest = false;  // "is": Boolean; otherwise a checked cast
    Value eval(Frame& f) const override;
};

// The object a member is used on, checked: nil and freed objects are errors.
ScriptObject* liveObject(const Value& v, SourcePos pos);

}  // namespace varen::script
