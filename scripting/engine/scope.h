#pragma once
// Names during compilation: nested scopes of the script's own declarations.
// Host units are searched after the script's names, the standard unit last.
#include "scripting/engine/expr_nodes.h"
#include "scripting/engine/types.h"

#include <QHash>

namespace varen::script {

struct Symbol {
    enum class Kind : std::uint8_t { Variable, Constant, Type, Routines };
    Kind kind = Kind::Variable;
    QString name;
    SourcePos declared;
    const Type* type = nullptr;
    // Variables
    Storage storage = Storage::Local;
    int slot = 0;
    bool readOnly = false;
    bool textForm = false;
    bool used = false;
    bool reportUnused = false;
    bool isResult = false;
    // Constants
    Value value;
    // Routines
    std::vector<const Routine*> routines;
};

// The routine being compiled (or the main program).
struct RoutineContext {
    Routine* routine = nullptr;  // null for the main program
    int nextSlot = 0;
    std::vector<const Type*> slotTypes;  // locals after the parameters
    bool resultAssigned = false;
    int loopDepth = 0;
};

struct Scope {
    Scope* parent = nullptr;
    RoutineContext* context = nullptr;
    QHash<QString, Symbol*> names;
    std::vector<Symbol*> variables;  // for the unused-variable hint
};

}  // namespace varen::script
