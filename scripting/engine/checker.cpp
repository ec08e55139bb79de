/*
 * Checks a program and builds the tree that runs it. Declarations enter symbols, and name, member,
 * index and call turn each written name or expression into a typed operand or node, choosing
 * overloads and numbering frame slots. names_ keeps, per lowercase key, the innermost symbol (each
 * links to the one it hides) and a cached unit lookup; closeScope restores the hidden symbols.
 * Each routine body has a RoutineContext counting its local slots and depth, from which hops to
 * outer frames follow. Errors throw at once; warnings and hints gather in messages, and finish
 * must come last.
 */
#include "scripting/engine/checker.h"

#include <algorithm>
#include <limits>

namespace varen::script {

// Unit variables take the first global slots, unit by unit, before any script global. A unit's
// variable has the slot unitVariableBase of its unit plus its index. With units of 3 and 2
// variables the bases are 0 and 3, and the script's first global gets slot 5.
Checker::Checker(Program& program, Messages& messages) : program_(program), messages_(messages)
{
    names_.reserve(256);
    contexts_.emplace_back();
    context_ = &contexts_.back();
    scopes_.emplace_back();
    scope_ = globalScope_ = &scopes_.back();
    scope_->context = context_;
    int base = 0;
    for (const auto& unit : program_.units) {
        program_.unitVariableBase.push_back(base);
        for (const UnitVariable& v : unit->variables()) {
            program_.globalTypes.push_back(v.type);
            program_.globalNames.insert(nameKey(v.name), int(program_.globalTypes.size()) - 1);
        }
        base += int(unit->variables().size());
    }
    // variableUsed covers only these unit variables; unitName marks one when the script refers to
    // it.
    program_.variableUsed.assign(program_.globalTypes.size(), false);
}

void Checker::error(const QString& message, SourcePos pos) const
{
    // Never returns, so code after a check runs only when it passed; chooseOverload, typeBound and
    // intrinsic end on an error with no return after it.
    throw CompileError{message, pos};
}

void Checker::warning(const QString& message, SourcePos pos)
{
    messages_.push_back({Message::Kind::Warning, message, pos.line, pos.column});
}

void Checker::hint(const QString& message, SourcePos pos)
{
    messages_.push_back({Message::Kind::Hint, message, pos.line, pos.column});
}

// ---- types and constants seen by declarations ----

const UnitEntry* Checker::unitEntry(const QString& key, int& unit)
{
    // The units are searched once per key, and the answer, found or not, is cached in the slot.
    // The first unit in program order that has the key wins. unit means something only when an
    // entry comes back.
    NameSlot& slot = names_[key];
    if (!slot.unitChecked) {
        slot.unitChecked = true;
        for (size_t u = 0; u < program_.units.size() && !slot.entry; ++u) {
            slot.entry = program_.units[u]->find(key);
            slot.unit = int(u);
        }
    }
    unit = slot.unit;
    return slot.entry;
}

const Type* Checker::findType(const QString& lowerName)
{
    // A symbol of that name hides the units even when it is not a type, and then no type is found.
    if (Symbol* s = lookup(lowerName))
        return s->kind == Symbol::Kind::Type ? s->type : nullptr;
    int unit;
    const UnitEntry* e = unitEntry(lowerName, unit);
    return e && e->kind == UnitEntry::Kind::Type ? e->type : nullptr;
}

bool Checker::findConstant(const QString& lowerName, Value& value)
{
    // As in findType, a declared symbol of another kind hides a unit constant of the same name.
    if (Symbol* s = lookup(lowerName)) {
        if (s->kind != Symbol::Kind::Constant)
            return false;
        value = s->value;
        return true;
    }
    int unit;
    const UnitEntry* e = unitEntry(lowerName, unit);
    if (!e || e->kind != UnitEntry::Kind::Constant)
        return false;
    value = e->constant;
    return true;
}

const Type* Checker::keepType(Type type)
{
    // Every declared type is a copy kept in program_.types and referred to by the returned address
    // from then on.
    program_.types.push_back(std::move(type));
    return &program_.types.back();
}

// ---- scopes ----

void Checker::openScope()
{
    scopes_.emplace_back();
    // The new scope belongs to the current routine context and links to the scope it opens in.
    Scope* s = &scopes_.back();
    s->parent = scope_;
    s->context = context_;
    scope_ = s;
}

void Checker::closeScope()
{
    // Only variables from declareVariables are listed in variables, so parameters and Result are
    // never reported. Loop variables are marked used when declared.
    for (Symbol* v : scope_->variables)
        if (v->reportUnused && !v->used)
            hint(QStringLiteral("Variable \"%1\" declared but never used").arg(v->name), v->declared);
    // Each key's slot goes back to the symbol its declaration hid, so a name shadowed in this
    // scope again means the outer one.
    for (auto it = scope_->declared.rbegin(); it != scope_->declared.rend(); ++it)
        names_[(*it)->key].top = (*it)->shadowed;
    scope_ = scope_->parent;
}

Symbol* Checker::newSymbol()
{
    symbols_.emplace_back();
    return &symbols_.back();
}

void Checker::addName(Symbol* s)
{
    if (s->key.isEmpty())
        s->key = nameKey(s->name);
    NameSlot& slot = names_[s->key];
    // A second declaration in the same scope is an error; one in an inner scope hides the outer
    // symbol until that scope closes.
    if (slot.top && slot.top->scope == scope_)
        error(QStringLiteral("Name \"%1\" already declared").arg(s->name), s->declared);
    s->shadowed = slot.top;
    s->scope = scope_;
    slot.top = s;
    scope_->declared.push_back(s);
}

// ---- declarations ----

Stmt* Checker::declareVariables(const std::vector<std::pair<QString, SourcePos>>& names, const Type* type, Expr* init)
{
    // Without a type the variable takes its initializer's type; nil, a class reference and an
    // array literal give no usable type.
    if (!type) {
        requireValue(init);
        type = init->type;
        if (type->kind == TypeKind::Nil || type->kind == TypeKind::ClassRef || type->kind == TypeKind::ConstArray)
            error(QStringLiteral("The type of \"%1\" cannot be inferred").arg(names.front().first),
                  names.front().second);
    }
    if (type->kind == TypeKind::Void || type->kind == TypeKind::ConstArray)
        error(QStringLiteral("Invalid variable type"), names.front().second);
    std::vector<Stmt*> inits;
    for (const auto& [name, pos] : names) {
        Symbol* s = newSymbol();
        s->kind = Symbol::Kind::Variable;
        s->name = name;
        s->declared = pos;
        s->type = type;
        s->reportUnused = true;
        // Inside a routine the slot comes after the parameters and the locals so far, Result
        // included. With two parameters, a function's Result is slot 2 and its first variable slot
        // 3.
        if (context_->routine) {
            s->storage = Storage::Local;
            s->slot = int(context_->routine->params.size()) + int(context_->slotTypes.size());
            context_->slotTypes.push_back(type);
        } else {
            // Outside routines the variable is global. Only those of the outer scope are entered
            // in globalNames; one declared in a nested block of the main program gets a slot but
            // no name there.
            s->storage = Storage::Global;
            s->slot = int(program_.globalTypes.size());
            program_.globalTypes.push_back(type);
            if (scope_ == globalScope_)
                program_.globalNames.insert(nameKey(name), s->slot);
        }
        addName(s);
        scope_->variables.push_back(s);
        // Each name gets its own store, all of them with the same init node.
        if (init) {
            Operand target = variableOperand(s, pos);
            inits.push_back(storeInto(target, init, init->pos));
        }
    }
    // Null when nothing is initialised, the lone store for one name, or a block of stores.
    if (inits.empty())
        return nullptr;
    if (inits.size() == 1)
        return inits.front();
    return block(std::move(inits), names.front().second);
}

Operand Checker::declareLoopVariable(const QString& name, SourcePos pos, Expr* from)
{
    requireValue(from);
    // An Integer-kind start value gives the base Integer type, not the expression's named type.
    // The loop writes the variable, so it counts as used.
    declareVariables({{name, pos}}, from->type->kind == TypeKind::Integer ? Type::integer() : from->type, nullptr);
    Symbol* s = lookup(nameKey(name));
    s->used = true;
    return variableOperand(s, pos);
}

Operand Checker::declareForInVariable(const QString& name, SourcePos pos, Expr* collection)
{
    // The variable takes the collection's element type and, as the loop writes it, counts as used.
    declareVariables({{name, pos}}, elementTypeOf(collection), nullptr);
    Symbol* s = lookup(nameKey(name));
    s->used = true;
    return variableOperand(s, pos);
}

void Checker::declareConstant(const QString& name, SourcePos pos, Expr* value, const Type* declared)
{
    requireValue(value);
    // Only a literal, after folding, can be a constant. With a declared type the value must be
    // compatible and is converted to that type, so const X: Float = 2 stores X as a Float.
    if (value->tag != ExprTag::Literal)
        error(QStringLiteral("Constant expression expected"), value->pos);
    Symbol* s = newSymbol();
    s->kind = Symbol::Kind::Constant;
    s->name = name;
    s->declared = pos;
    s->type = declared ? declared : value->type;
    if (declared && compatibility(value, declared) < 0)
        error(QStringLiteral("Incompatible types: \"%1\" and \"%2\"")
                  .arg(declared->displayName(), value->type->displayName()),
              value->pos);
    s->value = convertTo(static_cast<Literal*>(value)->value, s->type);
    addName(s);
}

void Checker::declareType(const QString& name, SourcePos pos, const Type* type)
{
    // A type declaration makes a named copy. A record's shared RecordInfo is renamed too, so a
    // record type declared under two names shows the later one.
    Type named = *type;
    named.name = name;
    Symbol* s = newSymbol();
    s->kind = Symbol::Kind::Type;
    s->name = name;
    s->declared = pos;
    s->type = keepType(named);
    if (type->kind == TypeKind::Record)
        const_cast<RecordInfo*>(type->record)->name = name;
    addName(s);
}

const Type* Checker::recordType(const std::vector<std::pair<QString, const Type*>>& fields)
{
    program_.records.emplace_back();
    RecordInfo& info = program_.records.back();
    for (const auto& [name, type] : fields) {
        // Fields are indexed in declaration order, the index FieldRead uses; a repeated name is an
        // error with no position.
        if (info.findField(nameKey(name)))
            error(QStringLiteral("Field \"%1\" declared twice").arg(name), {});
        info.fields.push_back({name, type, int(info.fields.size())});
    }
    Type t;
    t.kind = TypeKind::Record;
    t.record = &info;
    return keepType(t);
}

Routine* Checker::declareRoutine(const Heading& h, bool forward)
{
    // Script routines can only be plain functions and procedures.
    if (!h.ownerName.isEmpty())
        error(QStringLiteral("Methods of script classes are not supported"), h.pos);
    if (h.kind != RoutineKind::Function && h.kind != RoutineKind::Procedure)
        error(QStringLiteral("Constructors and destructors of script classes are not supported"), h.pos);
    const QString key = nameKey(h.name);
    // A name already in this scope is accepted only as the body of a lone forward declaration. It
    // needs the same result and the same parameter types (compared as type pointers) and modes;
    // the forward Routine is then completed and returned. Anything else is a duplicate, overloads
    // among script routines included.
    if (Symbol* s = lookup(key); s && s->scope == scope_) {
        if (s->kind == Symbol::Kind::Routines && s->routines.size() == 1) {
            auto* r = const_cast<Routine*>(s->routines.front());
            if (r->forwardOnly && !forward) {
                bool same = r->params.size() == h.params.size() && r->result == h.result;
                for (size_t i = 0; same && i < h.params.size(); ++i)
                    same = r->params[i].type == h.params[i].type && r->params[i].mode == h.params[i].mode;
                if (!same)
                    error(QStringLiteral("Declaration of \"%1\" differs from its forward declaration").arg(h.name),
                          h.pos);
                r->forwardOnly = false;
                forwards_.erase(std::remove(forwards_.begin(), forwards_.end(), r), forwards_.end());
                return r;
            }
        }
        error(QStringLiteral("Name \"%1\" already declared").arg(h.name), h.pos);
    }
    auto r = std::make_unique<Routine>();
    r->name = h.name;
    r->params = h.params;
    r->result = h.result;
    r->kind = h.kind;
    r->declared = h.pos;
    // Routines of the outer level get depth 1 and each nesting adds one; callRoutine turns depths
    // into hops.
    r->depth = context_->depth + 1;
    r->forwardOnly = forward;
    Routine* routine = r.get();
    program_.routines.push_back(std::move(r));
    if (forward)
        forwards_.push_back(routine);
    Symbol* s = newSymbol();
    s->kind = Symbol::Kind::Routines;
    s->name = h.name;
    s->declared = h.pos;
    s->routines.push_back(routine);
    addName(s);
    return routine;
}

void Checker::beginBody(Routine* r)
{
    const int depth = context_->depth + 1;
    // contexts_ is a stack whose index equals the depth, as bindArgs relies on. The body's context
    // is one deeper than the one the routine was declared in.
    contexts_.emplace_back();
    context_ = &contexts_.back();
    context_->routine = r;
    context_->depth = depth;
    openScope();
    scope_->context = context_;
    // Parameters take slots 0 to n-1 in order; var parameters hold references and const parameters
    // are read-only.
    for (size_t i = 0; i < r->params.size(); ++i) {
        const Param& p = r->params[i];
        Symbol* s = newSymbol();
        s->kind = Symbol::Kind::Variable;
        s->name = p.name;
        s->declared = r->declared;
        s->type = p.type;
        s->slot = int(i);
        s->storage = p.mode == ParamMode::Var ? Storage::LocalRef : Storage::Local;
        s->readOnly = p.mode == ParamMode::Const;
        addName(s);
    }
    // Result takes slot n, the first local slot, and is the first entry of slotTypes.
    if (r->result) {
        Symbol* s = newSymbol();
        s->kind = Symbol::Kind::Variable;
        s->name = QStringLiteral("Result");
        s->declared = r->declared;
        s->type = r->result;
        s->slot = int(r->params.size());
        s->isResult = true;
        r->resultSlot = s->slot;
        context_->slotTypes.push_back(r->result);
        // A parameter named Result keeps the name; the result slot is still set, but the body
        // cannot reach it by name.
        Symbol* existing = lookup(QStringLiteral("result"));
        if (!existing || existing->scope != scope_)
            addName(s);
    }
}

namespace {
// Kinds whose values hold nothing to release.
bool plainKind(TypeKind k)
{
    return k == TypeKind::Integer || k == TypeKind::Float || k == TypeKind::Boolean || k == TypeKind::Object
           || k == TypeKind::ClassRef;
}
}  // namespace

void Checker::endBody(Routine* r, Stmt* body)
{
    closeScope();
    // The frame is the parameters plus every local slot, Result included.
    r->body = single(body);
    r->localTypes = context_->slotTypes;
    r->frameSize = int(r->params.size() + context_->slotTypes.size());
    // A plain frame needs every parameter passed by value as Integer, Float or Boolean, and every
    // local of a plain kind. F(a: Integer; b: Float): Boolean with a local i: Integer has a plain
    // frame of four slots; a String parameter or local makes it a normal one.
    r->plainFrame = true;
    for (const Param& p : r->params) {
        const TypeKind k = p.type->kind;
        if (p.mode == ParamMode::Var || (k != TypeKind::Integer && k != TypeKind::Float && k != TypeKind::Boolean))
            r->plainFrame = false;
    }
    for (const Type* t : r->localTypes)
        if (!plainKind(t->kind))
            r->plainFrame = false;
    // The locals' defaults are computed once here for runPlain to copy into each new frame.
    if (r->plainFrame)
        for (const Type* t : r->localTypes)
            r->localDefaults.push_back(t->defaultValue());
    // A function whose Result is never assigned only gets a warning; at run time it returns its
    // type's default.
    if (r->result && !context_->resultAssigned)
        warning(QStringLiteral("Result of function \"%1\" is never assigned").arg(r->name), r->declared);
    contexts_.pop_back();
    context_ = &contexts_.back();
}

void Checker::finish(Stmt* main)
{
    // The first forward declaration still without a body stops the check.
    for (const Routine* r : forwards_)
        error(QStringLiteral("Unsatisfied forward declaration of \"%1\"").arg(r->name), r->declared);
    // Closing the global scope reports unused globals before the sort. The stable sort orders
    // messages by line and column and keeps messages at one position in the order they came.
    closeScope();
    program_.main = single(main);
    std::stable_sort(messages_.begin(), messages_.end(), [](const Message& a, const Message& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
}

// ---- names ----

RoutineContext* Checker::outerContext(const Symbol* s) const
{
    // Null for globals, for symbols with no scope (the unit variables made by unitName) and for
    // those of the current routine. Otherwise it is the context of the routine that owns the
    // variable.
    if (s->storage == Storage::Global || !s->scope || s->scope->context == context_)
        return nullptr;
    return s->scope->context;
}

Operand Checker::variableOperand(Symbol* s, SourcePos pos)
{
    Expr* e = nullptr;
    if (const RoutineContext* owner = outerContext(s)) {
        // hops counts frame links up to the owner's frame. A variable of a depth-1 routine read
        // inside a routine at depth 3 is 2 hops away.
        const int hops = context_->depth - owner->depth;
        if (s->storage == Storage::LocalRef) {
            auto* o = node<OuterVarRead<true>>(pos, s->type);
            o->slot = s->slot;
            o->hops = hops;
            e = o;
        } else {
            auto* o = node<OuterVarRead<false>>(pos, s->type);
            o->slot = s->slot;
            o->hops = hops;
            e = o;
        }
    } else {
        switch (s->storage) {
            case Storage::Local:
                e = node<VarRead<Storage::Local>>(pos, s->type);
                static_cast<VarRead<Storage::Local>*>(e)->slot = s->slot;
                break;
            case Storage::Global:
                e = node<VarRead<Storage::Global>>(pos, s->type);
                static_cast<VarRead<Storage::Global>*>(e)->slot = s->slot;
                break;
            case Storage::LocalRef:
                e = node<VarRead<Storage::LocalRef>>(pos, s->type);
                static_cast<VarRead<Storage::LocalRef>*>(e)->slot = s->slot;
                break;
        }
    }
    // Every variable read is marked assignable, whatever its storage; readOnly and textForm travel
    // with op.symbol.
    e->tag = ExprTag::Variable;
    e->assignable = true;
    Operand op;
    op.kind = Operand::Kind::Value;
    op.expr = e;
    op.symbol = s;
    op.name = s->name;
    op.pos = pos;
    return op;
}

Operand Checker::name(const QString& name, SourcePos pos)
{
    const QString key = nameKey(name);
    if (Symbol* sym = lookup(key)) {
        switch (sym->kind) {
            case Symbol::Kind::Variable:
                // Reading a name marks a variable used, and a constant becomes a literal of its
                // declared type. Types and routine groups stay operands until member, call or
                // value decides what they are.
                sym->used = true;
                return variableOperand(sym, pos);
            case Symbol::Kind::Constant: {
                Operand op;
                op.expr = literal(sym->value, pos);
                op.expr->type = sym->type;
                return op;
            }
            case Symbol::Kind::Type: {
                Operand op;
                op.kind = Operand::Kind::Type;
                op.type = sym->type;
                op.name = sym->name;
                op.pos = pos;
                return op;
            }
            case Symbol::Kind::Routines: {
                Operand op;
                op.kind = Operand::Kind::Routines;
                op.routines = sym->routines;
                op.name = sym->name;
                op.pos = pos;
                return op;
            }
        }
    }
    // Names not declared in the script are looked up in the units; when neither has the name it is
    // an error.
    Operand op = unitName(key, pos);
    if (op.kind == Operand::Kind::Value && !op.expr)
        error(QStringLiteral("Unknown name \"%1\"").arg(name), pos);
    return op;
}

Operand Checker::unitName(const QString& key, SourcePos pos)
{
    int u = -1;
    if (const UnitEntry* e = unitEntry(key, u)) {
        Operand op;
        op.pos = pos;
        switch (e->kind) {
            case UnitEntry::Kind::Routines:
                op.kind = Operand::Kind::Routines;
                op.routines = e->routines;
                op.name = e->routines.front()->name;
                return op;
            case UnitEntry::Kind::Constant:
                op.expr = literal(e->constant, pos);
                op.expr->type = e->type;
                return op;
            case UnitEntry::Kind::Type:
                op.kind = Operand::Kind::Type;
                op.type = e->type;
                op.name = e->type->name;
                return op;
            case UnitEntry::Kind::Variable: {
                // A unit variable gets one Symbol per key, made on first use and kept in
                // unitSymbols_, and is marked in variableUsed then. Its slot is its unit's base
                // plus its index.
                Symbol*& s = unitSymbols_[key];
                if (!s) {
                    const UnitVariable& v = program_.units[size_t(u)]->variables()[size_t(e->variable)];
                    s = newSymbol();
                    s->kind = Symbol::Kind::Variable;
                    s->name = v.name;
                    s->type = v.type;
                    s->storage = Storage::Global;
                    s->slot = program_.unitVariableBase[size_t(u)] + e->variable;
                    s->readOnly = v.access == VariableAccess::ReadOnly;
                    s->textForm = v.access == VariableAccess::ReadWriteText;
                    program_.variableUsed[size_t(s->slot)] = true;
                }
                return variableOperand(s, pos);
            }
        }
    }
    // An empty Operand with no expression, which name takes as unknown.
    return Operand{};  // the caller reports the name as written
}

Operand Checker::member(Operand base, const QString& name, SourcePos pos)
{
    const QString key = nameKey(name);
    // On a type, only a constructor may follow. Class.Create gives a Routines operand marked
    // viaClass that carries the class type for call.
    if (base.kind == Operand::Kind::Type) {
        if (base.type->kind != TypeKind::Object)
            error(QStringLiteral("\"%1\" has no member \"%2\"").arg(base.type->displayName(), name), pos);
        const Member* m = base.type->cls->findMember(key);
        if (!m || m->kind != Member::Kind::Methods || m->methods.front()->kind != RoutineKind::Constructor)
            error(QStringLiteral("\"%1\" is not a constructor of class \"%2\"").arg(name, base.type->cls->name), pos);
        Operand op;
        op.kind = Operand::Kind::Routines;
        op.routines = m->methods;
        op.viaClass = true;
        op.type = base.type;
        op.name = name;
        op.pos = pos;
        return op;
    }
    Expr* self = value(base);
    requireValue(self);
    const Type* t = self->type;
    // A record field can be assigned only when the record itself can.
    if (t->kind == TypeKind::Record) {
        const Field* f = t->record->findField(key);
        if (!f)
            error(QStringLiteral("Record \"%1\" has no field \"%2\"").arg(t->displayName(), name), pos);
        auto* e = node<FieldRead>(pos, f->type, {self});
        e->base = self;
        e->index = f->index;
        e->tag = ExprTag::Element;
        e->assignable = self->assignable;
        Operand op;
        op.expr = e;
        op.pos = pos;
        return op;
    }
    if (t->kind != TypeKind::Object)
        error(QStringLiteral("\"%1\" has no member \"%2\"").arg(t->displayName(), name), pos);
    const Member* m = t->cls->findMember(key);
    if (!m)
        error(QStringLiteral("Class \"%1\" has no member \"%2\"").arg(t->cls->name, name), pos);
    Operand op;
    op.pos = pos;
    op.name = name;
    op.expr = self;
    // On an object, a member can be a method, a property or a field. A constructor there is
    // refused and must be called on the class. A property is left for value or an assignment, and
    // a field is always assignable.
    switch (m->kind) {
        case Member::Kind::Methods:
            op.kind = Operand::Kind::Routines;
            op.routines = m->methods;
            if (m->methods.front()->kind == RoutineKind::Constructor)
                error(QStringLiteral("Call constructors on the class: %1.%2").arg(t->cls->name, name), pos);
            return op;
        case Member::Kind::Property:
            op.kind = Operand::Kind::Property;
            op.property = m->property;
            return op;
        case Member::Kind::Field: {
            auto* e = node<FieldRead>(pos, m->field->type, {self});
            e->base = self;
            e->index = m->field->index;
            e->ofObject = true;
            e->tag = ExprTag::Element;
            e->assignable = true;
            op.kind = Operand::Kind::Value;
            op.expr = e;
            return op;
        }
    }
    return op;
}

Expr* Checker::value(Operand op)
{
    switch (op.kind) {
        case Operand::Kind::Value:
            return op.expr;
        case Operand::Kind::Routines: {
            // A routine named without parentheses is called with no arguments.
            Operand called = call(std::move(op), {}, op.pos);
            return value(called);
        }
        case Operand::Kind::Property: {
            const Property* p = op.property;
            // A property backed by a field reads it directly; otherwise its getter is called on
            // the object, and a property with neither cannot be read.
            if (p->readField >= 0) {
                auto* e = node<FieldRead>(op.pos, p->type, {op.expr});
                e->base = op.expr;
                e->index = p->readField;
                e->ofObject = true;
                e->tag = ExprTag::Element;
                return e;
            }
            if (!p->getter)
                error(QStringLiteral("Property \"%1\" cannot be read").arg(p->name), op.pos);
            std::vector<Expr*> none;
            Expr* e = callRoutine(p->getter, op.expr, none, op.pos);
            e->tag = ExprTag::Property;
            return e;
        }
        // Types and statements have no value; error throws, so these cases never fall through.
        case Operand::Kind::Type:
            error(QStringLiteral("Value expected, but \"%1\" is a type").arg(op.name), op.pos);
        case Operand::Kind::Statement:
            error(QStringLiteral("Procedure \"%1\" has no value").arg(op.name), op.pos);
    }
    return nullptr;
}

void Checker::requireValue(const Expr* e) const
{
    if (e->type->kind == TypeKind::Void)
        error(QStringLiteral("Expression has no value"), e->pos);
}

// ---- calls ----

int Checker::compatibility(const Expr* e, const Type* to) const
{
    const Type* from = e->type;
    if (from == to)
        return 0;
    const TypeKind f = from->kind, t = to->kind;
    if (f == TypeKind::Void || t == TypeKind::Void)
        return -1;
    // Two types of the same kind up to Variant fit exactly even when they are distinct named
    // copies, such as a declared alias of Integer and Integer.
    if (f == t && f <= TypeKind::Variant)
        return 0;
    // A Variant takes any kind up to Object, and nil, but no class reference.
    if (t == TypeKind::Variant)
        return (f <= TypeKind::Object || f == TypeKind::Nil) && f != TypeKind::ClassRef ? 3 : -1;
    if (f == TypeKind::Integer && t == TypeKind::Float)
        return 1;
    if (f == TypeKind::Variant)
        return t <= TypeKind::Variant || t == TypeKind::Object ? 4 : -1;
    // nil fits objects, dynamic arrays and class references.
    if (f == TypeKind::Nil)
        return t == TypeKind::Object || t == TypeKind::DynArray || t == TypeKind::ClassRef ? 0 : -1;
    if (f == TypeKind::Object && t == TypeKind::Object)
        return from->cls->inheritsFrom(to->cls) ? 1 : -1;
    if (f == TypeKind::ClassRef && t == TypeKind::ClassRef)
        return from->cls->inheritsFrom(to->cls) ? 1 : -1;
    // An array-of-const target takes any constant array, or a dynamic array of scalar elements.
    if (t == TypeKind::ConstArray)
        return f == TypeKind::ConstArray || (f == TypeKind::DynArray && from->element->kind <= TypeKind::Variant) ? 1
                                                                                                                  : -1;
    if (f == TypeKind::ConstArray && t == TypeKind::DynArray) {
        // An array literal: every item must fit the element type.
        if (e->tag != ExprTag::Literal && dynamic_cast<const ArrayLiteral*>(e)) {
            for (const Expr* item : static_cast<const ArrayLiteral*>(e)->items)
                if (compatibility(item, to->element) < 0)
                    return -1;
            return 1;
        }
        return -1;
    }
    // Dynamic arrays need the same element type, or elements of the same scalar kind.
    if (f == TypeKind::DynArray && t == TypeKind::DynArray)
        return from->element == to->element
                       || (from->element->kind == to->element->kind && from->element->kind <= TypeKind::Variant)
                   ? 0
                   : -1;
    // Static arrays need equal bounds and elements of the same scalar kind.
    if (f == TypeKind::StaticArray && t == TypeKind::StaticArray)
        return from->low == to->low && from->high == to->high && from->element->kind == to->element->kind
                       && from->element->kind <= TypeKind::Variant
                   ? 0
                   : -1;
    return -1;
}

Expr* Checker::convertForAssign(Expr* e, const Type* to, SourcePos pos, const QString& what)
{
    requireValue(e);
    if (compatibility(e, to) < 0)
        error(QStringLiteral("Incompatible types: %1 \"%2\" expected, \"%3\" found")
                  .arg(what, to->displayName(), e->type->displayName()),
              pos);
    // An array literal given to a dynamic array takes that array's type and element type, so it is
    // built as one; any other expression comes back unchanged.
    if (e->type->kind == TypeKind::ConstArray && to->kind == TypeKind::DynArray) {
        auto* lit = static_cast<ArrayLiteral*>(e);
        lit->elementType = to->element;
        lit->type = to;
    }
    return e;
}

const Routine* Checker::chooseOverload(const Operand& callee, std::vector<Expr*>& args, SourcePos pos)
{
    const auto& candidates = callee.routines;
    const Routine* best = nullptr;
    int bestScore = 1 << 30;
    // Each candidate that takes this many arguments is scored. A by-value argument adds its
    // compatibility; a var argument adds nothing and must be assignable and of the same type or
    // scalar kind. The lowest total wins: with F(x: Float) and F(x: Variant), an Integer argument
    // scores 1 and 3, so F(x: Float) is chosen.
    for (const Routine* r : candidates) {
        if (int(args.size()) > int(r->params.size()) || int(args.size()) < r->requiredArgs())
            continue;
        int score = 0;
        for (size_t i = 0; i < args.size() && score >= 0; ++i) {
            const Param& p = r->params[i];
            if (p.mode == ParamMode::Var) {
                const bool same = args[i]->type == p.type
                                  || (args[i]->type->kind == p.type->kind && p.type->kind <= TypeKind::Variant)
                                  || compatibility(args[i], p.type) == 0;
                score = args[i]->assignable && same ? score : -1;
            } else {
                const int c = compatibility(args[i], p.type);
                score = c < 0 ? -1 : score + c;
            }
        }
        if (score < 0)
            continue;
        // Equal scores go to the first declared overload.
        if (score < bestScore) {
            best = r;
            bestScore = score;
        }
    }
    if (best)
        return best;
    // With a single candidate the checks run again, argument by argument, to throw a precise
    // message.
    if (candidates.size() == 1) {
        // One candidate: say precisely what is wrong.
        const Routine* r = candidates.front();
        if (int(args.size()) > int(r->params.size()))
            error(QStringLiteral("Too many arguments in call to \"%1\"").arg(r->name), pos);
        if (int(args.size()) < r->requiredArgs())
            error(QStringLiteral("Too few arguments in call to \"%1\"").arg(r->name), pos);
        for (size_t i = 0; i < args.size(); ++i) {
            const Param& p = r->params[i];
            requireValue(args[i]);
            if (p.mode == ParamMode::Var && !args[i]->assignable)
                error(QStringLiteral("Argument %1 of \"%2\" must be a variable").arg(i + 1).arg(r->name), args[i]->pos);
            if (p.mode == ParamMode::Var)
                error(QStringLiteral("Argument %1 of \"%2\" must be a variable of type \"%3\"")
                          .arg(i + 1)
                          .arg(r->name, p.type->displayName()),
                      args[i]->pos);
            convertForAssign(args[i], p.type, args[i]->pos,
                             QStringLiteral("argument %1 of \"%2\":").arg(i + 1).arg(r->name));
        }
    }
    // Reached when no candidate fits; for several candidates no single cause is named.
    error(QStringLiteral("There is no overloaded version of \"%1\" that can be called with these arguments")
              .arg(callee.name),
          pos);
}

void Checker::bindArgs(const Routine* r, std::vector<Expr*>& args, ArgList& out, SourcePos pos)
{
    // One item per parameter, in parameter order.
    out.items.reserve(r->params.size());
    for (size_t i = 0; i < r->params.size(); ++i) {
        const Param& p = r->params[i];
        Expr* e;
        if (i < args.size()) {
            e = args[i];
            // By-value arguments are checked against their parameter type; var arguments were
            // matched when the overload was chosen.
            if (p.mode != ParamMode::Var)
                convertForAssign(e, p.type, e->pos, QStringLiteral("argument"));
            if (p.mode == ParamMode::Var && e->tag == ExprTag::Variable) {
                // Passing a variable by reference may set it: it counts as assigned.
                if (auto* v = dynamic_cast<VarRead<Storage::Local>*>(e);
                    v && context_->routine && v->slot == context_->routine->resultSlot)
                    context_->resultAssigned = true;
                if (auto* o = dynamic_cast<OuterVarRead<false>*>(e)) {
                    // An outer function's Result passed by reference marks that function's
                    // context, found in contexts_ at the current depth minus hops.
                    RoutineContext& owner = contexts_[size_t(context_->depth - o->hops)];
                    if (owner.routine && o->slot == owner.routine->resultSlot)
                        owner.resultAssigned = true;
                }
            }
        } else {
            // A missing trailing argument becomes a literal of the parameter's default, typed as
            // the parameter.
            e = literal(p.defaultValue, pos);
            e->type = p.type;
        }
        // The pass follows the parameter. A var parameter takes a reference. Integer, Float,
        // Boolean and String take typed values. Anything else takes a Value converted to the
        // parameter's type when the call runs.
        ArgPass pass = ArgPass::Value;
        if (p.mode == ParamMode::Var)
            pass = ArgPass::Ref;
        else if (p.type->kind == TypeKind::Integer)
            pass = ArgPass::Int;
        else if (p.type->kind == TypeKind::Float)
            pass = ArgPass::Float;
        else if (p.type->kind == TypeKind::Boolean)
            pass = ArgPass::Bool;
        else if (p.type->kind == TypeKind::String)
            pass = ArgPass::Str;
        out.items.push_back({e, pass, p.type});
    }
}

Expr* Checker::callRoutine(const Routine* r, Expr* self, std::vector<Expr*>& args, SourcePos pos)
{
    const Type* resultType = r->result ? r->result : Type::voidType();
    // A call's height is one more than the highest of its object and its arguments; beyond
    // kMaxExprHeight the expression is refused.
    int h = self ? self->height : 0;
    for (const Expr* k : args)
        h = std::max(h, k->height);
    CallExpr* c;
    if (r->kind == RoutineKind::Destructor) {
        auto* d = node<DestructorCall>(pos, Type::voidType());
        d->self = self;
        c = d;
    } else if (r->typedCall && !self) {
        // A native with a C++ signature: called with its arguments as they are.
        c = r->typedCall(program_.arena, *r);
        c->pos = pos;
        c->type = resultType;
    } else if (r->native || r->owner) {
        // A method declared without a native does nothing (NativeCall knows).
        auto* n = node<NativeCall>(pos, resultType);
        n->routine = r;
        n->self = self;
        c = n;
    } else {
        ScriptCall* s = node<ScriptCall>(pos, resultType);
        // Called from the enclosing routine's body or from deeper still.
        if (r->depth > 1)
            s->hops = context_->depth - (r->depth - 1);
        s->routine = r;
        c = s;
    }
    c->height = h + 1;
    if (c->height > kMaxExprHeight)
        error(QStringLiteral("Expression too complex"), pos);
    c->tag = ExprTag::Call;
    bindArgs(r, args, c->args, pos);
    return c;
}

Operand Checker::call(Operand callee, std::vector<Expr*> args, SourcePos pos)
{
    // An argument with no value, such as a procedure call, is refused before anything else.
    for (Expr* a : args)
        if (a->type->kind == TypeKind::Void)
            error(QStringLiteral("Expression has no value"), a->pos);
    Operand result;
    result.pos = pos;
    result.name = callee.name;
    switch (callee.kind) {
        case Operand::Kind::Routines: {
            // A lone intrinsic skips overload choice and builds its own node or statement.
            if (callee.routines.size() == 1 && callee.routines.front()->intrinsic)
                return intrinsic(Intrinsic(callee.routines.front()->intrinsic), args, pos);
            const Routine* r = chooseOverload(callee, args, pos);
            // A constructor can only be chosen here through member on a type, which sets
            // callee.type to the class type; the call yields an instance of that class.
            if (r->kind == RoutineKind::Constructor) {
                const ClassInfo* cls = callee.type->cls;
                auto* c = node<ConstructorCall>(pos, cls->instanceType);
                c->cls = cls;
                c->routine = r;
                c->tag = ExprTag::Call;
                bindArgs(r, args, c->args, pos);
                result.expr = c;
                return result;
            }
            result.expr = callRoutine(r, callee.expr, args, pos);
            return result;
        }
        case Operand::Kind::Type: {
            if (args.size() != 1)
                error(QStringLiteral("A type conversion takes one value"), pos);
            Expr* a = args.front();
            const Type* t = callee.type;
            // A conversion to an object type goes to classTest. Between scalar kinds it is a
            // Conversion node, folded at once when the value is a literal.
            if (t->kind == TypeKind::Object) {
                result.expr = classTest(a, callee, false, pos);
                return result;
            }
            const bool scalarTarget = t->kind >= TypeKind::Integer && t->kind <= TypeKind::Variant;
            const bool scalarSource = a->type->kind >= TypeKind::Integer && a->type->kind <= TypeKind::Variant;
            if (!scalarTarget || !scalarSource)
                error(QStringLiteral("Invalid type conversion to \"%1\"").arg(t->displayName()), pos);
            auto* c = node<Conversion>(pos, t, {a});
            c->a = a;
            result.expr = a->tag == ExprTag::Literal ? fold(c) : c;
            return result;
        }
        // A property takes no arguments here, and a value or statement cannot be called.
        case Operand::Kind::Property:
            error(QStringLiteral("Property \"%1\" takes no arguments").arg(callee.name), pos);
        case Operand::Kind::Statement:
        case Operand::Kind::Value:
            error(QStringLiteral("This expression cannot be called"), pos);
    }
    return result;
}

Operand Checker::index(Operand base, std::vector<Expr*> indexes, SourcePos pos)
{
    Expr* e = value(std::move(base));
    requireValue(e);
    // Indexes apply one after another, so a[i, j] reads as a[i][j], and each must be Integer or
    // Variant. A string index gives a one-character string; an array element is assignable when
    // the array is.
    for (Expr* i : indexes) {
        requireValue(i);
        const Type* t = e->type;
        if (i->type->kind != TypeKind::Integer && i->type->kind != TypeKind::Variant)
            error(QStringLiteral("Integer index expected"), i->pos);
        if (t->kind == TypeKind::String) {
            auto* c = node<StrChar>(pos, Type::string(), {e, i});
            c->base = e;
            c->index = i;
            c->tag = ExprTag::StrChar;
            e = c;
        } else if (t->kind == TypeKind::StaticArray || t->kind == TypeKind::DynArray
                   || t->kind == TypeKind::ConstArray) {
            auto* a = node<ArrayElement>(pos, t->element, {e, i});
            a->base = e;
            a->index = i;
            a->tag = ExprTag::Element;
            a->assignable = e->assignable;
            e = a;
        } else {
            error(QStringLiteral("\"%1\" cannot be indexed").arg(t->displayName()), pos);
        }
    }
    Operand op;
    op.expr = e;
    op.pos = pos;
    return op;
}

bool Checker::takesType(const Operand& callee) const
{
    // Only High and Low take a type name as their argument.
    if (callee.kind != Operand::Kind::Routines || callee.routines.size() != 1)
        return false;
    const int id = callee.routines.front()->intrinsic;
    return id == int(Intrinsic::High) || id == int(Intrinsic::Low);
}

Operand Checker::typeBound(const Operand& callee, const Operand& type, const QString& written, SourcePos pos)
{
    const bool high = callee.routines.front()->intrinsic == int(Intrinsic::High);
    const Type* t = type.type;
    Operand op;
    op.pos = pos;
    // The integer and character type names share the engine's Integer and String;
    // their bounds are those of the name as written.
    static const struct {
        const char* name;
        qint64 low, high;
    } named[] = {
        {"byte", 0, 255},
        {"shortint", -128, 127},
        {"smallint", -32768, 32767},
        {"word", 0, 65535},
        {"longint", -2147483648LL, 2147483647LL},
        {"cardinal", 0, 4294967295LL},
        {"longword", 0, 4294967295LL},
        {"char", 0, 0xFFFF},
        {"widechar", 0, 0xFFFF},
        {"ansichar", 0, 0xFF},
    };
    // A type written as one of the table's integer or character names gives that name's bound, so
    // High(Byte) is 255. For a character name the bound is a one-character string.
    const QString key = nameKey(written);
    for (const auto& n : named) {
        if (key != QLatin1String(n.name) || (t->kind != TypeKind::Integer && t->kind != TypeKind::String))
            continue;
        const qint64 v = high ? n.high : n.low;
        op.expr =
            t->kind == TypeKind::String ? literal(Value(QString(QChar(char16_t(v)))), pos) : literal(Value(v), pos);
        return op;
    }
    // For other types the bounds are the full qint64 range for Integer, False and True for
    // Boolean, and the declared bounds for a static array; anything else is an error.
    switch (t->kind) {
        case TypeKind::Integer:
            op.expr =
                literal(Value(high ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min()), pos);
            return op;
        case TypeKind::Boolean:
            op.expr = literal(Value(high), pos);
            return op;
        case TypeKind::StaticArray:
            op.expr = literal(Value(high ? t->high : t->low), pos);
            return op;
        default:
            break;
    }
    error(QStringLiteral("Ordinal type or array expected in \"%1\"")
              .arg(high ? QLatin1String("High") : QLatin1String("Low")),
          pos);
}

Operand Checker::intrinsic(Intrinsic which, std::vector<Expr*>& args, SourcePos pos)
{
    Operand op;
    op.pos = pos;
    auto argCount = [&](size_t lo, size_t hi, const char* name) {
        if (args.size() < lo || args.size() > hi)
            error(QStringLiteral("Wrong number of arguments in call to \"%1\"").arg(QLatin1String(name)), pos);
    };
    switch (which) {
        case Intrinsic::Length:
        case Intrinsic::High:
        case Intrinsic::Low: {
            const char* name = which == Intrinsic::Length ? "Length" : which == Intrinsic::High ? "High" : "Low";
            argCount(1, 1, name);
            Expr* a = args[0];
            const TypeKind k = a->type->kind;
            // Length, High and Low take strings, arrays and Variants; a Variant is measured
            // through its text form.
            if (k != TypeKind::String && k != TypeKind::StaticArray && k != TypeKind::DynArray
                && k != TypeKind::ConstArray && k != TypeKind::Variant)
                error(QStringLiteral("String or array expected in \"%1\"").arg(QLatin1String(name)), a->pos);
            auto* e = node<LengthOf>(pos, Type::integer(), {a});
            e->a = a;
            e->what = which == Intrinsic::Length ? LengthOf::What::Length
                      : which == Intrinsic::High ? LengthOf::What::High
                                                 : LengthOf::What::Low;
            if (k == TypeKind::Variant) {
                // A Variant holding text: Length of its text form.
                auto* c = node<Conversion>(pos, Type::string(), {a});
                c->a = a;
                e->a = c;
            }
            // Folded at once for a literal argument and for a static array, whose bounds and
            // length its type fixes.
            op.expr = a->tag == ExprTag::Literal || k == TypeKind::StaticArray ? fold(e) : e;
            return op;
        }
        case Intrinsic::Assigned: {
            argCount(1, 1, "Assigned");
            Expr* a = args[0];
            if (a->type->kind != TypeKind::Object && a->type->kind != TypeKind::Variant
                && a->type->kind != TypeKind::DynArray)
                error(QStringLiteral("Object expected in \"Assigned\""), a->pos);
            // Assigned(x) is built as x <> nil.
            op.expr = binary(Tok::NotEq, a, literal(Value::object(nullptr), pos), pos);
            return op;
        }
        case Intrinsic::SetLength: {
            argCount(2, 2, "SetLength");
            Expr* a = args[0];
            if (!a->assignable || (a->type->kind != TypeKind::String && a->type->kind != TypeKind::DynArray))
                error(QStringLiteral("A string or dynamic array variable is expected in \"SetLength\""), a->pos);
            if (args[1]->type->kind != TypeKind::Integer && args[1]->type->kind != TypeKind::Variant)
                error(QStringLiteral("Integer expected"), args[1]->pos);
            // SetLength, Inc and Dec become statements; where a value is needed, value rejects
            // them as having none.
            auto* s = node<SetLength>(pos, nullptr);
            s->target = a;
            s->length = args[1];
            // elementType is null for a string target and the array's element type otherwise.
            s->elementType = a->type->kind == TypeKind::String ? nullptr : a->type->element;
            op.kind = Operand::Kind::Statement;
            op.statement = s;
            op.name = QStringLiteral("SetLength");
            return op;
        }
        case Intrinsic::Inc:
        case Intrinsic::Dec: {
            const char* name = which == Intrinsic::Inc ? "Inc" : "Dec";
            argCount(1, 2, name);
            Expr* a = args[0];
            if (!a->assignable || a->type->kind != TypeKind::Integer)
                error(QStringLiteral("An Integer variable is expected in \"%1\"").arg(QLatin1String(name)), a->pos);
            if (args.size() == 2 && args[1]->type->kind != TypeKind::Integer)
                error(QStringLiteral("Integer expected"), args[1]->pos);
            auto* s = node<IncDec>(pos, nullptr);
            s->target = a;
            s->amount = args.size() == 2 ? args[1] : nullptr;
            s->decrement = which == Intrinsic::Dec;
            op.kind = Operand::Kind::Statement;
            op.statement = s;
            op.name = QLatin1String(name);
            return op;
        }
        case Intrinsic::None:
            break;
    }
    // Reached for Intrinsic::None.
    error(QStringLiteral("Unknown intrinsic"), pos);
}

}  // namespace varen::script
