/*
 * Parses script text by recursive descent, one method per grammar rule as written above it. Each
 * recognised construct is handed to the Checker, whose calls return the statement and expression
 * nodes, so the parser itself builds no nodes. Scope and loop tracking live in the Checker. The
 * parser must therefore pair openScope/closeScope and enterLoop/leaveLoop around exactly the text
 * they cover, and call beginBody before and endBody after each routine body. The only state of its
 * own is depth_, raised by a DepthGuard in each recursive entry point, so deeply nested input is
 * refused instead of exhausting the native stack.
 */
#include "scripting/engine/parser.h"

namespace varen::script {

namespace {
// Deepest nesting of statements and parenthesised expressions accepted.
constexpr int kMaxNesting = 200;

// These are the tokens that may follow a statement. Meeting one where a statement would start
// means an empty statement; meeting one after "raise" means no expression.
bool isStatementEnd(Tok k)
{
    return k == Tok::Semicolon || k == Tok::KwEnd || k == Tok::KwElse || k == Tok::KwUntil || k == Tok::KwExcept
           || k == Tok::KwFinally || k == Tok::Eof;
}
}  // namespace

Parser::DepthGuard::DepthGuard(Parser& p) : p(p)
{
    // Each recursive entry point constructs one guard. Past kMaxNesting (200) levels it reports
    // "Nesting too deep" at the current token.
    if (++p.depth_ > kMaxNesting)
        p.ts_.error(QStringLiteral("Nesting too deep"), p.ts_.tok().pos);
}

Parser::Parser(const QString& text, Checker& checker) : ts_(text), ck_(checker) {}

void Parser::closeWith(Tok end, const char* opener, SourcePos openPos)
{
    if (ts_.kind() == end) {
        ts_.advance();
        return;
    }
    const QString what = QStringLiteral("\"%1\" expected (to close \"%2\" at line %3)")
                             .arg(tokenName(end), QLatin1String(opener))
                             .arg(openPos.line);
    ts_.expectedPhrase(what);
}

// Program ::= ["program" Name ";"] ["uses" Name {"," Name} ";"] {Item [";"]} [EOF | "."]
// Item    ::= "var" VarSection | "const" ConstSection | "type" TypeSection | Routine | Statement
Stmt* Parser::parseProgram()
{
    std::vector<Stmt*> body;
    const SourcePos start = ts_.tok().pos;
    // The program name and the uses list are read and discarded.
    if (ts_.accept(Tok::KwProgram)) {
        ts_.identifier();
        ts_.expect(Tok::Semicolon);
    }
    if (ts_.accept(Tok::KwUses)) {
        do
            ts_.identifier();
        while (ts_.accept(Tok::Comma));
        ts_.expect(Tok::Semicolon);
    }
    // Declarations and statements may interleave at the top level. Var initialisers go into body
    // in source order, so they run between the statements around them.
    for (;;) {
        switch (ts_.kind()) {
            case Tok::Eof:
                return ck_.block(std::move(body), start);
            case Tok::Semicolon:
                ts_.advance();
                continue;
            case Tok::KwConst:
                ts_.advance();
                parseConstSection();
                continue;
            case Tok::KwVar:
                ts_.advance();
                parseVarSection(&body);
                continue;
            case Tok::KwType:
                ts_.advance();
                parseTypeSection();
                continue;
            case Tok::KwFunction:
            case Tok::KwProcedure:
            case Tok::KwConstructor:
            case Tok::KwDestructor:
                parseRoutine();
                continue;
            default:
                break;
        }
        // Recorded before parsing, because only a top-level begin ... end followed by "." ends the
        // text early; nothing after that "." is read.
        const bool compound = ts_.kind() == Tok::KwBegin;
        if (Stmt* s = parseStatement())
            body.push_back(s);
        if (compound && ts_.kind() == Tok::Dot)
            return ck_.block(std::move(body), start);  // "end." ends the text
        // The last statement needs no ";" before the end of the text.
        if (ts_.kind() == Tok::Eof)
            continue;
        if (!ts_.accept(Tok::Semicolon))
            ts_.expected(QStringLiteral("\";\""));
    }
}

// VarDecl ::= Name {"," Name} [":" Type] [(":=" | "=") Expr]
// The initialising statement, if any; lastName gets the position of the last name.
Stmt* Parser::parseVarDecl(SourcePos* lastName)
{
    // Each name keeps its own position for errors, and pos ends up holding the last name's
    // position.
    std::vector<std::pair<QString, SourcePos>> names;
    SourcePos pos;
    QString n = ts_.identifier(&pos);
    names.emplace_back(n, pos);
    while (ts_.accept(Tok::Comma)) {
        n = ts_.identifier(&pos);
        names.emplace_back(n, pos);
    }
    if (lastName)
        *lastName = pos;
    const Type* type = nullptr;
    if (ts_.accept(Tok::Colon))
        type = parseTypeSpec();
    Expr* init = nullptr;
    // "=" counts as an initialiser only after an explicit type, as in "x: Integer = 5". Without a
    // type ":=" is required, as in "x := 5", and a name list with neither asks for ":".
    if (ts_.kind() == Tok::Assign || (type && ts_.kind() == Tok::Eq)) {
        ts_.advance();
        init = parseExpr();
    } else if (!type) {
        ts_.expected(QStringLiteral("\":\""));
    }
    // "a, b := 1" is refused, reported at the second name.
    if (init && names.size() > 1)
        ck_.error(QStringLiteral("Only one variable can be initialised at a time"), names[1].second);
    return ck_.declareVariables(names, type, init);
}

// VarSection ::= VarDecl {VarDecl}
// VarDecl    ::= Name {"," Name} [":" Type] [(":=" | "=") Expr] ";"
void Parser::parseVarSection(std::vector<Stmt*>* inits)
{
    do {
        SourcePos pos;
        Stmt* s = parseVarDecl(&pos);
        if (s) {
            if (!inits)
                ck_.error(QStringLiteral("Cannot initialise here"), pos);
            inits->push_back(s);
        }
        // At the end of the text the last declaration needs no ";".
        if (ts_.kind() == Tok::Eof)
            return;
        ts_.expect(Tok::Semicolon);
    } while (ts_.kind() == Tok::Identifier && (ts_.peek().kind == Tok::Colon || ts_.peek().kind == Tok::Comma));
}

// ConstSection ::= ConstDecl {ConstDecl}
// ConstDecl    ::= Name [":" Type] "=" Expr ";"
void Parser::parseConstSection()
{
    do {
        SourcePos pos;
        const QString n = ts_.identifier(&pos);
        const Type* type = nullptr;
        if (ts_.accept(Tok::Colon))
            type = parseTypeSpec();
        // ":=" is accepted here as well as "=".
        if (!ts_.accept(Tok::Eq) && !ts_.accept(Tok::Assign))
            ts_.expected(QStringLiteral("\"=\""));
        // declareConstant is called only after the value expression has been parsed.
        ck_.declareConstant(n, pos, parseExpr(), type);
        if (ts_.kind() == Tok::Eof)
            return;
        ts_.expect(Tok::Semicolon);
    } while (ts_.kind() == Tok::Identifier && (ts_.peek().kind == Tok::Eq || ts_.peek().kind == Tok::Colon));
}

// TypeSection ::= Name "=" TypeSpec ";" {Name "=" TypeSpec ";"}
void Parser::parseTypeSection()
{
    do {
        SourcePos pos;
        const QString n = ts_.identifier(&pos);
        ts_.expect(Tok::Eq);
        ck_.declareType(n, pos, parseTypeSpec());
        ts_.expect(Tok::Semicolon);
    } while (ts_.kind() == Tok::Identifier && ts_.peek().kind == Tok::Eq);
}

// TypeSpec ::= "record" {Name {"," Name} ":" TypeSpec ";"} "end" | Type
const Type* Parser::parseTypeSpec()
{
    // Guarded because a record field's type may itself be a record.
    DepthGuard guard(*this);
    if (ts_.kind() == Tok::KwRecord) {
        const SourcePos open = ts_.tok().pos;
        ts_.advance();
        std::vector<std::pair<QString, const Type*>> fields;
        // Names in one field declaration share a single type. The ";" after the last field is
        // optional, and a missing ";" ends the field list.
        while (ts_.kind() == Tok::Identifier) {
            std::vector<QString> names{ts_.identifier()};
            while (ts_.accept(Tok::Comma))
                names.push_back(ts_.identifier());
            ts_.expect(Tok::Colon);
            const Type* t = parseTypeSpec();
            for (const QString& n : names)
                fields.emplace_back(n, t);
            if (!ts_.accept(Tok::Semicolon))
                break;
        }
        closeWith(Tok::KwEnd, "record", open);
        return ck_.recordType(fields);
    }
    // A "class" type is reported as unsupported.
    if (ts_.kind() == Tok::KwClass)
        ck_.error(QStringLiteral("Script classes are not supported"), ts_.tok().pos);
    return parseType(ts_, ck_);
}

// Routine ::= Heading ";" {Directive ";"} ("forward" ";" | RoutineBlock ";")
void Parser::parseRoutine()
{
    DepthGuard guard(*this);  // routines nest
    const Heading h = parseHeading(ts_, ck_);
    ts_.expect(Tok::Semicolon);
    bool forward = false;
    // Directives follow the heading, each ending in ";". "forward" marks a declaration without a
    // body here. "overload" is an identifier matched case-insensitively, then consumed and
    // otherwise ignored.
    for (;;) {
        if (ts_.accept(Tok::KwForward))
            forward = true;
        else if (ts_.kind() == Tok::Identifier
                 && ts_.text(ts_.tok()).compare(QLatin1String("overload"), Qt::CaseInsensitive) == 0)
            ts_.advance();
        else
            break;
        ts_.expect(Tok::Semicolon);
    }
    Routine* r = ck_.declareRoutine(h, forward);
    // A forward declaration has no body to parse.
    if (forward)
        return;
    // beginBody must come before the body parse and endBody after it, both with the same routine.
    ck_.beginBody(r);
    Stmt* body = parseRoutineBlock(r);
    ck_.endBody(r, body);
    // The closing ";" may be left out at the end of the text.
    if (ts_.kind() != Tok::Eof)
        ts_.expect(Tok::Semicolon);
}

// RoutineBlock ::= {"var" VarSection | "const" ConstSection | "type" TypeSection | Routine} "begin" StatementList "end"
Stmt* Parser::parseRoutineBlock(Routine*)
{
    // Collects initialisers from every local var section before "begin".
    std::vector<Stmt*> inits;
    for (;;) {
        if (ts_.accept(Tok::KwVar))
            parseVarSection(&inits);
        else if (ts_.accept(Tok::KwConst))
            parseConstSection();
        else if (ts_.accept(Tok::KwType))
            parseTypeSection();
        else if (ts_.kind() == Tok::KwFunction || ts_.kind() == Tok::KwProcedure || ts_.kind() == Tok::KwConstructor
                 || ts_.kind() == Tok::KwDestructor)
            parseRoutine();
        else
            break;
    }
    const SourcePos open = ts_.tok().pos;
    if (ts_.kind() != Tok::KwBegin)
        ts_.expected(QStringLiteral("\"begin\""));
    ts_.advance();
    Block* body = parseStatementList(Tok::KwEnd);
    closeWith(Tok::KwEnd, "begin", open);
    // Placed at the front in declaration order, so locals are initialised before the first
    // statement of the body runs.
    if (!inits.empty())
        body->body.insert(body->body.begin(), inits.begin(), inits.end());
    return body;
}

// StatementList ::= Statement {";" Statement}
Block* Parser::parseStatementList(Tok end1, Tok end2, Tok end3)
{
    std::vector<Stmt*> list;
    const SourcePos pos = ts_.tok().pos;
    // Empty statements are allowed, so "begin ; end" and a ";" before the end token both parse.
    // The end token is left for the caller to close.
    for (;;) {
        if (Stmt* s = parseStatement())
            list.push_back(s);
        if (ts_.accept(Tok::Semicolon))
            continue;
        const Tok k = ts_.kind();
        // End of text also stops the list, and the caller's closeWith then reports the missing end
        // token.
        if (k == end1 || k == end2 || k == end3 || k == Tok::Eof)
            break;
        ts_.expected(QStringLiteral("\";\""));
    }
    return ck_.block(std::move(list), pos);
}

// Statement ::= [Compound | If | While | Repeat | For | Case | Try | Raise
//               | "break" | "continue" | Exit | "var" VarSection | "const" ConstSection | SimpleStatement]
// ("with" is named only to be refused.)
Stmt* Parser::parseStatement()
{
    DepthGuard guard(*this);
    const SourcePos pos = ts_.tok().pos;
    switch (ts_.kind()) {
        case Tok::KwBegin:
            return parseCompound();
        case Tok::KwIf:
            return parseIf();
        case Tok::KwWhile:
            return parseWhile();
        case Tok::KwRepeat:
            return parseRepeat();
        case Tok::KwFor:
            return parseFor();
        case Tok::KwCase:
            return parseCase();
        case Tok::KwTry:
            return parseTry();
        case Tok::KwRaise:
            return parseRaise();
        case Tok::KwExit:
            return parseExit();
        case Tok::KwBreak:
            ts_.advance();
            return ck_.jump(Flow::Break, pos);
        case Tok::KwContinue:
            ts_.advance();
            return ck_.jump(Flow::Continue, pos);
        case Tok::KwVar: {
            // Inline declarations; the section's own ";" ends the statement.
            ts_.advance();
            // Only one declaration follows an inline "var"; the result is its initialising
            // statement, if any.
            return parseVarDecl(nullptr);
        }
        case Tok::KwConst: {
            ts_.advance();
            SourcePos cpos;
            const QString n = ts_.identifier(&cpos);
            const Type* type = nullptr;
            if (ts_.accept(Tok::Colon))
                type = parseTypeSpec();
            if (!ts_.accept(Tok::Eq) && !ts_.accept(Tok::Assign))
                ts_.expected(QStringLiteral("\"=\""));
            ck_.declareConstant(n, cpos, parseExpr(), type);
            // A constant produces no statement.
            return nullptr;
        }
        case Tok::KwFunction:
        case Tok::KwProcedure:
            // A routine written where a statement is expected is refused inside routine bodies and
            // inside nested statements. Otherwise it is parsed as an ordinary declaration.
            if (ck_.inRoutine())
                ck_.error(QStringLiteral("Local procedures are declared before \"begin\""), pos);
            if (depth_ > 1)
                ck_.error(QStringLiteral("Procedures must be declared at the outer level"), pos);
            parseRoutine();
            return nullptr;
        case Tok::Identifier:
            // Not a keyword here, but reserved in Pascal: no script can mean a name by it.
            if (ts_.tok().length == 4 && ts_.text(ts_.tok()).compare(QLatin1String("with"), Qt::CaseInsensitive) == 0)
                ck_.error(QStringLiteral("\"with\" statements are not supported"), pos);
            break;
        default:
            break;
    }
    // Reaching a statement-end token here means an empty statement, for which no node is made.
    if (isStatementEnd(ts_.kind()))
        return nullptr;  // empty statement
    return parseSimpleStatement();
}

// Compound ::= "begin" StatementList "end"
Stmt* Parser::parseCompound()
{
    const SourcePos open = ts_.tok().pos;
    ts_.advance();
    // The scope keeps names declared inline in the block local to it.
    ck_.openScope();
    Block* b = parseStatementList(Tok::KwEnd);
    closeWith(Tok::KwEnd, "begin", open);
    ck_.closeScope();
    return b;
}

// If ::= "if" Expr "then" Statement ["else" Statement]
Stmt* Parser::parseIf()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    Expr* cond = parseExpr();
    ts_.expect(Tok::KwThen);
    // A nested if takes the nearest "else" first, so in "if a then if b then x else y" the y
    // belongs to the inner if.
    Stmt* thenS = parseStatement();
    Stmt* elseS = nullptr;
    if (ts_.accept(Tok::KwElse))
        elseS = parseStatement();
    return ck_.ifStmt(cond, thenS, elseS, pos);
}

