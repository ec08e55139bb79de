/*
 * Runs the statement nodes: each exec evaluates its expressions against a Frame, writes through
 * the pointer an assignable expression's ref returns, and reports Normal, Break or Exit as a Flow
 * that loops consume and other statements pass upward. Loops call the runtime's tick once per pass
 * before the body runs. Script exceptions travel as ScriptRaise and engine errors as RuntimeError.
 * TryExcept turns either one into a script object and pushes it on Runtime::handling while a
 * handler runs; that stack is what a bare Raise re-throws.
 */
#include "scripting/engine/stmt_nodes.h"

#include "scripting/engine/object.h"

namespace varen::script {

namespace {
// Longest array SetLength may make.
constexpr qint64 kMaxArrayLength = qint64(1) << 24;
}  // namespace

Flow AssignRef::exec(Frame& f) const
{
    // The right side is evaluated and converted before the target's reference is taken, so nothing
    // it runs can act on a pointer already obtained.
    Value v = textForm ? Value(rhs->evalStr(f)) : convertTo(rhs->eval(f), targetType, pos);
    HeapData* keep = nullptr;
    Value* target = lhs->ref(f, &keep);
    Value& slot = target->deref();
    slot = std::move(v);
    return Flow::Normal;
}

Flow AssignStrChar::exec(Frame& f) const
{
    const QString c = rhs->evalStr(f);
    // The character and the index are evaluated before the target is reached; a non-string target
    // is first replaced by its text form.
    const qint64 i = index->evalInt(f);
    HeapData* keep = nullptr;
    Value& v = target->ref(f, &keep)->deref();
    if (!v.isString())
        v = Value(toText(v, pos));
    QString& s = v.string();
    // The index is 1-based and must fall inside the string, and the right side must be exactly one
    // UTF-16 unit: with s = "abc", s[2] := 'X' gives "aXc".
    if (i < 1 || i > s.size())
        throwRuntime("ERangeError", QStringLiteral("Index out of range (%1)").arg(i), pos);
    if (c.size() != 1)
        throwRuntime("EScriptError", QStringLiteral("A single character is expected"), pos);
    s[qsizetype(i - 1)] = c.at(0);
    return Flow::Normal;
}

Flow IncDec::exec(Frame& f) const
{
    const qint64 n = amount ? amount->evalInt(f) : 1;
    HeapData* keep = nullptr;
    Value& v = target->ref(f, &keep)->deref();
    const qint64 old = v.isInteger() ? v.integer() : toInteger(v, pos);
    // The sum is worked in unsigned arithmetic so that overflow wraps instead of being undefined;
    // Inc on the largest qint64 gives the smallest.
    const quint64 r = decrement ? quint64(old) - quint64(n) : quint64(old) + quint64(n);
    if (v.isInteger())
        v.setInteger(qint64(r));
    else
        v = Value(qint64(r));
    return Flow::Normal;
}

Flow SetLength::exec(Frame& f) const
{
    const qint64 n = length->evalInt(f);
    HeapData* keep = nullptr;
    Value& v = target->ref(f, &keep)->deref();
    if (!elementType) {
        if (n < 0 || n > kMaxStringLength)
            throwRuntime("ERangeError", QStringLiteral("Invalid string length (%1)").arg(n), pos);
        // A string grows by padding with spaces, so "ab" with length 4 becomes "ab  ", and shrinks
        // by truncation.
        QString s = v.isString() ? v.string() : toText(v, pos);
        const qsizetype old = s.size();
        s.resize(qsizetype(n));
        for (qsizetype i = old; i < s.size(); ++i)
            s[i] = QLatin1Char(' ');
        v = Value(std::move(s));
        return Flow::Normal;
    }
    if (n < 0 || n > kMaxArrayLength)
        throwRuntime("ERangeError", QStringLiteral("Invalid array length (%1)").arg(n), pos);
    ArrayData* a = v.isArray() ? v.array() : nullptr;
    if (n == 0) {
        // Length 0 releases the array and leaves an empty array value instead of resizing.
        v = Value::array(nullptr);
        return Flow::Normal;
    }
    // When several variables share the data (refs > 1), the items are copied first, so the resize
    // is seen only through this variable.
    if (!a || a->refs > 1) {
        // Shared (or none yet): the variable gets its own copy, as dynamic arrays do.
        auto* copy = new ArrayData;
        if (a)
            copy->items = a->items;
        Value fresh = Value::array(copy);
        v = std::move(fresh);
        a = copy;
    }
    const size_t old = a->items.size();
    if (size_t(n) < old) {
        a->items.resize(size_t(n));
    } else {
        a->items.reserve(size_t(n));
        // Growth appends the element type's default: going from 2 to 5 adds three default values.
        for (size_t i = old; i < size_t(n); ++i)
            a->items.push_back(elementType->defaultValue());
    }
    return Flow::Normal;
}

Flow While::exec(Frame& f) const
{
    // Any flow other than Break or Exit goes on to the next test, and a missing body still ticks
    // on each pass.
    while (cond->evalBool(f)) {
        f.rt->tick(pos);
        if (!body)
            continue;
        const Flow flow = body->exec(f);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
    }
    return Flow::Normal;
}

Flow Repeat::exec(Frame& f) const
{
    // The body always runs at least once, and the loop stops as soon as cond is true.
    do {
        f.rt->tick(pos);
        const Flow flow = body->exec(f);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
    } while (!cond->evalBool(f));
    return Flow::Normal;
}

Flow ForInt::exec(Frame& f) const
{
    const qint64 a = from->evalInt(f);
    const qint64 b = to->evalInt(f);
    // An empty range returns without ever writing the loop variable.
    if (down ? a < b : a > b)
        return Flow::Normal;
    HeapData* keep = nullptr;
    Value* v = var->ref(f, &keep);
    // The count is kept in i, and the variable is set from it on each pass, so assignments to the
    // variable in the body do not change how many passes run.
    for (qint64 i = a;; down ? --i : ++i) {
        v->setInteger(i);
        f.rt->tick(pos);
        if (body) {
            const Flow flow = body->exec(f);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        }
        // Stopping once i equals b, after the body, means i never steps past b, so a loop ending
        // at the largest qint64 cannot overflow; 1 to 3 runs 1, 2, 3.
        if (i == b)
            break;
    }
    return Flow::Normal;
}

Flow ForIn::exec(Frame& f) const
{
    // Holding the collection keeps it whole: a SetLength in the body copies the array.
    const Value held = collection->eval(f);
    const Value& c = held.deref();
    auto step = [&](Value item) {
        HeapData* keep = nullptr;
        var->ref(f, &keep)->deref() = std::move(item);
        f.rt->tick(pos);
        return body ? body->exec(f) : Flow::Normal;
    };
    if (overText) {
        const QString s = c.isString() ? c.string() : toText(c, pos);
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Each character is handed over as a one-character string.
            const Flow flow = step(Value(QString(s.at(i))));
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        }
        return Flow::Normal;
    }
    const ArrayData* a = c.isArray() ? c.array() : nullptr;
    // A value that is neither text nor an array leaves a null, so the loop runs no passes.
    for (size_t i = 0; a && i < a->items.size(); ++i) {
        const Flow flow = step(convertTo(a->items[i], varType, pos));
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
    }
    return Flow::Normal;
}

