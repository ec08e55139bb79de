#pragma once
// The state of one run: global slots, the stack of call frames, the objects the
// script created, and the guards that keep a runaway script from taking the
// process down (call depth, native stack, step and time limits).
#include "scripting/engine/errors.h"
#include "scripting/engine/object.h"
#include "scripting/engine/value.h"

#include <chrono>
#include <memory>
#include <vector>

namespace varen::script {

class Program;
struct ClassInfo;
class Runtime;

// Limits of a run. Zero means "none" for the step and time limits.
struct RunLimits {
    int maxCallDepth = 1000;
    qint64 maxSteps = 0;  // loop iterations and calls
    int timeLimitMs = 0;
};

// What an evaluator node sees: its routine's slots, the globals and the run.
// A nested routine's frame also links to the frame of the routine that encloses
// its declaration, so that it reaches that activation's slots.
struct Frame {
    Value* locals;
    Value* globals;
    Runtime* rt;
    const Frame* parent = nullptr;
};

// Frames of script routines, in chunks so that slots never move while in use.
class ValueStack {
public:
    struct Mark {
        int chunk;
        int top;
    };
    // Inline for the common case of room in the current chunk: every script call
    // pushes and pops a frame.
    Value* push(int count, Mark& mark)
    {
        mark = {current_, top_};
        if (current_ < 0 || top_ + count > chunks_[size_t(current_)].size)
            return pushInNewChunk(count);
        Value* frame = &chunks_[size_t(current_)].data[size_t(top_)];
        top_ += count;
        return frame;
    }
    void pop(Value* frame, int count, const Mark& mark) noexcept
    {
        for (int i = 0; i < count; ++i)
            frame[i] = Value();
        current_ = mark.chunk;
        top_ = mark.top;
    }
    // Pops a frame whose slots hold only plain values: they stay as they are, as every
    // store into a slot releases what it held and plain values hold nothing.
    void popPlain(const Mark& mark) noexcept
    {
        current_ = mark.chunk;
        top_ = mark.top;
    }
    // Empty again (every frame popped), the chunks kept.
    void reset() noexcept
    {
        current_ = -1;
        top_ = 0;
    }

private:
    Value* pushInNewChunk(int count);
    struct Chunk {
        std::unique_ptr<Value[]> data;
        int size = 0;
    };
    std::vector<Chunk> chunks_;
    int current_ = -1;
    int top_ = 0;
};

class Runtime {
public:
    Runtime(const Program& program, std::vector<Value> globals);
    ~Runtime();

    const Program& program;
    std::vector<Value> globals;
    ValueStack stack;
    void* hostContext = nullptr;
    RunLimits limits;
    std::vector<ScriptObject*> handling;  // exceptions whose handler is running, for "raise;"

    ScriptObject* newObject(const ClassInfo* cls);
    // Destroys the host objects the script did not free, newest first.
    void freeObjects() noexcept;
    // As new for another run of the program: globals back to their defaults, the
    // objects gone (nothing refers to them any more), no context, default limits.
    void reset();
    // The exception object a caught run-time error becomes.
    ScriptObject* newException(const QString& className, const QString& message);

    // Counts a loop iteration or call against the limits.
    void tick(SourcePos pos)
    {
        if (--budget_ < 0)
            checkLimits(pos);
    }
    void enterCall(SourcePos pos)
    {
        tick(pos);
        const char probe = 0;
        if (++depth_ > limits.maxCallDepth || (stackLimit_ && &probe < stackLimit_))
            tooDeep(pos);
    }
    void leaveCall() noexcept { --depth_; }
    void startClock();
    // The time limit, for native functions that wait or work long: whether the run has
    // one, when it ends, and the run's time-limit error once it has passed.
    bool timeLimited() const { return limits.timeLimitMs > 0; }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }
    void checkDeadline(SourcePos pos = {}) const;

private:
    void checkLimits(SourcePos pos);
    [[noreturn]] void tooDeep(SourcePos pos);
    std::vector<std::unique_ptr<ScriptObject>> objects_;
    qint64 budget_ = 0;
    qint64 stepsLeft_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    int depth_ = 0;
    const char* stackLimit_ = nullptr;  // lowest address native frames may reach
};

// Keeps a call's depth counted for the duration of a C++ scope.
struct CallGuard {
    CallGuard(Runtime& rt, SourcePos pos) : rt(rt) { rt.enterCall(pos); }
    ~CallGuard() { rt.leaveCall(); }
    Runtime& rt;
};

}  // namespace varen::script