// While ::= "while" Expr "do" Statement
Stmt* Parser::parseWhile()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    Expr* cond = parseExpr();
    ts_.expect(Tok::KwDo);
    // The loop markers wrap only the body, so break and continue are checked there and not in the
    // condition.
    ck_.enterLoop();
    Stmt* body = parseStatement();
    ck_.leaveLoop();
    return ck_.whileStmt(cond, body, pos);
}

// Repeat ::= "repeat" StatementList "until" Expr
Stmt* Parser::parseRepeat()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    ck_.enterLoop();
    // The scope stays open across "until", so the condition can use variables declared inline in
    // the body.
    ck_.openScope();
    Block* body = parseStatementList(Tok::KwUntil);
    closeWith(Tok::KwUntil, "repeat", pos);
    Expr* cond = parseExpr();
    ck_.closeScope();
    ck_.leaveLoop();
    return ck_.repeatStmt(body, cond, pos);
}

// For ::= "for" ["var"] Name (":=" Expr ("to" | "downto") Expr | "in" Expr) "do" Statement
Stmt* Parser::parseFor()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    // The scope is opened before the loop variable, so "for var i" is local to the loop.
    ck_.openScope();
    const bool inlineVar = ts_.accept(Tok::KwVar);
    SourcePos vpos;
    const QString name = ts_.identifier(&vpos);
    Operand var;
    // Without "var", the name must resolve to an existing variable.
    if (!inlineVar)
        var = ck_.name(name, vpos);
    if (ts_.accept(Tok::KwIn)) {
        Expr* collection = parseExpr();
        // The inline variable is declared only after the collection is parsed, and
        // declareForInVariable receives that collection.
        if (inlineVar)
            var = ck_.declareForInVariable(name, vpos, collection);
        ts_.expect(Tok::KwDo);
        ck_.enterLoop();
        Stmt* body = parseStatement();
        ck_.leaveLoop();
        ck_.closeScope();
        return ck_.forInStmt(var, collection, body, pos);
    }
    ts_.expect(Tok::Assign);
    Expr* from = parseExpr();
    // The inline variable is declared after the start value is parsed, so in "for var i := i to
    // 10" the start reads whatever outer i exists.
    if (inlineVar)
        var = ck_.declareLoopVariable(name, vpos, from);
    bool down = false;
    if (ts_.accept(Tok::KwDownto))
        down = true;
    else
        ts_.expect(Tok::KwTo);
    Expr* to = parseExpr();
    ts_.expect(Tok::KwDo);
    ck_.enterLoop();
    Stmt* body = parseStatement();
    ck_.leaveLoop();
    ck_.closeScope();
    return ck_.forStmt(var, from, to, down, body, pos);
}

