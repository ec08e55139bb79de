#pragma once
// A compiled program: immutable once compiled, so one Program can be cached by
// its text and run any number of times, also from several threads at once
// (each run has its own Execution). It keeps its units alive.
#include "scripting/engine/node.h"
#include "scripting/engine/unit.h"

#include <deque>
#include <memory>
#include <vector>

namespace varen::script {

class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Slot of a host variable; -1 if its unit is not one of the program's.
    int variableSlot(const VariableHandle& handle) const;
    // Slot of a global by name (host variables and the script's own); -1 if none.
    int globalSlot(const QString& name) const;
    // Whether the program names the host variable at all: a host need not prepare one
    // that no statement can reach.
    bool usesVariable(const VariableHandle& handle) const;
    const ClassInfo* findClass(const QString& name) const;
    const ClassInfo* exceptionClass() const;

    // Compiler and runtime internals.
    Arena arena;
    std::vector<std::shared_ptr<const Unit>> units;  // host units first, the standard unit last
    std::vector<int> unitVariableBase;
    std::vector<const Type*> globalTypes;
    QHash<QString, int> globalNames;  // lower-case name -> slot
    std::vector<bool> variableUsed;  // per host variable slot: named by the program
    Stmt* main = nullptr;
    std::deque<Type> types;
    std::deque<RecordInfo> records;
    std::vector<std::unique_ptr<Routine>> routines;
};

}  // namespace varen::script
