/*
 * Runs the call nodes the checker builds. ArgList::fill evaluates arguments left to right into a
 * frame or buffer, each as its ArgPass says. A script routine gets a frame pushed on the run's
 * ValueStack, and a guard object pops it on return or on unwinding. Native calls get an ArgBuffer
 * and go through invokeNative, which turns any C++ exception into a RuntimeError at the call's
 * position. Routines marked plainFrame take a path that writes typed values in place and reads a
 * typed result without boxing it.
 */
#include "scripting/engine/call_nodes.h"

#include "scripting/engine/call.h"
#include "scripting/engine/object.h"
#include "platform/errors.h"

#include <new>

namespace varen::script {

// out holds one slot per item. A Value argument is converted to its parameter's type at e's
// position; the typed passes call the matching typed evaluation.
void ArgList::fill(Frame& f, Value* out) const
{
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Expr* e = items[i].expr;
        switch (items[i].pass) {
            case ArgPass::Int:
                out[i] = Value(e->evalInt(f));
                break;
            case ArgPass::Float:
                out[i] = Value(e->evalFloat(f));
                break;
            case ArgPass::Bool:
                out[i] = Value(e->evalBool(f));
                break;
            case ArgPass::Str:
                out[i] = Value(e->evalStr(f));
                break;
            case ArgPass::Value:
                out[i] = convertTo(e->eval(f), items[i].type, e->pos);
                break;
            // A var argument passes a reference. When the variable is itself a var parameter,
            // already a reference, that reference is copied, so the callee reaches the original
            // variable rather than a reference to a reference. keep, filled by ref, travels with a
            // new reference.
            case ArgPass::Ref: {
                HeapData* keep = nullptr;
                Value* target = e->ref(f, &keep);
                out[i] = target->isRef() ? *target : Value::ref(target, keep);
                break;
            }
        }
    }
}

namespace {
// Pops the routine's frame on every exit, normal return or exception.
struct FramePop {
    ValueStack& stack;
    Value* frame;
    int size;
    ValueStack::Mark mark;
    ~FramePop() { stack.pop(frame, size, mark); }
};

// The body of both script calls, inlined into each so that the plain call keeps its cost.
[[gnu::always_inline]] inline Value runRoutine(const ScriptCall& c, Frame& f, const Frame* parent)
{
    Runtime& rt = *f.rt;
    const Routine& r = *c.routine;
    CallGuard guard(rt, c.pos);
    ValueStack::Mark mark;
    Value* frame = rt.stack.push(r.frameSize, mark);
    FramePop pop{rt.stack, frame, r.frameSize, mark};
    // Arguments are evaluated in the caller's frame f into the callee's first slots; the locals
    // after them get their types' defaults.
    c.args.fill(f, frame);
    const int np = int(r.params.size());
    for (int i = np; i < r.frameSize; ++i)
        frame[i] = r.localTypes[size_t(i - np)]->defaultValue();
    Frame callee{frame, f.globals, &rt, parent};
    if (r.body)
        r.body->exec(callee);
    return r.resultSlot >= 0 ? std::move(frame[r.resultSlot]) : Value();
}

struct PlainPop {
    ValueStack& stack;
    ValueStack::Mark mark;
    ~PlainPop() { stack.popPlain(mark); }
};

// A routine whose frame holds plain values only: the arguments and the locals' defaults
// are written over whatever plain values the slots held, and nothing is cleared after.
// read takes the result out of its slot before the frame goes.
template <class Read>
[[gnu::always_inline]] inline auto runPlain(const ScriptCall& c, Frame& f, const Frame* parent, Read read)
{
    Runtime& rt = *f.rt;
    const Routine& r = *c.routine;
    CallGuard guard(rt, c.pos);
    ValueStack::Mark mark;
    Value* frame = rt.stack.push(r.frameSize, mark);
    PlainPop pop{rt.stack, mark};
    const auto& args = c.args.items;
    const size_t np = args.size();
    for (size_t i = 0; i < np; ++i) {
        const ArgList::Arg& a = args[i];
        switch (a.pass) {
            case ArgPass::Int:
                frame[i].initInteger(a.expr->evalInt(f));
                break;
            case ArgPass::Float:
                frame[i].initNumber(a.expr->evalFloat(f));
                break;
            // A frame is plain only when every parameter is an Integer, Float or Boolean passed by
            // value, so anything not Int or Float here is Bool.
            default:
                frame[i].initBoolean(a.expr->evalBool(f));
                break;
        }
    }
    // One default per local after the parameters, Result first for a function, computed once by
    // the checker.
    const Value* defaults = r.localDefaults.data();
    for (int i = int(np); i < r.frameSize; ++i)
        frame[i].initPlain(defaults[size_t(i) - np]);
    Frame callee{frame, f.globals, &rt, parent};
    if (r.body)
        r.body->exec(callee);
    return read(r.resultSlot >= 0 ? &frame[r.resultSlot] : nullptr);
}
}  // namespace

// parentFrame walks hops links up from the caller's frame. On this path even a plain-frame
// routine's result comes back boxed.
Value ScriptCall::call(Frame& f) const
{
    const Frame* parent = parentFrame(f);
    if (routine->plainFrame)
        return runPlain(*this, f, parent, [](const Value* v) { return v ? *v : Value(); });
    return runRoutine(*this, f, parent);
}

// A typed evaluation is a function's: its result slot is there.
qint64 ScriptCall::evalInt(Frame& f) const
{
    // A plain-frame routine's result is read straight from its slot as an integer before the frame
    // is popped, with no Value made.
    if (!routine->plainFrame)
        return asInt(call(f), pos);
    return runPlain(*this, f, parentFrame(f), [this](const Value* v) { return asInt(*v, pos); });
}