// Case    ::= "case" Expr "of" CaseArm {";" CaseArm} [";"] ["else" StatementList] "end"
// CaseArm ::= Label {"," Label} ":" Statement
// Label   ::= Expr [".." Expr]
Stmt* Parser::parseCase()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    Expr* selector = parseExpr();
    ts_.expect(Tok::KwOf);
    std::vector<Checker::CaseArm> arms;
    Stmt* elseS = nullptr;
    // Arms are separated by ";", and the last ";" is optional. The loop stops at "else", "end",
    // the end of text or a missing ";".
    while (ts_.kind() != Tok::KwEnd && ts_.kind() != Tok::KwElse && ts_.kind() != Tok::Eof) {
        Checker::CaseArm arm;
        do {
            SetItem item;
            // A label is a single value or a range "lo..hi"; hi is set only for ranges.
            item.lo = parseExpr();
            if (ts_.accept(Tok::DotDot))
                item.hi = parseExpr();
            arm.labels.push_back(item);
        } while (ts_.accept(Tok::Comma));
        ts_.expect(Tok::Colon);
        arm.body = parseStatement();
        arms.push_back(std::move(arm));
        if (!ts_.accept(Tok::Semicolon))
            break;
    }
    // The else part is a statement list, so it needs no begin ... end.
    if (ts_.accept(Tok::KwElse))
        elseS = parseStatementList(Tok::KwEnd);
    closeWith(Tok::KwEnd, "case", pos);
    return ck_.caseStmt(selector, arms, elseS, pos);
}

