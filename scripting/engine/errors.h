#pragma once
// What unwinds a run. Run-time errors and raised exceptions are C++ exceptions so
// that the evaluator's normal path carries no error checks; both can be caught by
// the script's try/except. Fatal errors (stack overflow, time or step limit) end
// the run whatever the script does.
#include "scripting/engine/source_pos.h"

#include <QString>

namespace varen::script {

class ScriptObject;

// An error found by the engine or a native function: the script sees it as an
// exception object of class className when it catches it.
struct RuntimeError {
    QString className;
    QString message;
    SourcePos pos;
};

// "raise E": the object is owned by the run.
struct ScriptRaise {
    ScriptObject* object;
    SourcePos pos;
};

struct FatalError {
    QString message;
    SourcePos pos;
};

[[noreturn]] void throwRuntime(const char* className, QString message, SourcePos pos = {});

}  // namespace varen::script
