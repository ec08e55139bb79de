#pragma once
// Compiling and running scripts.
//
//   Engine engine;                      // the standard functions and classes
//   engine.addUnit(unit);               // the host's unit (see unit.h)
//   CompileResult c = engine.compile(text);
//   if (!c.messages.empty()) { ...refuse, print m.fullText() for each... }
//   Execution run(c.program);           // fresh variables and objects
//   run.setVariable(noBon, Value(42));
//   run.setHostContext(&host);          // reachable from natives: Call::host<T>()
//   RunResult r = run.run();            // r.ok, or r.fullText()
//   QString out = run.variable(resultat).string();
//   run.reset();                        // as new, for the next run of the same program
#include "scripting/engine/messages.h"
#include "scripting/engine/program.h"
#include "scripting/engine/runtime.h"
#include "scripting/engine/unit.h"

#include <memory>

namespace varen::script {

struct CompileResult {
    std::shared_ptr<const Program> program;  // null when there is an error
    Messages messages;  // sorted by position
    bool ok() const { return program != nullptr && messages.empty(); }
};

class Engine {
public:
    Engine();
    // Names of later units do not hide earlier ones; every host unit hides the
    // standard unit (a host "now" replaces the standard one).
    void addUnit(std::shared_ptr<const Unit> unit);
    CompileResult compile(const QString& text) const;

private:
    std::vector<std::shared_ptr<const Unit>> units_;
};

struct RunResult {
    bool ok = true;
    QString className;  // of the exception that ended the run, if any
    QString message;
    int line = 0;
    int column = 0;
    // "Runtime Error: Division by zero [line: 3, column: 9]"
    QString fullText() const;
};

class Execution {
public:
    explicit Execution(std::shared_ptr<const Program> program);
    ~Execution();
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;

    void setHostContext(void* context);
    void setLimits(const RunLimits& limits);
    // Host variables: set before run(), read after it.
    void setVariable(const VariableHandle& handle, Value value);
    // The same for Integer and String variables, stored in place.
    void setVariable(const VariableHandle& handle, qint64 value);
    void setVariable(const VariableHandle& handle, const QString& value);
    Value variable(const VariableHandle& handle) const;
    // Any global by name (tests, tools); an empty Value if there is none.
    Value variable(const QString& name) const;
    // Objects the host puts into variables before the run (owned by the run).
    Value newObject(const ClassInfo* cls, std::unique_ptr<HostObject> host = nullptr);

    // Runs the program once; objects left by the script are freed afterwards.
    RunResult run();
    // Makes the execution as new for another run of the same program: every variable
    // back to its default, the previous run's objects gone, no host context, no limits.
    // The memory of the slots and frames stays, which is what running one program many
    // times wants.
    void reset();

private:
    std::shared_ptr<const Program> program_;
    std::unique_ptr<Runtime> rt_;
};

}  // namespace varen::script