// Try      ::= "try" StatementList ("except" Handlers | "finally" StatementList) "end"
// Handlers ::= StatementList | "on" [Name ":"] Class "do" Statement {";" "on" ...} [";"] ["else" StatementList]
Stmt* Parser::parseTry()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    // The try body gets its own scope, closed before the except or finally part, each of which
    // opens another scope.
    ck_.openScope();
    Block* body = parseStatementList(Tok::KwExcept, Tok::KwFinally);
    ck_.closeScope();
    if (ts_.accept(Tok::KwFinally)) {
        ck_.openScope();
        Block* fin = parseStatementList(Tok::KwEnd);
        ck_.closeScope();
        closeWith(Tok::KwEnd, "try", pos);
        return ck_.tryFinally(body, fin, pos);
    }
    if (!ts_.accept(Tok::KwExcept))
        ts_.expected(QStringLiteral("\"except\" or \"finally\""));
    std::vector<TryExcept::Handler> handlers;
    Stmt* elseS = nullptr;
    // With "on" handlers, each names a class and may bind a variable, as in "on E: EConvertError
    // do". Without them, the whole except part is parsed as a statement list and passed as the
    // else part.
    if (ts_.kind() == Tok::KwOn) {
        while (ts_.accept(Tok::KwOn)) {
            QString varName;
            SourcePos vpos;
            // The handler variable is present only when an identifier is followed by ":".
            if (ts_.kind() == Tok::Identifier && ts_.peek().kind == Tok::Colon) {
                varName = ts_.identifier(&vpos);
                ts_.advance();
            }
            SourcePos cpos;
            const QString clsName = ts_.identifier(&cpos);
            // beginHandler is called before the handler body and endHandler after it.
            TryExcept::Handler h = ck_.beginHandler(varName, vpos, ck_.name(clsName, cpos));
            ts_.expect(Tok::KwDo);
            h.body = parseStatement();
            ck_.endHandler();
            handlers.push_back(h);
            if (!ts_.accept(Tok::Semicolon))
                break;
        }
        if (ts_.accept(Tok::KwElse)) {
            ck_.openScope();
            elseS = parseStatementList(Tok::KwEnd);
            ck_.closeScope();
        }
    } else {
        ck_.openScope();
        elseS = parseStatementList(Tok::KwEnd);
        ck_.closeScope();
    }
    closeWith(Tok::KwEnd, "try", pos);
    return ck_.tryExcept(body, std::move(handlers), elseS, pos);
}

