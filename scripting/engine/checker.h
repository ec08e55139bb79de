#pragma once
// The semantic side of the compiler. The parser reads the grammar and calls the
// checker, which resolves every name (script scopes, then host units, then the
// standard unit), checks types, reports messages and builds the evaluator's
// nodes with their slots resolved. Errors stop compilation (CompileError);
// hints and warnings are collected.
#include "scripting/engine/call_nodes.h"
#include "scripting/engine/declarations.h"
#include "scripting/engine/messages.h"
#include "scripting/engine/program.h"
#include "scripting/engine/scope.h"
#include "scripting/engine/stmt_nodes.h"

#include <deque>

namespace varen::script {

// What a name or designator denotes while the parser is still reading it.
struct Operand {
    enum class Kind : std::uint8_t { Value, Routines, Type, Property, Statement };
    Kind kind = Kind::Value;
    Expr* expr = nullptr;  // the value; the object for methods and properties
    Symbol* symbol = nullptr;  // the variable a Value operand reads, if it is one
    std::vector<const Routine*> routines;
    const Type* type = nullptr;
    const Property* property = nullptr;
    Stmt* statement = nullptr;  // SetLength, Inc...: procedures compiled inline
    bool viaClass = false;  // constructors reached through the class name
    QString name;
    SourcePos pos;
};

// One element of a set literal or case label: a value or a range lo..hi.
struct SetItem {
    Expr* lo = nullptr;
    Expr* hi = nullptr;
};

// Procedures of the standard unit compiled as nodes of their own.
enum class Intrinsic : int { None, Length, High, Low, SetLength, Inc, Dec, Assigned };

class Checker final : public TypeScope {
public:
    Checker(Program& program, Messages& messages);

    const Type* findType(const QString& lowerName) override;
    bool findConstant(const QString& lowerName, Value& value) override;
    const Type* keepType(Type type) override;

    [[noreturn]] void error(const QString& message, SourcePos pos) const;
    void warning(const QString& message, SourcePos pos);
    void hint(const QString& message, SourcePos pos);

    // Scopes of begin...end blocks (inline variables).
    void openScope();
    void closeScope();

    // Declarations
    Stmt* declareVariables(const std::vector<std::pair<QString, SourcePos>>& names, const Type* type, Expr* init);
    // Declares an Integer (or given type) variable for "for var i := ...".
    Operand declareLoopVariable(const QString& name, SourcePos pos, Expr* from);
    // "for var x in collection": x takes the type of the collection's elements.
    Operand declareForInVariable(const QString& name, SourcePos pos, Expr* collection);
    void declareConstant(const QString& name, SourcePos pos, Expr* value, const Type* declared);
    void declareType(const QString& name, SourcePos pos, const Type* type);
    const Type* recordType(const std::vector<std::pair<QString, const Type*>>& fields);
    Routine* declareRoutine(const Heading& heading, bool forward);
    void beginBody(Routine* routine);
    void endBody(Routine* routine, Stmt* body);
    bool inRoutine() const { return context_->routine != nullptr; }

    // Designators and expressions
    Operand name(const QString& name, SourcePos pos);
    Operand member(Operand base, const QString& name, SourcePos pos);
    Operand call(Operand callee, std::vector<Expr*> args, SourcePos pos);
    Operand index(Operand base, std::vector<Expr*> indexes, SourcePos pos);
    // High and Low also take a type: callee is one of them, type the type as written.
    bool takesType(const Operand& callee) const;
    Operand typeBound(const Operand& callee, const Operand& type, const QString& written, SourcePos pos);
    Expr* value(Operand op);
    Expr* literal(Value v, SourcePos pos);
    Expr* unary(Tok op, Expr* a, SourcePos pos);
    Expr* binary(Tok op, Expr* a, Expr* b, SourcePos pos);
    Expr* inSet(Expr* a, const std::vector<SetItem>& items, SourcePos pos);
    Expr* classTest(Expr* a, const Operand& cls, bool isTest, SourcePos pos);
    Expr* arrayLiteral(std::vector<Expr*> items, SourcePos pos);

