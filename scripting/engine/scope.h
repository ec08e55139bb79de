#pragma once
// Names during compilation: nested scopes of the script's own declarations.
// Host units are searched after the script's names, the standard unit last.
#include "scripting/engine/expr_nodes.h"
#include "scripting/engine/types.h"
#include "scripting/engine/unit.h"

#include <QHash>

namespace varen::script {

struct Scope;

// The key of a name (names ignore case): shares the text when it is already
// lower case, and avoids the full Unicode mapping for ASCII names.
inline QString nameKey(const QString& name)
{
    bool upper = false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toLower();
        upper |= u >= 'A' && u <= 'Z';
    }
    if (!upper)
        return name;
    QString key = name;
    for (QChar& c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return key;
}

struct Symbol {
    enum class Kind : std::uint8_t { Variable, Constant, Type, Routines };
    Kind kind = Kind::Variable;
    QString name;
    QString key;  // lower-case name
    Scope* scope = nullptr;  // where it is declared
    Symbol* shadowed = nullptr;  // the outer symbol of the same name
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
    int depth = 0;  // 0 for the main program, then one per enclosing routine
};

struct Scope {
    Scope* parent = nullptr;
    RoutineContext* context = nullptr;
    std::vector<Symbol*> declared;  // to unshadow when the scope closes
    std::vector<Symbol*> variables;  // for the unused-variable hint
};

// One entry per name seen: the innermost script symbol, and what the units say
// (looked up once per compilation).
struct NameSlot {
    Symbol* top = nullptr;
    bool unitChecked = false;
    int unit = -1;
    const UnitEntry* entry = nullptr;
};

}  // namespace varen::script