// Raise ::= "raise" [Expr]
Stmt* Parser::parseRaise()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    // A bare "raise" passes a null expression.
    Expr* e = isStatementEnd(ts_.kind()) ? nullptr : parseExpr();
    return ck_.raiseStmt(e, pos);
}

// Exit ::= "exit" ["(" [Expr] ")"]
Stmt* Parser::parseExit()
{
    const SourcePos pos = ts_.tok().pos;
    ts_.advance();
    Expr* v = nullptr;
    // "exit", "exit()" and "exit(x)" are all accepted, and only the last passes a value.
    if (ts_.accept(Tok::LParen)) {
        if (ts_.kind() != Tok::RParen)
            v = parseExpr();
        closeWith(Tok::RParen, "(", pos);
    }
    return ck_.exitStmt(v, pos);
}

// SimpleStatement ::= Designator [(":=" | "+=" | "-=" | "*=" | "/=") Expr]
Stmt* Parser::parseSimpleStatement()
{
    const SourcePos pos = ts_.tok().pos;
    Operand target = parseDesignator();
    const Tok op = ts_.kind();
    // Any of these operators after the designator makes an assignment; the operator token goes to
    // assign() as written.
    if (op == Tok::Assign || op == Tok::PlusAssign || op == Tok::MinusAssign || op == Tok::TimesAssign
        || op == Tok::DivAssign) {
        const SourcePos apos = ts_.tok().pos;
        ts_.advance();
        Expr* rhs = parseExpr();
        return ck_.assign(target, op, rhs, apos);
    }
    // A "=" here is treated as a slip for ":=" and reported that way.
    if (op == Tok::Eq)
        ts_.expected(QStringLiteral("\":=\""));
    // Otherwise the designator stands alone as a call statement, e.g. a procedure name without
    // parentheses.
    return ck_.callStatement(std::move(target), pos);
}

