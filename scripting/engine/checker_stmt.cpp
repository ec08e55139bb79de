// Statements: assignments pick a store specialised for the target's storage and
// type; control statements check their conditions and loop context.
#include "scripting/engine/checker.h"

namespace varen::script {

namespace {

// Builds the store node N<S> for one storage class, holding the slot and the value to write.
template <template <Storage> class N, Storage S>
Stmt* makeSlotStore(Arena& arena, int slot, Expr* rhs)
{
    auto* n = arena.make<N<S>>();
    n->slot = slot;
    n->rhs = rhs;
    return n;
}

// Turns a run-time Storage value into the template argument of the store node. Every Storage value
// that is handled here (Local, Global, LocalRef) gets its own instantiation.
template <template <Storage> class N>
Stmt* slotStore(Arena& arena, Storage s, int slot, Expr* rhs)
{
    switch (s) {
        case Storage::Local:
            return makeSlotStore<N, Storage::Local>(arena, slot, rhs);
        case Storage::Global:
            return makeSlotStore<N, Storage::Global>(arena, slot, rhs);
        case Storage::LocalRef:
            return makeSlotStore<N, Storage::LocalRef>(arena, slot, rhs);
    }
    return nullptr;
}

// Whether evaluating e can neither read nor change the variable in the slot of that
// storage: its leaves are constants and other variables, its calls are natives without
// var parameters (a native reaches no script variable but through those).
bool independentOf(const Expr* e, Storage storage, int slot)
{
    // Constants reach no variable.
    if (e->tag == ExprTag::Literal)
        return true;
    // A direct read depends on the target only when the read has the same storage and the same
    // slot.
    if (auto* v = dynamic_cast<const VarRead<Storage::Local>*>(e))
        return storage != Storage::Local || v->slot != slot;
    if (auto* v = dynamic_cast<const VarRead<Storage::Global>*>(e))
        return storage != Storage::Global || v->slot != slot;
    // Locals of enclosing routines live in other frames; a reference (a var parameter)
    // may designate a global, never a local of the running routine.
    if (dynamic_cast<const OuterVarRead<false>*>(e))
        return true;
    // A reference or an outer reference may designate a global, so it is independent only when the
    // target is a local of the running routine.
    if (dynamic_cast<const VarRead<Storage::LocalRef>*>(e) || dynamic_cast<const OuterVarRead<true>*>(e))
        return storage == Storage::Local;
    // A concatenation is independent when both of its sides are.
    if (auto* c = dynamic_cast<const Concat*>(e))
        return independentOf(c->a, storage, slot) && independentOf(c->b, storage, slot);
    // A direct native call only needs its argument expressions to be independent.
    if (auto* n = dynamic_cast<const DirectNativeCall*>(e)) {
        for (const ArgList::Arg& a : n->args.items)
            if (!independentOf(a.expr, storage, slot))
                return false;
        return true;
    }
    // A native call on an object (self), or one with any argument passed by reference, counts as
    // dependent, since it could reach the variable.
    if (auto* n = dynamic_cast<const NativeCall*>(e)) {
        if (n->self)
            return false;
        for (const ArgList::Arg& a : n->args.items)
            if (a.pass == ArgPass::Ref || !independentOf(a.expr, storage, slot))
                return false;
        return true;
    }
    // Any other node, including script calls, counts as dependent.
    return false;
}

// s := s + a + b ... as an append to s, when the shape allows it (see AppendStrSlot).
template <Storage S>
Stmt* appendForm(Arena& arena, int slot, Expr* rhs)
{
    using Append = AppendStrSlot<S>;
    // Walks down the left spine of a chain of Concat nodes. s + a + b parses as (s + a) + b, so b
    // is collected before a. The walk gives up if there are more than kParts parts, or if a part
    // might read or change the target slot.
    Expr* parts[Append::kParts];
    SourcePos at[Append::kParts];
    int n = 0;
    Expr* e = rhs;
    while (auto* c = dynamic_cast<Concat*>(e)) {
        if (n == Append::kParts || !independentOf(c->b, S, slot))
            return nullptr;
        parts[n] = c->b;
        at[n] = c->pos;
        ++n;
        e = c->a;
    }
    // The leftmost operand must read the same slot with the same storage S as the target; if there
    // is no Concat at all (n == 0), no append is built.
    auto* first = dynamic_cast<VarRead<S>*>(e);
    if (n == 0 || !first || first->slot != slot)
        return nullptr;
    auto* a = arena.make<Append>();
    a->slot = slot;
    a->count = n;
    // Restores source order. For s := s + x + y the walk collected [y, x], so parts becomes [x, y]
    // with count 2, each part keeping the position of its Concat.
    for (int i = 0; i < n; ++i) {
        a->parts[i] = parts[n - 1 - i];
        a->at[i] = at[n - 1 - i];
    }
    return a;
}

// Gives a slot-to-slot copy when the right-hand side is exactly a read of a local or global slot.
// Any other expression, including a read through a reference, yields nullptr.
template <Storage S>
Stmt* copyFrom(Arena& arena, int slot, Expr* rhs)
{
    auto make = [&](int from, auto source) -> Stmt* {
        auto* n = arena.make<CopyIntSlot<S, decltype(source)::value>>();
        n->slot = slot;
        n->from = from;
        return n;
    };
    if (auto* v = dynamic_cast<VarRead<Storage::Local>*>(rhs))
        return make(v->slot, std::integral_constant<Storage, Storage::Local>{});
    if (auto* v = dynamic_cast<VarRead<Storage::Global>*>(rhs))
        return make(v->slot, std::integral_constant<Storage, Storage::Global>{});
    return nullptr;
}

// A store into an Integer slot: a copy from another variable's slot when it is one.
Stmt* integerStore(Arena& arena, Storage storage, int slot, Expr* rhs)
{
    // The copy form is tried only for an Integer right-hand side going into a local or global
    // target. A Variant value, or a LocalRef target, falls back to AssignIntSlot.
    Stmt* s = nullptr;
    if (rhs->type->kind == TypeKind::Integer) {
        if (storage == Storage::Local)
            s = copyFrom<Storage::Local>(arena, slot, rhs);
        else if (storage == Storage::Global)
            s = copyFrom<Storage::Global>(arena, slot, rhs);
    }
    return s ? s : slotStore<AssignIntSlot>(arena, storage, slot, rhs);
}

// A store into a String slot: an append when it is one.
Stmt* stringStore(Arena& arena, Storage storage, int slot, Expr* rhs)
{
    // The append form is tried only for local and global targets; otherwise, or when the shape
    // does not fit, a plain AssignStrSlot is built.
    Stmt* s = nullptr;
    if (storage == Storage::Local)
        s = appendForm<Storage::Local>(arena, slot, rhs);
    else if (storage == Storage::Global)
        s = appendForm<Storage::Global>(arena, slot, rhs);
    return s ? s : slotStore<AssignStrSlot>(arena, storage, slot, rhs);
}

// PlusAssign, MinusAssign and TimesAssign map to their operators. Every other token falls to the
// default and maps to Slash, so x /= 2 is compiled as x := x / 2, which binary() types as Float.
Tok compoundOperator(Tok op)
{
    switch (op) {
        case Tok::PlusAssign:
            return Tok::Plus;
        case Tok::MinusAssign:
            return Tok::Minus;
        case Tok::TimesAssign:
            return Tok::Star;
        default:
            return Tok::Slash;
    }
}

}  // namespace

// Writing Result marks the owning routine's result as assigned. A symbol with a text form takes
// any value whose kind lies between Integer and Variant, and is always stored by the string path.
// Otherwise the value is checked against the target's type. Then a specialised slot store is built
// for Integer, Float, Boolean and String variables of the running routine or globals, and
// AssignRef is used for everything else.
Stmt* Checker::storeInto(const Operand& target, Expr* rhs, SourcePos pos)
{
    Expr* lhs = target.expr;
    Symbol* sym = target.symbol;
    requireValue(rhs);
    // A symbol with no scope is counted against the current routine's context; otherwise the
    // context that owns its scope is used.
    if (sym && sym->isResult)
        (sym->scope ? sym->scope->context : context_)->resultAssigned = true;
    if (sym && sym->textForm) {
        const TypeKind k = rhs->type->kind;
        // This relies on TypeKind order: only kinds declared from Integer through Variant are
        // accepted here.
        if (k < TypeKind::Integer || k > TypeKind::Variant)
            error(QStringLiteral("A value with a text form is expected"), rhs->pos);
        Stmt* s = stringStore(program_.arena, sym->storage, sym->slot, rhs);
        s->pos = pos;
        return s;
    }
    convertForAssign(rhs, lhs->type, rhs->pos, QStringLiteral("cannot assign,"));
    Stmt* s = nullptr;
    // Slot stores address the running frame or the globals, so a variable of an enclosing routine
    // goes through AssignRef instead.
    if (sym && !outerContext(sym)) {
        switch (lhs->type->kind) {
            case TypeKind::Integer:
                s = integerStore(program_.arena, sym->storage, sym->slot, rhs);
                break;
            case TypeKind::Float:
                s = slotStore<AssignFloatSlot>(program_.arena, sym->storage, sym->slot, rhs);
                break;
            case TypeKind::Boolean:
                s = slotStore<AssignBoolSlot>(program_.arena, sym->storage, sym->slot, rhs);
                break;
            case TypeKind::String:
                s = stringStore(program_.arena, sym->storage, sym->slot, rhs);
                break;
            default:
                break;
        }
    }
    // Fields, elements, outer variables, other types and targets without a symbol all end up here;
    // AssignRef evaluates lhs as an assignable expression.
    if (!s) {
        auto* a = program_.arena.make<AssignRef>();
        a->lhs = lhs;
        a->rhs = rhs;
        a->targetType = lhs->type;
        s = a;
    }
    s->pos = pos;
    return s;
}

// Assigning to the name of the current function turns into assigning to Result. A compound
// operator rewrites x += e into x := x + e, reading the target through value(). A property is
// stored into its write field when it has one, or otherwise through its setter with the value as
// the only argument. A character of a string gets AssignStrChar. Any other value must be
// assignable and not read-only before storeInto builds the store.
Stmt* Checker::assign(const Operand& targetIn, Tok op, Expr* rhs, SourcePos pos)
{
    Operand target = targetIn;
    if (target.kind == Operand::Kind::Routines) {
        // Assigning to the function's own name sets its result.
        const Routine* current = context_->routine;
        if (current && current->result
            && std::find(target.routines.begin(), target.routines.end(), current) != target.routines.end()) {
            // From here on the checks and the store work on the Result variable rather than on the
            // routine name.
            target = name(QStringLiteral("Result"), target.pos);
        } else {
            error(QStringLiteral("Cannot assign to \"%1\"").arg(target.name), target.pos);
        }
    }
    if (op != Tok::Assign)
        rhs = binary(compoundOperator(op), value(target), rhs, pos);
    requireValue(rhs);
    switch (target.kind) {
        case Operand::Kind::Property: {
            const Property* p = target.property;
            // A property backed by a field is written as an assignable FieldRead on the object.
            // The operand has no symbol, so storeInto gives it an AssignRef.
            if (p->writeField >= 0) {
                auto* f = node<FieldRead>(target.pos, p->type, {target.expr});
                f->base = target.expr;
                f->index = p->writeField;
                f->ofObject = true;
                f->assignable = true;
                Operand fieldOp;
                fieldOp.expr = f;
                return storeInto(fieldOp, rhs, pos);
            }
            if (!p->setter)
                error(QStringLiteral("Property \"%1\" is read-only").arg(p->name), target.pos);
            std::vector<Expr*> args{rhs};
            // A negative compatibility means the value cannot be passed to the setter.
            if (compatibility(rhs, p->type) < 0)
                error(QStringLiteral("Incompatible types: \"%1\" expected, \"%2\" found")
                          .arg(p->type->displayName(), rhs->type->displayName()),
                      rhs->pos);
            auto* s = program_.arena.make<ExprStmt>();
            s->e = callRoutine(p->setter, target.expr, args, pos);
            s->pos = pos;
            return s;
        }
        case Operand::Kind::Value:
            break;
        default:
            error(QStringLiteral("Cannot assign to \"%1\"").arg(target.name), target.pos);
    }
    Expr* lhs = target.expr;
    // s[i] := c writes into the string s. The string itself must be assignable, and the right side
    // must be a String or a Variant.
    if (lhs->tag == ExprTag::StrChar) {
        auto* c = static_cast<StrChar*>(lhs);
        if (!c->base->assignable)
            error(QStringLiteral("Cannot assign to a character of this expression"), lhs->pos);
        if (rhs->type->kind != TypeKind::String && rhs->type->kind != TypeKind::Variant)
            error(QStringLiteral("Character expected"), rhs->pos);
        auto* s = program_.arena.make<AssignStrChar>();
        s->target = c->base;
        s->index = c->index;
        s->rhs = rhs;
        s->pos = pos;
        return s;
    }
    if (!lhs->assignable)
        error(QStringLiteral("Cannot assign to this expression"), lhs->pos);
    if (target.symbol && target.symbol->readOnly)
        error(QStringLiteral("Cannot assign to read-only \"%1\"").arg(target.symbol->name), lhs->pos);
    return storeInto(target, rhs, pos);
}

// Intrinsics compiled inline are returned as the statement they already are. A bare routine name
// is called with no arguments, which may itself produce an intrinsic statement. Anything else must
// end up as a Call, whose result is discarded; other expressions are rejected as having no effect.
Stmt* Checker::callStatement(Operand op, SourcePos pos)
{
    if (op.kind == Operand::Kind::Statement)
        return op.statement;
    if (op.kind == Operand::Kind::Routines)
        op = call(op, {}, pos);
    if (op.kind == Operand::Kind::Statement)
        return op.statement;
    if (op.kind != Operand::Kind::Value || op.expr->tag != ExprTag::Call)
        error(QStringLiteral("Statement expected, but this expression has no effect"), pos);
    auto* s = program_.arena.make<ExprStmt>();
    s->e = op.expr;
    s->pos = pos;
    return s;
}

namespace {
// A Variant condition is accepted here without checking the value it will hold.
void requireBoolean(const Checker& ck, const Expr* cond)
{
    if (cond->type->kind != TypeKind::Boolean && cond->type->kind != TypeKind::Variant)
        ck.error(QStringLiteral("Boolean expression expected, \"%1\" found").arg(cond->type->displayName()), cond->pos);
}
}  // namespace

// Either branch may be null, for an empty branch. A block holding one statement is unwrapped by
// single().
Stmt* Checker::ifStmt(Expr* cond, Stmt* thenS, Stmt* elseS, SourcePos pos)
{
    requireBoolean(*this, cond);
    auto* s = program_.arena.make<If>();
    s->cond = cond;
    s->thenS = thenS ? single(thenS) : nullptr;
    s->elseS = elseS ? single(elseS) : nullptr;
    s->pos = pos;
    return s;
}

Stmt* Checker::whileStmt(Expr* cond, Stmt* body, SourcePos pos)
{
    requireBoolean(*this, cond);
    auto* s = program_.arena.make<While>();
    s->cond = cond;
    s->body = body ? single(body) : nullptr;
    s->pos = pos;
    return s;
}

// The body is kept as a Block and not unwrapped, unlike the other loops.
Stmt* Checker::repeatStmt(Block* body, Expr* cond, SourcePos pos)
{
    requireBoolean(*this, cond);
    auto* s = program_.arena.make<Repeat>();
    s->body = body;
    s->cond = cond;
    s->pos = pos;
    return s;
}

// Only a plain variable with a symbol qualifies; fields, elements and other expressions are
// rejected, and so are read-only variables.
void Checker::requireLoopVariable(const Operand& var) const
{
    if (var.kind != Operand::Kind::Value || var.expr->tag != ExprTag::Variable || !var.symbol)
        error(QStringLiteral("A variable is expected after \"for\""), var.pos);
    if (var.symbol->readOnly)
        error(QStringLiteral("Cannot assign to read-only \"%1\"").arg(var.symbol->name), var.pos);
}

// Iterating a String gives each character as a String; an array gives its element type; any other
// collection is an error, and error() does not return.
const Type* Checker::elementTypeOf(const Expr* collection) const
{
    requireValue(collection);
    const Type* t = collection->type;
    if (t->kind == TypeKind::String)
        return Type::string();
    if (t->isArray())
        return t->element;
    error(QStringLiteral("Array or string expected after \"in\""), collection->pos);
}

Stmt* Checker::forInStmt(const Operand& var, Expr* collection, Stmt* body, SourcePos pos)
{
    requireLoopVariable(var);
    const Type* element = elementTypeOf(collection);
    Literal probe;  // an element, as the loop stores it
    probe.type = element;
    // A negative compatibility means an element cannot be stored into the loop variable.
    if (compatibility(&probe, var.expr->type) < 0)
        error(QStringLiteral("Incompatible types: loop variable \"%1\" expected, \"%2\" found")
                  .arg(var.expr->type->displayName(), element->displayName()),
              var.pos);
    auto* s = program_.arena.make<ForIn>();
    s->var = var.expr;
    s->collection = collection;
    // Tells the loop at run time whether to step through characters or through array elements.
    s->overText = collection->type->kind == TypeKind::String;
    s->varType = var.expr->type;
    s->body = body;
    s->pos = pos;
    return s;
}

// The variable must be an Integer, while the bounds may be Integer or Variant. The body is
// unwrapped by single() when it is a block of one.
Stmt* Checker::forStmt(const Operand& var, Expr* from, Expr* to, bool down, Stmt* body, SourcePos pos)
{
    requireLoopVariable(var);
    if (var.expr->type->kind != TypeKind::Integer)
        error(QStringLiteral("The loop variable must be an Integer"), var.pos);
    for (Expr* e : {from, to}) {
        requireValue(e);
        if (e->type->kind != TypeKind::Integer && e->type->kind != TypeKind::Variant)
            error(QStringLiteral("Integer expected"), e->pos);
    }
    auto* s = program_.arena.make<ForInt>();
    s->var = var.expr;
    s->from = from;
    s->to = to;
    s->down = down;
    s->body = body ? single(body) : nullptr;
    s->pos = pos;
    return s;
}

// Exit is accepted anywhere. break and continue need a loop depth above zero, which enterLoop and
// leaveLoop raise and lower around loop bodies.
Stmt* Checker::jump(Flow flow, SourcePos pos)
{
    if (flow != Flow::Exit && context_->loopDepth == 0)
        error(QStringLiteral("\"%1\" outside a loop")
                  .arg(flow == Flow::Break ? QLatin1String("break") : QLatin1String("continue")),
              pos);
    auto* s = program_.arena.make<Jump>();
    s->flow = flow;
    s->pos = pos;
    return s;
}

Stmt* Checker::exitStmt(Expr* value, SourcePos pos)
{
    if (!value)
        return jump(Flow::Exit, pos);
    // Exit with a value needs a routine that has a result, so the main program and procedures are
    // rejected here.
    if (!context_->routine || !context_->routine->result)
        error(QStringLiteral("Only a function can exit with a value"), pos);
    Operand result = name(QStringLiteral("Result"), pos);
    auto* s = program_.arena.make<ExitWith>();
    // Going through storeInto applies the same type check as assigning to Result, and marks the
    // result as assigned.
    s->store = storeInto(result, value, pos);
    s->pos = pos;
    return s;
}

Stmt* Checker::raiseStmt(Expr* exception, SourcePos pos)
{
    // A bare raise leaves the exception null. A given value must be an object of a class marked
    // isException.
    if (exception) {
        requireValue(exception);
        const Type* t = exception->type;
        if (t->kind != TypeKind::Object || !t->cls->isException)
            error(QStringLiteral("Exception object expected after \"raise\""), exception->pos);
    }
    auto* s = program_.arena.make<Raise>();
    s->exception = exception;
    s->pos = pos;
    return s;
}

// A String selector builds CaseStr, whose labels are pairs of string constants. An Integer,
// Boolean or Variant selector builds CaseInt, whose labels are converted by toInteger. Every label
// must be a literal, and a single label gives lo equal to hi, so "1, 3..5:" stores (1,1) and
// (3,5). Other selector kinds are rejected.
Stmt* Checker::caseStmt(Expr* selector, const std::vector<CaseArm>& arms, Stmt* elseS, SourcePos pos)
{
    requireValue(selector);
    const TypeKind k = selector->type->kind;
    // The returned reference points into the literal node, which lives in the arena.
    auto literalOf = [&](Expr* e) -> const Value& {
        if (e->tag != ExprTag::Literal)
            error(QStringLiteral("Constant expected"), e->pos);
        return static_cast<Literal*>(e)->value;
    };
    if (k == TypeKind::String) {
        auto* s = program_.arena.make<CaseStr>();
        s->selector = selector;
        for (const CaseArm& arm : arms) {
            CaseStr::Arm a;
            a.body = arm.body;
            for (const SetItem& l : arm.labels) {
                const Value& lo = literalOf(l.lo);
                const Value& hi = l.hi ? literalOf(l.hi) : lo;
                if (!lo.isString() || !hi.isString())
                    error(QStringLiteral("String constant expected"), l.lo->pos);
                a.ranges.emplace_back(lo.string(), hi.string());
            }
            s->arms.push_back(std::move(a));
        }
        s->elseS = elseS;
        s->pos = pos;
        return s;
    }
    if (k != TypeKind::Integer && k != TypeKind::Variant && k != TypeKind::Boolean)
        error(QStringLiteral("Ordinal or String expected after \"case\""), selector->pos);
    auto* s = program_.arena.make<CaseInt>();
    s->selector = selector;
    for (const CaseArm& arm : arms) {
        CaseInt::Arm a;
        a.body = arm.body;
        for (const SetItem& l : arm.labels) {
            const Value& lo = literalOf(l.lo);
            const Value& hi = l.hi ? literalOf(l.hi) : lo;
            // Numeric selectors refuse String labels, even when the selector is a Variant.
            if (lo.isString() || hi.isString())
                error(QStringLiteral("Integer constant expected"), l.lo->pos);
            a.ranges.emplace_back(toInteger(lo), toInteger(hi));
        }
        s->arms.push_back(std::move(a));
    }
    s->elseS = elseS;
    s->pos = pos;
    return s;
}

Block* Checker::block(std::vector<Stmt*> body, SourcePos pos)
{
    auto* b = program_.arena.make<Block>();
    b->body = std::move(body);
    b->pos = pos;
    return b;
}

// Only a Block of exactly one statement is unwrapped; any other statement, or a block of any other
// size, comes back unchanged.
Stmt* Checker::single(Stmt* s)
{
    auto* b = dynamic_cast<Block*>(s);
    return b && b->body.size() == 1 ? b->body.front() : s;
}

Stmt* Checker::tryFinally(Stmt* body, Stmt* finallyS, SourcePos pos)
{
    auto* s = program_.arena.make<TryFinally>();
    s->body = body;
    s->finallyS = finallyS;
    s->pos = pos;
    return s;
}

// Checks that the class is an exception class, then opens the handler's scope, which endHandler
// closes. When a variable is named, it is declared in that scope with the class type, and its slot
// and storage are recorded so that the caught exception can be stored there.
TryExcept::Handler Checker::beginHandler(const QString& varName, SourcePos varPos, const Operand& cls)
{
    if (cls.kind != Operand::Kind::Type || cls.type->kind != TypeKind::Object || !cls.type->cls->isException)
        error(QStringLiteral("Exception class expected"), cls.pos);
    openScope();
    TryExcept::Handler h;
    h.cls = cls.type->cls;
    if (!varName.isEmpty()) {
        declareVariables({{varName, varPos}}, cls.type, nullptr);
        // The variable was just declared, so it is the top symbol of its name.
        Symbol* s = lookup(nameKey(varName));
        // The handler variable is not reported when the handler's code never reads it.
        s->reportUnused = false;
        h.slot = s->slot;
        h.global = s->storage == Storage::Global;
    }
    return h;
}

Stmt* Checker::tryExcept(Stmt* body, std::vector<TryExcept::Handler> handlers, Stmt* elseS, SourcePos pos)
{
    auto* s = program_.arena.make<TryExcept>();
    s->body = body;
    s->handlers = std::move(handlers);
    s->elseS = elseS;
    s->pos = pos;
    return s;
}

}  // namespace varen::script