double ScriptCall::evalFloat(Frame& f) const
{
    if (!routine->plainFrame)
        return asFloat(call(f), pos);
    return runPlain(*this, f, parentFrame(f), [this](const Value* v) { return asFloat(*v, pos); });
}

bool ScriptCall::evalBool(Frame& f) const
{
    if (!routine->plainFrame)
        return asBool(call(f), pos);
    return runPlain(*this, f, parentFrame(f), [this](const Value* v) { return asBool(*v, pos); });
}

// Must run inside a catch, because the bare throw rethrows the exception in flight. A RuntimeError
// without a line takes pos and goes on. A varen::Exception keeps its class name and message.
// bad_alloc becomes EOutOfMemory. Anything else becomes an Exception.
void translateNativeError(SourcePos pos)
{
    try {
        throw;
    } catch (RuntimeError& e) {
        if (e.pos.line == 0)
            e.pos = pos;
        throw;
    } catch (const varen::Exception& e) {
        throw RuntimeError{QString::fromLatin1(e.className()), e.message(), pos};
    } catch (const std::bad_alloc&) {
        throw RuntimeError{QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"), pos};
    } catch (const std::exception& e) {
        throw RuntimeError{QStringLiteral("Exception"), QString::fromUtf8(e.what()), pos};
    } catch (...) {
        throw RuntimeError{QStringLiteral("Exception"), QStringLiteral("Unknown error in a native function"), pos};
    }
}

Value invokeNative(const Routine& routine, Call& call, SourcePos pos)
{
    // A routine with no native body yields its result type's default, or an empty Value for a
    // procedure.
    if (!routine.native)
        return routine.result ? routine.result->defaultValue() : Value();
    // A script raise passes unchanged, a fatal stop only gains pos, and anything else is
    // translated.
    try {
        Value r = routine.native(call);
        // The result is converted to the declared type unless it already has the scalar kind that
        // type asks for; for example, an Integer returned for a Float result is converted.
        if (routine.result) {
            const TypeKind k = routine.result->kind;
            const bool fits = (k == TypeKind::Integer && r.isInteger()) || (k == TypeKind::Float && r.isFloat())
                              || (k == TypeKind::String && r.isString()) || (k == TypeKind::Boolean && r.isBoolean());
            if (!fits)
                r = convertTo(r, routine.result, pos);
        }
        return r;
    } catch (const ScriptRaise&) {
        throw;
    } catch (FatalError& e) {
        // A native function that stops the run (its time limit passed while it waited)
        // does not know where it was called from.
        if (e.pos.line == 0)
            e.pos = pos;
        throw;
    } catch (...) {
        translateNativeError(pos);
    }
    return Value();
}

namespace {
// Small argument lists live on the C++ stack; larger ones on the run's stack.
class ArgBuffer {
public:
    // Calls of up to six arguments use the inline array and push nothing on the run's stack.
    ArgBuffer(Runtime& rt, int n) : rt_(rt), n_(n) { data_ = n <= kLocal ? local_ : rt.stack.push(n, mark_); }
    ~ArgBuffer()
    {
        if (n_ > kLocal)
            rt_.stack.pop(data_, n_, mark_);
    }
    Value* data() { return data_; }

private:
    static constexpr int kLocal = 6;
    Runtime& rt_;
    int n_;
    Value local_[kLocal];
    Value* data_;
    ValueStack::Mark mark_{};
};
}  // namespace

Value NativeCall::call(Frame& f) const
{
    Runtime& rt = *f.rt;
    ScriptObject* selfObject = nullptr;
    // self is evaluated, through liveObject, before any argument.
    if (self)
        selfObject = liveObject(self->eval(f), pos);
    const int n = args.size();
    ArgBuffer buffer(rt, n);
    args.fill(f, buffer.data());
    Call c(rt, buffer.data(), n, selfObject, *routine);
    return invokeNative(*routine, c, pos);
}

Value ConstructorCall::call(Frame& f) const
{
    Runtime& rt = *f.rt;
    const int n = args.size();
    ArgBuffer buffer(rt, n);
    args.fill(f, buffer.data());
    // The object is created only after its arguments are evaluated. A script raise or fatal stop
    // from the constructor passes through; anything else becomes a script error at pos.
    ScriptObject* o = rt.newObject(cls);
    if (routine && routine->nativeConstructor) {
        Call c(rt, buffer.data(), n, o, *routine);
        try {
            o->host = routine->nativeConstructor(c);
        } catch (const ScriptRaise&) {
            throw;
        } catch (const FatalError&) {
            throw;
        } catch (...) {
            translateNativeError(pos);
        }
    }
    return Value::object(o);
}

Value DestructorCall::call(Frame& f) const
{
    // v may be a reference (a var parameter), so it is dereferenced; nil or a non-object does
    // nothing.
    const Value v = self->eval(f);
    ScriptObject* o = v.deref().isObject() ? v.deref().object() : nullptr;
    if (!o)
        return Value();
    if (o->freed)
        throwRuntime("EScriptError", QStringLiteral("Object already freed"), pos);
    // The object is marked freed before its host is destroyed, so a second Free fails and
    // hostObject returns null for it; the ScriptObject itself remains.
    o->freed = true;
    std::unique_ptr<HostObject> host = std::move(o->host);
    host.reset();
    return Value();
}

}  // namespace varen::script