// Expr ::= Simple [("=" | "<>" | "<" | "<=" | ">" | ">=" | "in" | "is") Simple]
Expr* Parser::parseExpr()
{
    DepthGuard guard(*this);
    Expr* a = parseSimple();
    // Relational operators bind loosest and chain left to right, so "a = b = c" parses as (a = b)
    // = c.
    for (;;) {
        const Tok op = ts_.kind();
        const SourcePos pos = ts_.tok().pos;
        switch (op) {
            case Tok::Eq:
            case Tok::NotEq:
            case Tok::Less:
            case Tok::LessEq:
            case Tok::Greater:
            case Tok::GreaterEq:
                ts_.advance();
                a = ck_.binary(op, a, parseSimple(), pos);
                continue;
            case Tok::KwIn:
                ts_.advance();
                // "in" takes only a set written in place, e.g. "x in [1, 3..5]".
                if (ts_.kind() != Tok::LBracket)
                    ts_.expected(QStringLiteral("\"[\""));
                a = ck_.inSet(a, parseSetItems(), pos);
                continue;
            case Tok::KwIs: {
                ts_.advance();
                SourcePos cpos;
                const QString cls = ts_.identifier(&cpos);
                a = ck_.classTest(a, ck_.name(cls, cpos), true, pos);
                continue;
            }
            default:
                return a;
        }
    }
}