    // Statements
    Stmt* assign(const Operand& target, Tok op, Expr* rhs, SourcePos pos);
    Stmt* callStatement(Operand op, SourcePos pos);
    Stmt* ifStmt(Expr* cond, Stmt* thenS, Stmt* elseS, SourcePos pos);
    void enterLoop() { ++context_->loopDepth; }
    void leaveLoop() { --context_->loopDepth; }
    Stmt* whileStmt(Expr* cond, Stmt* body, SourcePos pos);
    Stmt* repeatStmt(Block* body, Expr* cond, SourcePos pos);
    Stmt* forStmt(const Operand& var, Expr* from, Expr* to, bool down, Stmt* body, SourcePos pos);
    Stmt* forInStmt(const Operand& var, Expr* collection, Stmt* body, SourcePos pos);
    Stmt* jump(Flow flow, SourcePos pos);
    Stmt* exitStmt(Expr* value, SourcePos pos);
    Stmt* raiseStmt(Expr* exception, SourcePos pos);
    struct CaseArm {
        std::vector<SetItem> labels;
        Stmt* body = nullptr;
    };
    Stmt* caseStmt(Expr* selector, const std::vector<CaseArm>& arms, Stmt* elseS, SourcePos pos);
    Block* block(std::vector<Stmt*> body, SourcePos pos);
    // The statement itself when s is a block of one: one dispatch less where it runs.
    static Stmt* single(Stmt* s);
    Stmt* tryFinally(Stmt* body, Stmt* finallyS, SourcePos pos);
    // "on E: EClass do": opens the handler's scope, declaring E.
    TryExcept::Handler beginHandler(const QString& varName, SourcePos varPos, const Operand& cls);
    void endHandler() { closeScope(); }
    Stmt* tryExcept(Stmt* body, std::vector<TryExcept::Handler> handlers, Stmt* elseS, SourcePos pos);

    void finish(Stmt* main);

private:
    template <class T>
    T* node(SourcePos pos, const Type* type, std::initializer_list<const Expr*> children = {});
    Expr* fold(Expr* e);
    Symbol* newSymbol();
    void addName(Symbol* s);
    Operand unitName(const QString& lowerName, SourcePos pos);
    Operand variableOperand(Symbol* s, SourcePos pos);
    // The routine that owns s when s is a local or parameter of an enclosing routine.
    RoutineContext* outerContext(const Symbol* s) const;
    Expr* callRoutine(const Routine* r, Expr* self, std::vector<Expr*>& args, SourcePos pos);
    const Routine* chooseOverload(const Operand& callee, std::vector<Expr*>& args, SourcePos pos);
    void bindArgs(const Routine* r, std::vector<Expr*>& args, ArgList& out, SourcePos pos);
    Operand intrinsic(Intrinsic which, std::vector<Expr*>& args, SourcePos pos);
    Expr* convertForAssign(Expr* e, const Type* to, SourcePos pos, const QString& what);
    int compatibility(const Expr* e, const Type* to) const;
    void requireValue(const Expr* e) const;
    Stmt* storeInto(const Operand& target, Expr* rhs, SourcePos pos);
    qint64 constantInt(Expr* e) const;
    // What "for ... in" gives from a collection: its element type (String for text).
    const Type* elementTypeOf(const Expr* collection) const;
    void requireLoopVariable(const Operand& var) const;

    Program& program_;
    Messages& messages_;
    std::deque<Symbol> symbols_;
    std::deque<Scope> scopes_;
    std::deque<RoutineContext> contexts_;
    Scope* scope_ = nullptr;
    Scope* globalScope_ = nullptr;
    RoutineContext* context_ = nullptr;
    QHash<QString, Symbol*> unitSymbols_;
    QHash<QString, NameSlot> names_;
    Symbol* lookup(const QString& key) { return names_.value(key).top; }
    const UnitEntry* unitEntry(const QString& key, int& unit);
    std::vector<Routine*> forwards_;
};

// Deepest expression tree the evaluator may recurse through.
constexpr int kMaxExprHeight = 2000;

template <class T>
T* Checker::node(SourcePos pos, const Type* type, std::initializer_list<const Expr*> children)
{
    T* n = program_.arena.make<T>();
    n->pos = pos;
    if constexpr (std::is_base_of_v<Expr, T>) {
        n->type = type;
        int h = 0;
        for (const Expr* c : children)
            if (c)
                h = std::max(h, c->height);
        n->height = h + 1;
        if (n->height > kMaxExprHeight)
            error(QStringLiteral("Expression too complex"), pos);
    }
    return n;
}

}  // namespace varen::script