Flow CaseInt::exec(Frame& f) const
{
    const qint64 v = selector->evalInt(f);
    // Arms are tried in order and the first inclusive range holding v wins, with elseS taken only
    // when none does.
    for (const Arm& arm : arms)
        for (const auto& [lo, hi] : arm.ranges)
            if (v >= lo && v <= hi)
                return arm.body ? arm.body->exec(f) : Flow::Normal;
    return elseS ? elseS->exec(f) : Flow::Normal;
}

Flow CaseStr::exec(Frame& f) const
{
    const QString v = selector->evalStr(f);
    for (const Arm& arm : arms)
        for (const auto& [lo, hi] : arm.ranges)
            if (QString::compare(v, lo) >= 0 && QString::compare(v, hi) <= 0)
                return arm.body ? arm.body->exec(f) : Flow::Normal;
    return elseS ? elseS->exec(f) : Flow::Normal;
}

Flow Raise::exec(Frame& f) const
{
    if (!exception) {
        // A bare raise re-throws the innermost exception being handled, and is an error outside
        // every handler.
        if (f.rt->handling.empty())
            throwRuntime("EScriptError", QStringLiteral("No exception to re-raise"), pos);
        throw ScriptRaise{f.rt->handling.back(), pos};
    }
    const Value v = exception->eval(f);
    ScriptObject* o = liveObject(v, pos);
    throw ScriptRaise{o, pos};
}

namespace {
bool handles(const ClassInfo* handler, const ScriptObject* o)
{
    // A handler matches through class inheritance, or when the class names are equal ignoring
    // case.
    return o->cls->inheritsFrom(handler) || o->className().compare(handler->name, Qt::CaseInsensitive) == 0;
}

// Pushes on construction and pops on destruction, so the handling stack is restored even when a
// handler throws.
struct HandlingGuard {
    HandlingGuard(Runtime& rt, ScriptObject* o) : rt(rt) { rt.handling.push_back(o); }
    ~HandlingGuard() { rt.handling.pop_back(); }
    Runtime& rt;
};
}  // namespace

Flow TryExcept::exec(Frame& f) const
{
    ScriptObject* caught = nullptr;
    SourcePos where;
    try {
        // A body that finishes normally passes its flow straight up, so Break and Exit leave
        // through the try.
        return body->exec(f);
    } catch (const ScriptRaise& r) {
        caught = r.object;
        where = r.pos;
    } catch (const RuntimeError& e) {
        // An engine error becomes a script exception object with the same class name and message,
        // so handlers see one kind of object.
        caught = f.rt->newException(e.className, e.message);
        where = e.pos;
    }
    // The guard stays in scope until exec returns, so a bare raise inside a handler or else part
    // finds the caught object.
    HandlingGuard guard(*f.rt, caught);
    if (handlers.empty())
        return elseS ? elseS->exec(f) : Flow::Normal;
    for (const Handler& h : handlers) {
        if (!handles(h.cls, caught))
            continue;
        // A named handler stores the object in a global or a local slot before its body runs.
        if (h.slot >= 0)
            (h.global ? f.globals : f.locals)[h.slot] = Value::object(caught);
        return h.body ? h.body->exec(f) : Flow::Normal;
    }
    if (elseS)
        return elseS->exec(f);
    // With no matching handler and no else part, the same object is raised again at its original
    // position.
    throw ScriptRaise{caught, where};
}

Flow TryFinally::exec(Frame& f) const
{
    Flow flow;
    try {
        flow = body->exec(f);
    } catch (const ScriptRaise&) {
        // The finally part runs on both exception types before the exception is re-thrown.
        finallyS->exec(f);
        throw;
    } catch (const RuntimeError&) {
        finallyS->exec(f);
        throw;
    }
    const Flow after = finallyS->exec(f);
    // A finally part that ends with Break or Exit overrides the body's flow; otherwise the body's
    // flow is kept, so a Break in the body still leaves the enclosing loop.
    return after != Flow::Normal ? after : flow;
}

}  // namespace varen::script