// Simple ::= Term {("+" | "-" | "or" | "xor") Term}
Expr* Parser::parseSimple()
{
    // Additive operators, "or" and "xor" chain left to right, so "a - b - c" parses as (a - b) -
    // c.
    Expr* a = parseTerm();
    for (;;) {
        const Tok op = ts_.kind();
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::KwOr && op != Tok::KwXor)
            return a;
        const SourcePos pos = ts_.tok().pos;
        ts_.advance();
        a = ck_.binary(op, a, parseTerm(), pos);
    }
}

// Term ::= Factor {("*" | "/" | "div" | "mod" | "and" | "shl" | "shr" | "as") Factor}
Expr* Parser::parseTerm()
{
    Expr* a = parseFactor();
    for (;;) {
        const Tok op = ts_.kind();
        const SourcePos pos = ts_.tok().pos;
        // "as" has multiplicative precedence and takes a class name instead of a factor.
        if (op == Tok::KwAs) {
            ts_.advance();
            SourcePos cpos;
            const QString cls = ts_.identifier(&cpos);
            a = ck_.classTest(a, ck_.name(cls, cpos), false, pos);
            continue;
        }
        if (op != Tok::Star && op != Tok::Slash && op != Tok::KwDiv && op != Tok::KwMod && op != Tok::KwAnd
            && op != Tok::KwShl && op != Tok::KwShr)
            return a;
        ts_.advance();
        a = ck_.binary(op, a, parseFactor(), pos);
    }
}

// Factor ::= ("not" | "-" | "+") Factor | Number | String | "True" | "False" | "nil"
//          | "(" Expr ")" {Postfix} | Designator
Expr* Parser::parseFactor()
{
    DepthGuard guard(*this);
    const Token& t = ts_.tok();
    const SourcePos pos = t.pos;
    switch (t.kind) {
        case Tok::KwNot:
        case Tok::Minus:
        case Tok::Plus: {
            // A unary operator applies to one factor, so "-a * b" is (-a) * b, and "not a = b" is
            // (not a) = b.
            const Tok op = t.kind;
            ts_.advance();
            return ck_.unary(op, parseFactor(), pos);
        }
        case Tok::IntLiteral: {
            const qint64 v = t.intValue;
            ts_.advance();
            return ck_.literal(Value(v), pos);
        }
        case Tok::FloatLiteral: {
            const double v = t.floatValue;
            ts_.advance();
            return ck_.literal(Value(v), pos);
        }
        case Tok::StringLiteral: {
            Value v(t.stringValue);
            ts_.advance();
            Operand op;
            op.expr = ck_.literal(std::move(v), pos);
            // A string literal may be indexed directly, e.g. 'abc'[2].
            if (ts_.kind() == Tok::LBracket)
                return value(parsePostfix(std::move(op)));
            return op.expr;
        }
        case Tok::KwTrue:
            ts_.advance();
            return ck_.literal(Value(true), pos);
        case Tok::KwFalse:
            ts_.advance();
            return ck_.literal(Value(false), pos);
        case Tok::KwNil:
            ts_.advance();
            return ck_.literal(Value::object(nullptr), pos);
        case Tok::LParen: {
            ts_.advance();
            Operand op;
            op.expr = parseExpr();
            // The parenthesis keeps its position for later errors, and postfix parts may follow
            // it, e.g. (x as T).Name.
            op.pos = pos;
            closeWith(Tok::RParen, "(", pos);
            return value(parsePostfix(std::move(op)));
        }
        case Tok::LBracket: {
            ts_.advance();
            std::vector<Expr*> items;
            if (ts_.kind() != Tok::RBracket) {
                do
                    items.push_back(parseExpr());
                while (ts_.accept(Tok::Comma));
            }
            closeWith(Tok::RBracket, "[", pos);
            return ck_.arrayLiteral(std::move(items), pos);
        }
        case Tok::Identifier:
            // value() turns the designator's operand into an expression.
            return value(parseDesignator());
        case Tok::KwInherited:
            ck_.error(QStringLiteral("\"inherited\" is not supported"), pos);
        default:
            ts_.expected(QStringLiteral("Expression"));
    }
}

