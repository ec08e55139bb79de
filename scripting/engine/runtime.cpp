/*
 * Keeps the state of one run: the chunked frame stack, the step and time budget, call-depth
 * failure and the objects the script made. tick only decrements budget_ inline and calls
 * checkLimits when the batch runs out. checkLimits refills the batch from stepsLeft_ and reads the
 * clock. reset prepares the same Runtime for another run of its program.
 */
#include "scripting/engine/runtime.h"

#include "scripting/engine/program.h"
#include "scripting/engine/types.h"

#include <pthread.h>

#include <limits>

namespace varen::script {

namespace {

// Native stack kept free below the deepest script call: room for one call's
// evaluation (nesting is bounded by the compiler) and for native functions.
constexpr size_t kStackReserve = 256 * 1024;

// The lowest address this thread's stack may grow to, looked up once per thread.
const char* threadStackBottom()
{
    // The lambda runs once per thread. If pthread_getattr_np fails, bottom stays null, stackLimit_
    // is null and enterCall skips the native stack check.
    thread_local const char* bottom = [] {
        pthread_attr_t attr;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        return static_cast<const char*>(addr);
    }();
    return bottom;
}

}  // namespace

Value* ValueStack::pushInNewChunk(int count)
{
    ++current_;
    if (current_ == int(chunks_.size()))
        chunks_.emplace_back();
    Chunk& c = chunks_[size_t(current_)];
    // A reused chunk keeps its array unless it is too small. A new array has at least 1024 slots,
    // so a 10-slot frame gets 1024 and the frames after it fit inline.
    if (!c.data || c.size < count) {
        c.size = std::max(count, 1024);
        c.data = std::make_unique<Value[]>(size_t(c.size));
    }
    top_ = count;
    return c.data.get();
}

Runtime::Runtime(const Program& program, std::vector<Value> globals) : program(program), globals(std::move(globals))
{
    const char* bottom = threadStackBottom();
    // The stack grows downward, so the limit lies kStackReserve above the lowest address.
    stackLimit_ = bottom ? bottom + kStackReserve : nullptr;
}

Runtime::~Runtime() = default;

void Runtime::startClock()
{
    stepsLeft_ = limits.maxSteps > 0 ? limits.maxSteps : std::numeric_limits<qint64>::max();
    if (limits.timeLimitMs > 0)
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeLimitMs);
    // With a time limit a batch holds at most 1024 steps, so the clock is read at least every 1024
    // ticks. With maxSteps 5000 that gives budget_ 1024 and stepsLeft_ 3976. Without a time limit
    // the whole allowance is one batch.
    budget_ = limits.timeLimitMs > 0 ? std::min<qint64>(stepsLeft_, 1024) : stepsLeft_;
    stepsLeft_ -= budget_;
}

void Runtime::checkLimits(SourcePos pos)
{
    if (stepsLeft_ <= 0)
        throw FatalError{QStringLiteral("Step limit exceeded"), pos};
    checkDeadline(pos);
    budget_ = limits.timeLimitMs > 0 ? std::min<qint64>(stepsLeft_, 1024) : stepsLeft_;
    stepsLeft_ -= budget_;
    // Counts the tick that ran out the previous batch.
    --budget_;
}

void Runtime::checkDeadline(SourcePos pos) const
{
    if (limits.timeLimitMs > 0 && std::chrono::steady_clock::now() >= deadline_)
        throw FatalError{QStringLiteral("Time limit exceeded"), pos};
}

void Runtime::tooDeep(SourcePos pos)
{
    // Undoes enterCall's increment: when enterCall throws inside CallGuard's constructor, the
    // destructor and leaveCall never run.
    --depth_;
    throw FatalError{QStringLiteral("Stack overflow: too many nested calls"), pos};
}

ScriptObject* Runtime::newObject(const ClassInfo* cls)
{
    objects_.push_back(std::make_unique<ScriptObject>(cls));
    return objects_.back().get();
}

void Runtime::freeObjects() noexcept
{
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        ScriptObject& o = **it;
        // Objects already marked freed are skipped, so each host part is released at most once.
        if (o.freed)
            continue;
        o.freed = true;
        try {
            o.host.reset();
        } catch (...) {
            // A host destructor that throws must not stop the others.
        }
    }
}

void Runtime::reset()
{
    freeObjects();
    for (size_t i = 0; i < globals.size(); ++i) {
        Value& g = globals[i];
        const Type* t = program.globalTypes[i];
        // A slot keeps the kind of its type: scalars and texts are cleared in place.
        if (t->kind == TypeKind::Integer && g.isInteger())
            g.setInteger(0);
        else if (t->kind == TypeKind::Float && g.isFloat())
            g.setNumber(0);
        else if (t->kind == TypeKind::Boolean && g.isBoolean())
            g.setBoolean(false);
        else if (t->kind == TypeKind::String && g.isString())
            g.string() = QString();
        else
            g = t->defaultValue();
    }
    // Cleared only after freeObjects, so host parts are destroyed newest first before the objects
    // themselves go.
    objects_.clear();
    handling.clear();
    stack.reset();
    hostContext = nullptr;
    limits = RunLimits{};
    depth_ = 0;
}

ScriptObject* Runtime::newException(const QString& className, const QString& message)
{
    const ClassInfo* cls = program.findClass(className);
    // An unknown or non-exception class name falls back to Exception, while ExceptionData still
    // records the requested name.
    if (!cls || !cls->isException)
        cls = program.exceptionClass();
    ScriptObject* o = newObject(cls);
    o->host = std::make_unique<ExceptionData>(className, message);
    return o;
}

}  // namespace varen::script
