/*
 * Evaluates the expression nodes that are too long to inline, plus the run-time rules for Variant
 * operands. variantBinary first turns text that meets a number into a number. It then handles
 * comparisons, Null, concatenation, Boolean logic, and integer or float arithmetic, in that order.
 * Indexing and field nodes read an assignable base in place through ref. Any other base is
 * evaluated into the caller's hold Value, which keeps it alive while a reference into it is
 * returned.
 */
#include "scripting/engine/expr_nodes.h"

#include "scripting/engine/object.h"
#include "platform/regional/number_text.h"

#include <cmath>

namespace varen::script {

namespace ops {
void divisionByZero(SourcePos pos)
{
    throwRuntime("EDivByZero", QStringLiteral("Division by zero"), pos);
}
void floatDivisionByZero(SourcePos pos)
{
    throwRuntime("EZeroDivide", QStringLiteral("Floating point division by zero"), pos);
}
}  // namespace ops

void stringTooLong(SourcePos pos)
{
    throwRuntime("EOutOfMemory", QStringLiteral("String too long"), pos);
}

namespace {

// Cases are tried in order. Two strings compare case-sensitively, and Empty or Null on both sides
// are equal. An object on either side compares by identity: a difference maps to (1, 0), so Ne, Gt
// and Ge hold while Eq, Lt and Le fail. One text side turns both into text. Two Integers, or two
// Booleans as 0 and 1, compare directly; everything else compares as floats.
template <class Op>
bool compareValues(const Value& a, const Value& b, SourcePos pos)
{
    if (a.isString() && b.isString())
        return Op::apply(QString::compare(a.string(), b.string()), 0);
    if ((a.isEmpty() || a.isNull()) && (b.isEmpty() || b.isNull()))
        return Op::apply(0, 0);
    if (a.isObject() || b.isObject()) {
        const auto pa = a.isObject() ? a.object() : nullptr;
        const auto pb = b.isObject() ? b.object() : nullptr;
        return Op::apply(pa == pb ? 0 : 1, 0);
    }
    if (a.isString() || b.isString())
        return Op::apply(QString::compare(toText(a, pos), toText(b, pos)), 0);
    if (a.isInteger() && b.isInteger())
        return Op::apply(a.integer(), b.integer());
    if (a.isBoolean() && b.isBoolean())
        return Op::apply(int(a.boolean()), int(b.boolean()));
    return Op::apply(toFloat(a, pos), toFloat(b, pos));
}

// Empty counts as integral, so it does not push the arithmetic onto floats.
bool integral(const Value& v)
{
    return v.isInteger() || v.isBoolean() || v.isEmpty();
}

// Text that meets a number reads as a number (an Integer when it is one), as
// Pascal's variants convert it; text that does not read raises the conversion error.
Value textAsNumber(const QString& s, SourcePos pos)
{
    // For example, "12" becomes Integer 12, while "1.5" fails the integer parse and goes to
    // toFloat.
    qint64 i = 0;
    if (platform::tryStrToInt64(s, i))
        return Value(i);
    return Value(toFloat(Value(s), pos));
}

// Arithmetic and comparisons; the bitwise operators keep their integer reading.
bool readsTextAsNumber(VariantOp op)
{
    // Depends on the order of VariantOp: Add through Mod come first and Eq through Ge come last.
    // Reordering its members changes which operators qualify.
    return op <= VariantOp::Mod || op >= VariantOp::Eq;
}

}  // namespace

Value variantBinary(VariantOp op, const Value& x, const Value& y, SourcePos pos)
{
    const Value& a = x.deref();
    const Value& b = y.deref();
    // Applies only when exactly one side is text and the other passes isNumber. The converted side
    // is no longer text, so the recursion stops after one step. Thus "1" + 2 gives Integer 3, and
    // the concatenation below is reached only when the other side is not a number.
    if (a.isString() != b.isString() && (a.isNumber() || b.isNumber()) && readsTextAsNumber(op)) {
        if (a.isString())
            return variantBinary(op, textAsNumber(a.string(), pos), b, pos);
        return variantBinary(op, a, textAsNumber(b.string(), pos), pos);
    }
    // Comparisons run before the Null check, so Null = Null and Null = Empty are True. Any
    // arithmetic below with a Null operand yields Null.
    switch (op) {
        case VariantOp::Eq:
            return Value(compareValues<ops::Eq>(a, b, pos));
        case VariantOp::Ne:
            return Value(compareValues<ops::Ne>(a, b, pos));
        case VariantOp::Lt:
            return Value(compareValues<ops::Lt>(a, b, pos));
        case VariantOp::Le:
            return Value(compareValues<ops::Le>(a, b, pos));
        case VariantOp::Gt:
            return Value(compareValues<ops::Gt>(a, b, pos));
        case VariantOp::Ge:
            return Value(compareValues<ops::Ge>(a, b, pos));
        default:
            break;
    }
    if (a.isNull() || b.isNull())
        return Value::null();
    if (op == VariantOp::Add && (a.isString() || b.isString())) {
        QString s = toText(a, pos);
        const QString t = toText(b, pos);
        if (s.size() + t.size() > kMaxStringLength)
            stringTooLong(pos);
        return Value(s + t);
    }
    // Two Booleans give logical results; all other operands fall through to the bitwise integer
    // forms.
    if ((op == VariantOp::And || op == VariantOp::Or || op == VariantOp::Xor) && a.isBoolean() && b.isBoolean()) {
        const bool p = a.boolean(), q = b.boolean();
        return Value(op == VariantOp::And ? (p && q) : op == VariantOp::Or ? (p || q) : (p != q));
    }
    // Integer arithmetic needs both sides integral, for example an Integer with a Boolean; an
    // Integer with a Float goes through doubles.
    const bool ints = integral(a) && integral(b);
    switch (op) {
        case VariantOp::Add:
            return ints ? Value(ops::Add::apply(toInteger(a, pos), toInteger(b, pos), pos))
                        : Value(toFloat(a, pos) + toFloat(b, pos));
        case VariantOp::Sub:
            return ints ? Value(ops::Sub::apply(toInteger(a, pos), toInteger(b, pos), pos))
                        : Value(toFloat(a, pos) - toFloat(b, pos));
        case VariantOp::Mul:
            return ints ? Value(ops::Mul::apply(toInteger(a, pos), toInteger(b, pos), pos))
                        : Value(toFloat(a, pos) * toFloat(b, pos));
        // Divide always yields a float, and Div and Mod always yield integers, whatever the
        // operand kinds.
        case VariantOp::Divide:
            return Value(ops::FDiv::apply(toFloat(a, pos), toFloat(b, pos), pos));
        case VariantOp::Div:
            return Value(ops::Div::apply(toInteger(a, pos), toInteger(b, pos), pos));
        case VariantOp::Mod:
            return Value(ops::Mod::apply(toInteger(a, pos), toInteger(b, pos), pos));
        case VariantOp::And:
            return Value(toInteger(a, pos) & toInteger(b, pos));
        case VariantOp::Or:
            return Value(toInteger(a, pos) | toInteger(b, pos));
        case VariantOp::Xor:
            return Value(toInteger(a, pos) ^ toInteger(b, pos));
        case VariantOp::Shl:
            return Value(ops::Shl::apply(toInteger(a, pos), toInteger(b, pos), pos));
        case VariantOp::Shr:
            return Value(ops::Shr::apply(toInteger(a, pos), toInteger(b, pos), pos));
        default:
            return Value();
    }
}

Value VariantUnary::eval(Frame& f) const
{
    const Value v = a->eval(f);
    const Value& x = v.deref();
    // For not, a Boolean is inverted; anything else is converted to an integer and complemented
    // bitwise.
    if (isNot)
        return x.isBoolean() ? Value(!x.boolean()) : Value(~toInteger(x, pos));
    if (x.isFloat())
        return Value(-x.number());
    if (x.isString()) {
        qint64 i = 0;
        // Text holding an integer is negated as an integer. The negation wraps, so the lowest
        // Int64 negates to itself.
        if (platform::tryStrToInt64(x.string(), i))
            return Value(ops::wrap(0 - quint64(i)));
        return Value(-toFloat(x, pos));
    }
    return Value(ops::wrap(0 - quint64(toInteger(x, pos))));
}

bool InSet::evalBool(Frame& f) const
{
    qint64 v;
    if (byChar) {
        const QString s = element->evalStr(f);
        // Only a one-character string can match; the empty string and longer text give False
        // without checking any range.
        if (s.size() != 1)
            return false;
        v = s.at(0).unicode();
    } else {
        v = element->evalInt(f);
    }
    for (const auto& [lo, hi] : ranges)
        if (v >= lo && v <= hi)
            return true;
    return false;
}

namespace {
[[noreturn]] void indexOutOfRange(qint64 i, SourcePos pos)
{
    throwRuntime("ERangeError", QStringLiteral("Index out of range (%1)").arg(i), pos);
}
}  // namespace

QString StrChar::evalStr(Frame& f) const
{
    // An assignable base is read in place through ref, so the string is not copied. A non-string
    // there is treated as empty, so any index raises.
    if (base->assignable) {
        HeapData* keep = nullptr;
        const Value& v = base->ref(f, &keep)->deref();
        const qint64 i = index->evalInt(f);
        const QString& s = v.isString() ? v.string() : QString();
        // Indexing is 1-based: for "abc", i = 3 reads s.at(2) = 'c', and i = 0 or i = 4 raises
        // ERangeError.
        if (i < 1 || i > s.size())
            indexOutOfRange(i, pos);
        return QString(s.at(qsizetype(i - 1)));
    }
    const QString s = base->evalStr(f);
    const qint64 i = index->evalInt(f);
    if (i < 1 || i > s.size())
        indexOutOfRange(i, pos);
    return QString(s.at(qsizetype(i - 1)));
}

const Value& ArrayElement::element(Frame& f, Value& hold) const
{
    const Value* arr;
    // When the base is not assignable, the returned reference points into hold, so hold must
    // outlive the caller's use of it.
    if (base->assignable) {
        HeapData* keep = nullptr;
        arr = &base->ref(f, &keep)->deref();
    } else {
        hold = base->eval(f);
        arr = &hold;
    }
    const qint64 i = index->evalInt(f);
    const ArrayData* a = arr->isArray() ? arr->array() : nullptr;
    if (!a)
        indexOutOfRange(i, pos);
    // The index is offset by the array's low bound. With low 1 and three items, i = 3 gives k = 2,
    // and i = 4 gives k = 3, which raises.
    const qint64 k = i - a->low;
    if (k < 0 || k >= qint64(a->items.size()))
        indexOutOfRange(i, pos);
    return a->items[size_t(k)];
}

Value* ArrayElement::ref(Frame& f, HeapData** keep) const
{
    Value* arr = &base->ref(f, keep)->deref();
    const qint64 i = index->evalInt(f);
    ArrayData* a = arr->isArray() ? arr->array() : nullptr;
    if (!a)
        indexOutOfRange(i, pos);
    const qint64 k = i - a->low;
    if (k < 0 || k >= qint64(a->items.size()))
        indexOutOfRange(i, pos);
    // keep is set to the array that holds the element, replacing whatever the base's ref stored
    // there.
    if (keep)
        *keep = a;
    return &a->items[size_t(k)];
}

ScriptObject* liveObject(const Value& v, SourcePos pos)
{
    ScriptObject* o = v.deref().isObject() ? v.deref().object() : nullptr;
    if (!o)
        throwRuntime("EScriptError", QStringLiteral("Object not instantiated"), pos);
    if (o->freed)
        throwRuntime("EScriptError", QStringLiteral("Object already freed"), pos);
    return o;
}

const Value& FieldRead::field(Frame& f, Value& hold) const
{
    const Value* v;
    // Object fields are always reached through the evaluated object value; only record bases are
    // read in place through ref.
    if (base->assignable && !ofObject) {
        HeapData* keep = nullptr;
        v = &base->ref(f, &keep)->deref();
    } else {
        hold = base->eval(f);
        v = &hold.deref();
    }
    if (ofObject)
        return liveObject(*v, pos)->fields[size_t(index)];
    return v->record()->fields[size_t(index)];
}

Value* FieldRead::ref(Frame& f, HeapData** keep) const
{
    if (ofObject)
        return &liveObject(base->eval(f), pos)->fields[size_t(index)];
    Value* v = &base->ref(f, keep)->deref();
    // For record fields, keep reports the record data.
    if (keep)
        *keep = v->record();
    return &v->record()->fields[size_t(index)];
}

qint64 LengthOf::evalInt(Frame& f) const
{
    if (a->type->kind == TypeKind::String) {
        if (what == What::Low)
            return 1;
        return a->evalStr(f).size();
    }
    // Static arrays answer from their declared bounds without evaluating the operand.
    if (a->type->kind == TypeKind::StaticArray) {
        return what == What::Low ? a->type->low : what == What::High ? a->type->high : a->type->high - a->type->low + 1;
    }
    const Value v = a->eval(f);
    const ArrayData* d = v.deref().isArray() ? v.deref().array() : nullptr;
    // A value that is not an array counts as empty with low 0, so Length is 0 and High is -1. With
    // low 0 and three items, High is 2.
    const qint64 n = d ? qint64(d->items.size()) : 0;
    const qint64 low = d ? d->low : 0;
    return what == What::Low ? low : what == What::High ? low + n - 1 : n;
}

Value ArrayLiteral::eval(Frame& f) const
{
    auto* d = new ArrayData;
    Value result = Value::array(d);
    d->items.reserve(items.size());
    for (Expr* e : items)
        d->items.push_back(convertTo(e->eval(f), elementType, e->pos));
    return result;
}

Value ClassTest::eval(Frame& f) const
{
    const Value v = a->eval(f);
    ScriptObject* o = v.deref().isObject() ? v.deref().object() : nullptr;
    // A nil or freed object never fits, so "is" gives False for both.
    const bool fits = o && !o->freed && o->cls->inheritsFrom(cls);
    if (isTest)
        return Value(fits);
    // "as" passes nil through unchanged but rejects a freed object, because fits is false while o
    // is set.
    if (o && !fits)
        throwRuntime("EInvalidCast", QStringLiteral("Invalid class typecast"), pos);
    return Value::object(o);
}

}  // namespace varen::script