// Designator ::= Name {Postfix}
Operand Parser::parseDesignator()
{
    SourcePos pos;
    // This is reported as a missing statement because designators also start simple statements.
    if (ts_.kind() != Tok::Identifier)
        ts_.expected(QStringLiteral("Statement"));
    const QString name = ts_.identifier(&pos);
    return parsePostfix(ck_.name(name, pos));
}

// Postfix ::= "." Name | "[" Expr {"," Expr} "]" | "(" [Args] ")"
Operand Parser::parsePostfix(Operand op)
{
    for (;;) {
        const SourcePos pos = ts_.tok().pos;
        switch (ts_.kind()) {
            case Tok::Dot: {
                ts_.advance();
                SourcePos mpos;
                const QString member = ts_.identifier(&mpos);
                op = ck_.member(std::move(op), member, mpos);
                break;
            }
            case Tok::LBracket: {
                ts_.advance();
                std::vector<Expr*> idx = parseArgs(Tok::RBracket);
                closeWith(Tok::RBracket, "[", pos);
                op = ck_.index(std::move(op), std::move(idx), pos);
                break;
            }
            case Tok::LParen: {
                if (op.kind == Operand::Kind::Value)
                    return op;  // "(" after a value belongs to the caller
                ts_.advance();
                std::vector<Expr*> args;
                // The type-name shortcut applies only to callees accepted by takesType, and only
                // when the argument is one identifier directly before ")". If that name turns out
                // not to be a type, it becomes the single ordinary argument.
                if (ck_.takesType(op) && ts_.kind() == Tok::Identifier && ts_.peek().kind == Tok::RParen) {
                    // High(Integer), Low(TArray): a type name alone as the argument.
                    SourcePos apos;
                    const QString written = ts_.identifier(&apos);
                    Operand arg = ck_.name(written, apos);
                    if (arg.kind == Operand::Kind::Type) {
                        closeWith(Tok::RParen, "(", pos);
                        op = ck_.typeBound(op, arg, written, apos);
                        break;
                    }
                    args.push_back(value(std::move(arg)));
                } else {
                    args = parseArgs(Tok::RParen);
                }
                closeWith(Tok::RParen, "(", pos);
                // The call takes the callee's position when it has one (a nonzero line), else the
                // position of "(".
                op = ck_.call(std::move(op), std::move(args), op.pos.line ? op.pos : pos);
                break;
            }
            default:
                return op;
        }
    }
}

// Args ::= Expr {"," Expr}
std::vector<Expr*> Parser::parseArgs(Tok close)
{
    std::vector<Expr*> args;
    // An immediate closing token gives an empty list; the caller consumes the closer.
    if (ts_.kind() == close)
        return args;
    do
        args.push_back(parseExpr());
    while (ts_.accept(Tok::Comma));
    return args;
}

// SetItems ::= "[" [Expr [".." Expr] {"," Expr [".." Expr]}] "]"
std::vector<SetItem> Parser::parseSetItems()
{
    // The caller has already checked that the current token is "[", which is consumed here.
    const SourcePos open = ts_.tok().pos;
    ts_.advance();
    std::vector<SetItem> items;
    if (ts_.kind() != Tok::RBracket) {
        do {
            SetItem item;
            item.lo = parseExpr();
            if (ts_.accept(Tok::DotDot))
                item.hi = parseExpr();
            items.push_back(item);
        } while (ts_.accept(Tok::Comma));
    }
    closeWith(Tok::RBracket, "[", open);
    return items;
}

}  // namespace varen::script
