#pragma once
// Statement nodes. Break, continue and exit travel as the Flow result of exec;
// exceptions travel as C++ exceptions (see errors.h).
#include "scripting/engine/expr_nodes.h"

namespace varen::script {

struct Block final : Stmt {
    std::vector<Stmt*> body;
    Flow exec(Frame& f) const override
    {
        for (const Stmt* s : body) {
            const Flow flow = s->exec(f);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    }
};

// A call whose result, if any, is dropped.
struct ExprStmt final : Stmt {
    Expr* e;
    Flow exec(Frame& f) const override
    {
        e->eval(f);
        return Flow::Normal;
    }
};

// Stores into a slot whose kind is fixed by its static type.
template <Storage S>
struct AssignIntSlot final : Stmt {
    int slot;
    Expr* rhs;
    Flow exec(Frame& f) const override
    {
        const qint64 v = rhs->evalInt(f);
        slotOf<S>(f, slot).setInteger(v);
        return Flow::Normal;
    }
};
// An Integer variable copied into another (Result := n): read from its slot.
template <Storage S, Storage From>
struct CopyIntSlot final : Stmt {
    int slot;
    int from;
    Flow exec(Frame& f) const override
    {
        const qint64 v = ValueReader::asInt(slotOf<From>(f, from), pos);
        slotOf<S>(f, slot).setInteger(v);
        return Flow::Normal;
    }
};
template <Storage S>
struct AssignFloatSlot final : Stmt {
    int slot;
    Expr* rhs;
    Flow exec(Frame& f) const override
    {
        const double v = rhs->evalFloat(f);
        slotOf<S>(f, slot).setNumber(v);
        return Flow::Normal;
    }
};
template <Storage S>
struct AssignBoolSlot final : Stmt {
    int slot;
    Expr* rhs;
    Flow exec(Frame& f) const override
    {
        const bool v = rhs->evalBool(f);
        slotOf<S>(f, slot).setBoolean(v);
        return Flow::Normal;
    }
};
// Also the text-converting store of host String variables: evalStr gives the text form.
template <Storage S>
struct AssignStrSlot final : Stmt {
    int slot;
    Expr* rhs;
    Flow exec(Frame& f) const override
    {
        QString v = rhs->evalStr(f);
        slotOf<S>(f, slot).string() = std::move(v);
        return Flow::Normal;
    }
};

// s := s + a + b ..., with at most four parts that can neither read nor change s: the
// parts are evaluated first, in order, then appended to the variable's own text, which
// grows in place instead of being copied at every step of a loop that builds it.
template <Storage S>
struct AppendStrSlot final : Stmt {
    static constexpr int kParts = 4;
    int slot = 0;
    int count = 0;
    Expr* parts[kParts] = {};
    SourcePos at[kParts];  // of each "+": where a text grown too long is reported
    Flow exec(Frame& f) const override
    {
        QString t[kParts];
        qsizetype total = slotOf<S>(f, slot).string().size();
        for (int i = 0; i < count; ++i) {
            t[i] = parts[i]->evalStr(f);
            total += t[i].size();
            if (total > kMaxStringLength)
                stringTooLong(at[i]);
        }
        QString& target = slotOf<S>(f, slot).string();
        for (int i = 0; i < count; ++i)
            target += t[i];
        return Flow::Normal;
    }
};

// Any other store: the value is converted to the target's type, aggregates copied.
struct AssignRef final : Stmt {
    Expr* lhs;
    Expr* rhs;
    const Type* targetType;
    bool textForm = false;  // host String variable: store the text form of anything
    Flow exec(Frame& f) const override;
};

// s[i] := c
struct AssignStrChar final : Stmt {
    Expr* target;  // the string, assignable
    Expr* index;
    Expr* rhs;
    Flow exec(Frame& f) const override;
};

// Inc / Dec on an Integer.
struct IncDec final : Stmt {
    Expr* target;
    Expr* amount;  // null: 1
    bool decrement = false;
    Flow exec(Frame& f) const override;
};

struct SetLength final : Stmt {
    Expr* target;
    Expr* length;
    const Type* elementType = nullptr;  // null for strings
    Flow exec(Frame& f) const override;
};

struct If final : Stmt {
    Expr* cond;
    Stmt* thenS = nullptr;
    Stmt* elseS = nullptr;
    Flow exec(Frame& f) const override
    {
        if (cond->evalBool(f))
            return thenS ? thenS->exec(f) : Flow::Normal;
        return elseS ? elseS->exec(f) : Flow::Normal;
    }
};

struct While final : Stmt {
    Expr* cond;
    Stmt* body = nullptr;
    Flow exec(Frame& f) const override;
};

struct Repeat final : Stmt {
    Block* body;
    Expr* cond;
    Flow exec(Frame& f) const override;
};

// for v := a to/downto b: the bounds are evaluated once.
struct ForInt final : Stmt {
    Expr* var;  // assignable Integer
    Expr* from;
    Expr* to;
    bool down = false;
    Stmt* body = nullptr;
    Flow exec(Frame& f) const override;
};

// for v in collection: the collection is evaluated once; each element (each
// character of a text) is stored into v, converted to its type.
struct ForIn final : Stmt {
    Expr* var;  // assignable
    Expr* collection;
    bool overText = false;
    const Type* varType = nullptr;
    Stmt* body = nullptr;
    Flow exec(Frame& f) const override;
};

struct CaseInt final : Stmt {
    struct Arm {
        std::vector<std::pair<qint64, qint64>> ranges;
        Stmt* body;
    };
    Expr* selector;
    std::vector<Arm> arms;
    Stmt* elseS = nullptr;
    Flow exec(Frame& f) const override;
};

struct CaseStr final : Stmt {
    struct Arm {
        std::vector<std::pair<QString, QString>> ranges;
        Stmt* body;
    };
    Expr* selector;
    std::vector<Arm> arms;
    Stmt* elseS = nullptr;
    Flow exec(Frame& f) const override;
};

struct Jump final : Stmt {
    Flow flow;
    Flow exec(Frame&) const override { return flow; }
};

// Exit(value): stores the result then leaves.
struct ExitWith final : Stmt {
    Stmt* store;
    Flow exec(Frame& f) const override
    {
        store->exec(f);
        return Flow::Exit;
    }
};

struct Raise final : Stmt {
    Expr* exception = nullptr;  // null: re-raise the exception being handled
    Flow exec(Frame& f) const override;
};

struct TryExcept final : Stmt {
    struct Handler {
        const ClassInfo* cls;
        int slot = -1;  // where "on E:" stores the exception; -1 without a name
        bool global = false;
        Stmt* body = nullptr;
    };
    Stmt* body;
    std::vector<Handler> handlers;  // empty: elseS handles everything
    Stmt* elseS = nullptr;
    Flow exec(Frame& f) const override;
};

struct TryFinally final : Stmt {
    Stmt* body;
    Stmt* finallyS;
    Flow exec(Frame& f) const override;
};

}  // namespace varen::script
