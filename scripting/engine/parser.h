#pragma once
// Recursive-descent parser of whole programs. Each parse function is headed by
// its grammar rule; semantic work is the checker's. Nesting is bounded so that
// no input can exhaust the compiler's stack.
#include "scripting/engine/checker.h"
#include "scripting/engine/token_stream.h"

namespace varen::script {

class Parser {
public:
    Parser(const QString& text, Checker& checker);
    Stmt* parseProgram();

private:
    void parseVarSection(std::vector<Stmt*>* inits);
    Stmt* parseVarDecl(SourcePos* lastName);
    void parseConstSection();
    void parseTypeSection();
    const Type* parseTypeSpec();
    void parseRoutine();
    Stmt* parseRoutineBlock(Routine* r);

    Stmt* parseStatement();
    Block* parseStatementList(Tok end1, Tok end2 = Tok::Eof, Tok end3 = Tok::Eof);
    Stmt* parseCompound();
    Stmt* parseIf();
    Stmt* parseWhile();
    Stmt* parseRepeat();
    Stmt* parseFor();
    Stmt* parseCase();
    Stmt* parseTry();
    Stmt* parseRaise();
    Stmt* parseExit();
    Stmt* parseSimpleStatement();

    Expr* parseExpr();
    Expr* parseSimple();
    Expr* parseTerm();
    Expr* parseFactor();
    Operand parseDesignator();
    Operand parsePostfix(Operand op);
    std::vector<Expr*> parseArgs(Tok close);
    std::vector<SetItem> parseSetItems();

    void closeWith(Tok end, const char* opener, SourcePos openPos);
    Expr* value(Operand op) { return ck_.value(std::move(op)); }

    struct DepthGuard {
        explicit DepthGuard(Parser& p);
        ~DepthGuard() { --p.depth_; }
        Parser& p;
    };

    TokenStream ts_;
    Checker& ck_;
    int depth_ = 0;
};

}  // namespace varen::script
