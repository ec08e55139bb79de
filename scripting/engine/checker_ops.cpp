// Operators: each combination of operand types gets its own node; operations on
// constants are computed at compile time.
#include "scripting/engine/checker.h"

namespace varen::script {

// The node's type comes from the kind of value: Integer, Float, Boolean and String map to their
// own types, an object value is typed Nil, and any other value is typed Variant.
Expr* Checker::literal(Value v, SourcePos pos)
{
    const Type* t = v.isInteger()   ? Type::integer()
                    : v.isFloat()   ? Type::floatType()
                    : v.isBoolean() ? Type::boolean()
                    : v.isString()  ? Type::string()
                    : v.isObject()  ? Type::nil()
                                    : Type::variant();
    // No children are passed, so the literal's height is 1.
    auto* l = node<Literal>(pos, t);
    l->value = std::move(v);
    l->tag = ExprTag::Literal;
    return l;
}

// Replaces an expression of scalar type (Integer, Float, Boolean or String) with a literal holding
// its value, computed now. Callers only fold nodes whose operands are all literals, so evaluation
// reads no variable; nodes of other types are returned unchanged.
Expr* Checker::fold(Expr* e)
{
    const TypeKind k = e->type->kind;
    if (k != TypeKind::Integer && k != TypeKind::Float && k != TypeKind::Boolean && k != TypeKind::String)
        return e;
    try {
        // The frame carries no routine, locals or globals, because a folded expression reads only
        // literals.
        Frame none{nullptr, nullptr, nullptr};
        Expr* l = literal(e->eval(none), e->pos);
        // The literal keeps the expression's own type pointer instead of the one literal() would
        // derive from the computed value.
        l->type = e->type;
        return l;
    } catch (const RuntimeError&) {
        return e;  // reported when it runs, where it runs
    }
}

namespace {
bool isLiteral(const Expr* e)
{
    return e->tag == ExprTag::Literal;
}
}  // namespace

// Unary plus only checks that the operand is numeric or Variant. Minus and not each pick a node
// for the operand's kind, and Variant operands get a VariantUnary that decides at run time. When
// the operand is a literal the result is folded: for -5, IntNegate over the literal 5 becomes the
// literal -5 of type Integer.
Expr* Checker::unary(Tok op, Expr* a, SourcePos pos)
{
    requireValue(a);
    const TypeKind k = a->type->kind;
    Expr* e = nullptr;
    if (op == Tok::Plus) {
        if (k != TypeKind::Integer && k != TypeKind::Float && k != TypeKind::Variant)
            error(QStringLiteral("Number expected"), pos);
        // No node is built for unary plus, so +x yields the very node of x.
        return a;
    }
    if (op == Tok::Minus) {
        if (k == TypeKind::Integer) {
            // Passing a as a child makes node() set the height to a's height plus one and enforce
            // kMaxExprHeight.
            auto* n = node<IntNegate>(pos, Type::integer(), {a});
            n->a = a;
            e = n;
        } else if (k == TypeKind::Float) {
            auto* n = node<FloatNegate>(pos, Type::floatType(), {a});
            n->a = a;
            e = n;
        } else if (k == TypeKind::Variant) {
            auto* n = node<VariantUnary>(pos, Type::variant(), {a});
            n->a = a;
            e = n;
        } else {
            error(QStringLiteral("Number expected after \"-\""), pos);
        }
    } else {  // not
        if (k == TypeKind::Boolean) {
            auto* n = node<BoolNot>(pos, Type::boolean(), {a});
            n->a = a;
            e = n;
        } else if (k == TypeKind::Integer) {
            auto* n = node<IntNot>(pos, Type::integer(), {a});
            n->a = a;
            e = n;
        } else if (k == TypeKind::Variant) {
            auto* n = node<VariantUnary>(pos, Type::variant(), {a});
            n->a = a;
            // VariantUnary serves both - and not; isNot tells the two apart.
            n->isNot = true;
            e = n;
        } else {
            error(QStringLiteral("Boolean or Integer expected after \"not\""), pos);
        }
    }
    // error() does not return, so e is set whenever this line is reached.
    return isLiteral(a) ? fold(e) : e;
}

namespace {

// Unlike node(), this sets neither pos nor height; binary() sets both once the node is chosen.
template <template <class> class N, class Op>
Expr* makeBin(Arena& arena, const Type* type, Expr* a, Expr* b)
{
    auto* n = arena.make<N<Op>>();
    n->type = type;
    n->a = a;
    n->b = b;
    return n;
}

// An Integer literal's value, when e is one.
bool integerConstant(const Expr* e, qint64& k)
{
    // Only an Integer literal qualifies; a Float or String literal, or any non-literal, yields
    // false and leaves k untouched.
    if (e->tag != ExprTag::Literal || !static_cast<const Literal*>(e)->value.isInteger())
        return false;
    k = static_cast<const Literal*>(e)->value.integer();
    return true;
}

// An Integer operation (N: IntBinary or IntCompare) in its specialised form when its
// right operand is a constant, and its left one a local or global variable.
template <template <class> class N, template <class> class NConst, template <class, Storage> class NSlot, class Op>
Expr* makeInt(Arena& arena, const Type* type, Expr* a, Expr* b)
{
    // Three shapes come out of this. If b is not an Integer literal, the general N<Op> with two
    // children is used. If b is an Integer literal and a reads a local or global slot directly,
    // NSlot keeps only the slot and k, so neither operand is evaluated as a child. Otherwise
    // NConst keeps a and k. For example, with i a local, i < 10 gives IntCompareSlotConst<Lt,
    // Local> with k = 10; 10 < i stays general because only the right operand is tested.
    qint64 k = 0;
    if (!integerConstant(b, k))
        return makeBin<N, Op>(arena, type, a, b);
    // The storage arrives as an integral_constant so that decltype(storage)::value can be used as
    // a template argument of NSlot.
    auto slotForm = [&](auto* read, auto storage) -> Expr* {
        auto* n = arena.make<NSlot<Op, decltype(storage)::value>>();
        n->type = type;
        n->slot = read->slot;
        n->k = k;
        return n;
    };
    // The casts match only direct local and global reads; reads through references or of enclosing
    // routines' variables fall through to the NConst form.
    if (auto* v = dynamic_cast<VarRead<Storage::Local>*>(a))
        return slotForm(v, std::integral_constant<Storage, Storage::Local>{});
    if (auto* v = dynamic_cast<VarRead<Storage::Global>*>(a))
        return slotForm(v, std::integral_constant<Storage, Storage::Global>{});
    auto* n = arena.make<NConst<Op>>();
    n->type = type;
    n->a = a;
    n->k = k;
    return n;
}

template <class Op>
Expr* intBinary(Arena& arena, Expr* a, Expr* b)
{
    return makeInt<IntBinary, IntBinaryConst, IntBinarySlotConst, Op>(arena, Type::integer(), a, b);
}

// GreaterEq is the token that reaches the default branch; binary() only calls this with relational
// tokens.
Expr* intCompare(Arena& arena, Tok op, Expr* a, Expr* b)
{
    const Type* t = Type::boolean();
    switch (op) {
        case Tok::Eq:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Eq>(arena, t, a, b);
        case Tok::NotEq:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Ne>(arena, t, a, b);
        case Tok::Less:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Lt>(arena, t, a, b);
        case Tok::LessEq:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Le>(arena, t, a, b);
        case Tok::Greater:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Gt>(arena, t, a, b);
        default:
            return makeInt<IntCompare, IntCompareConst, IntCompareSlotConst, ops::Ge>(arena, t, a, b);
    }
}

// Maps the token to the same ops as intCompare, for compare families that have no constant or slot
// forms (Float, String, Boolean).
template <template <class> class N>
Expr* makeCompare(Arena& arena, Tok op, Expr* a, Expr* b)
{
    const Type* t = Type::boolean();
    switch (op) {
        case Tok::Eq:
            return makeBin<N, ops::Eq>(arena, t, a, b);
        case Tok::NotEq:
            return makeBin<N, ops::Ne>(arena, t, a, b);
        case Tok::Less:
            return makeBin<N, ops::Lt>(arena, t, a, b);
        case Tok::LessEq:
            return makeBin<N, ops::Le>(arena, t, a, b);
        case Tok::Greater:
            return makeBin<N, ops::Gt>(arena, t, a, b);
        default:
            return makeBin<N, ops::Ge>(arena, t, a, b);
    }
}

// GreaterEq reaches the default branch and maps to Ge.
VariantOp variantOpOf(Tok op)
{
    switch (op) {
        case Tok::Plus:
            return VariantOp::Add;
        case Tok::Minus:
            return VariantOp::Sub;
        case Tok::Star:
            return VariantOp::Mul;
        case Tok::Slash:
            return VariantOp::Divide;
        case Tok::KwDiv:
            return VariantOp::Div;
        case Tok::KwMod:
            return VariantOp::Mod;
        case Tok::KwAnd:
            return VariantOp::And;
        case Tok::KwOr:
            return VariantOp::Or;
        case Tok::KwXor:
            return VariantOp::Xor;
        case Tok::KwShl:
            return VariantOp::Shl;
        case Tok::KwShr:
            return VariantOp::Shr;
        case Tok::Eq:
            return VariantOp::Eq;
        case Tok::NotEq:
            return VariantOp::Ne;
        case Tok::Less:
            return VariantOp::Lt;
        case Tok::LessEq:
            return VariantOp::Le;
        case Tok::Greater:
            return VariantOp::Gt;
        default:
            return VariantOp::Ge;
    }
}

bool isRelational(Tok op)
{
    return op == Tok::Eq || op == Tok::NotEq || op == Tok::Less || op == Tok::LessEq || op == Tok::Greater
           || op == Tok::GreaterEq;
}

// Kinds that binary() lets be compared with = and <> through ObjectEquals, so for example an
// object can be compared with nil.
bool isObjectLike(TypeKind k)
{
    return k == TypeKind::Object || k == TypeKind::Nil || k == TypeKind::ClassRef || k == TypeKind::DynArray;
}

}  // namespace

// The checks run in a fixed order. If either operand is a Variant, a single VariantBinary is built
// and the operation is chosen at run time. Otherwise relational tokens pick a compare family by
// operand kinds, and every other token is handled by its own case. Mixing Integer and Float gives
// Float nodes: 1 + 2.5 has ints false and nums true, so it builds FloatBinary<FAdd> typed Float.
Expr* Checker::binary(Tok op, Expr* a, Expr* b, SourcePos pos)
{
    requireValue(a);
    requireValue(b);
    const TypeKind ka = a->type->kind, kb = b->type->kind;
    const bool ints = ka == TypeKind::Integer && kb == TypeKind::Integer;
    const bool nums =
        (ka == TypeKind::Integer || ka == TypeKind::Float) && (kb == TypeKind::Integer || kb == TypeKind::Float);
    // This relies on the declaration order of TypeKind. A Variant operand combines only with kinds
    // declared no later than Variant; any other pair falls through to the typed checks below,
    // where it is reported as incompatible.
    const bool variant =
        (ka == TypeKind::Variant || kb == TypeKind::Variant) && ka <= TypeKind::Variant && kb <= TypeKind::Variant;
    Arena& arena = program_.arena;
    Expr* e = nullptr;
    // error() does not return, so every branch below either sets e or leaves the method.
    auto incompatible = [&]() {
        error(QStringLiteral("Incompatible operand types for \"%1\": \"%2\" and \"%3\"")
                  .arg(tokenName(op), a->type->displayName(), b->type->displayName()),
              pos);
    };
    if (variant) {
        auto* v = arena.make<VariantBinary>();
        v->op = variantOpOf(op);
        v->a = a;
        v->b = b;
        // A Variant comparison is still typed Boolean, so it can serve directly as an if or while
        // condition.
        v->type = isRelational(op) ? Type::boolean() : Type::variant();
        e = v;
    } else if (isRelational(op)) {
        if (ints)
            e = intCompare(arena, op, a, b);
        else if (nums)
            e = makeCompare<FloatCompare>(arena, op, a, b);
        else if (ka == TypeKind::String && kb == TypeKind::String)
            e = makeCompare<StrCompare>(arena, op, a, b);
        else if (ka == TypeKind::Boolean && kb == TypeKind::Boolean)
            e = makeCompare<BoolCompare>(arena, op, a, b);
        else if (isObjectLike(ka) && isObjectLike(kb) && (op == Tok::Eq || op == Tok::NotEq)) {
            auto* o = arena.make<ObjectEquals>();
            o->a = a;
            o->b = b;
            o->negate = op == Tok::NotEq;
            o->type = Type::boolean();
            e = o;
        } else {
            incompatible();
        }
    } else {
        switch (op) {
            case Tok::Plus:
                // + means Integer addition, Float addition (if either side is Float) or String
                // concatenation; other pairs are rejected.
                if (ints)
                    e = intBinary<ops::Add>(arena, a, b);
                else if (nums)
                    e = makeBin<FloatBinary, ops::FAdd>(arena, Type::floatType(), a, b);
                else if (ka == TypeKind::String && kb == TypeKind::String) {
                    auto* c = arena.make<Concat>();
                    c->a = a;
                    c->b = b;
                    c->type = Type::string();
                    e = c;
                } else
                    incompatible();
                break;
            case Tok::Minus:
                if (ints)
                    e = intBinary<ops::Sub>(arena, a, b);
                else if (nums)
                    e = makeBin<FloatBinary, ops::FSub>(arena, Type::floatType(), a, b);
                else
                    incompatible();
                break;
            case Tok::Star:
                if (ints)
                    e = intBinary<ops::Mul>(arena, a, b);
                else if (nums)
                    e = makeBin<FloatBinary, ops::FMul>(arena, Type::floatType(), a, b);
                else
                    incompatible();
                break;
            case Tok::Slash:
                // / always gives Float, even for two Integers: 7 / 2 is 3.5, while 7 div 2 goes
                // through IntBinary Div.
                if (nums)
                    e = makeBin<FloatBinary, ops::FDiv>(arena, Type::floatType(), a, b);
                else
                    incompatible();
                break;
            case Tok::KwDiv:
                if (ints)
                    e = intBinary<ops::Div>(arena, a, b);
                else
                    incompatible();
                break;
            case Tok::KwMod:
                if (ints)
                    e = intBinary<ops::Mod>(arena, a, b);
                else
                    incompatible();
                break;
            case Tok::KwShl:
                if (ints)
                    e = intBinary<ops::Shl>(arena, a, b);
                else
                    incompatible();
                break;
            case Tok::KwShr:
                if (ints)
                    e = intBinary<ops::Shr>(arena, a, b);
                else
                    incompatible();
                break;
            case Tok::KwAnd:
            case Tok::KwOr:
            case Tok::KwXor:
                // and, or and xor are logical on two Booleans and bitwise on two Integers; a
                // Boolean mixed with an Integer is rejected.
                if (ka == TypeKind::Boolean && kb == TypeKind::Boolean) {
                    if (op == Tok::KwAnd) {
                        auto* n = arena.make<BoolAnd>();
                        n->a = a, n->b = b, e = n;
                    } else if (op == Tok::KwOr) {
                        auto* n = arena.make<BoolOr>();
                        n->a = a, n->b = b, e = n;
                    } else {
                        auto* n = arena.make<BoolXor>();
                        n->a = a, n->b = b, e = n;
                    }
                    e->type = Type::boolean();
                } else if (ints) {
                    e = op == Tok::KwAnd  ? intBinary<ops::And>(arena, a, b)
                        : op == Tok::KwOr ? intBinary<ops::Or>(arena, a, b)
                                          : intBinary<ops::Xor>(arena, a, b);
                } else {
                    incompatible();
                }
                break;
            default:
                incompatible();
        }
    }
    // These nodes come straight from the arena, so the position and the height limit that node()
    // would apply are set here.
    e->pos = pos;
    e->height = std::max(a->height, b->height) + 1;
    if (e->height > kMaxExprHeight)
        error(QStringLiteral("Expression too complex"), pos);
    // Folding needs both operands to be literals: 2 * 3 becomes the literal 6, and 1 < 2 becomes
    // the Boolean literal true.
    return isLiteral(a) && isLiteral(b) ? fold(e) : e;
}

// Accepts an Integer literal, or a one-character String literal read as its UTF-16 code unit ('A'
// gives 65). Anything else is a compile error, and error() does not return.
qint64 Checker::constantInt(Expr* e) const
{
    if (e->tag != ExprTag::Literal)
        error(QStringLiteral("Constant expected"), e->pos);
    const Value& v = static_cast<Literal*>(e)->value;
    if (v.isInteger())
        return v.integer();
    if (v.isString() && v.string().size() == 1)
        return v.string().at(0).unicode();
    error(QStringLiteral("Integer or character constant expected"), e->pos);
}

// The element's kind chooses the comparison. An Integer element compares numbers; a String or
// Variant element (byChar) compares character codes. Each item becomes an inclusive pair of
// constants, and a single value gives lo equal to hi, so x in [1, 3..5] stores (1,1) and (3,5).
// Items must be literals. The kind check is skipped for a Variant element, and the InSet node is
// not folded.
Expr* Checker::inSet(Expr* a, const std::vector<SetItem>& items, SourcePos pos)
{
    requireValue(a);
    const TypeKind k = a->type->kind;
    if (k != TypeKind::Integer && k != TypeKind::String && k != TypeKind::Variant)
        error(QStringLiteral("Integer or character expected before \"in\""), a->pos);
    auto* s = node<InSet>(pos, Type::boolean(), {a});
    s->element = a;
    s->byChar = k != TypeKind::Integer;
    for (const SetItem& item : items) {
        // Only the lower bound decides whether an item counts as a character.
        const bool charItem = item.lo->type->kind == TypeKind::String;
        if (charItem != s->byChar && k != TypeKind::Variant)
            error(QStringLiteral("Set elements must be of the type of \"%1\"").arg(a->type->displayName()),
                  item.lo->pos);
        const qint64 lo = constantInt(item.lo);
        const qint64 hi = item.hi ? constantInt(item.hi) : lo;
        s->ranges.emplace_back(lo, hi);
    }
    return s;
}

// This serves both "is" and "as". With isTest the result is Boolean; otherwise the result is typed
// as the named class. The tested value may be an object, a Variant or nil.
Expr* Checker::classTest(Expr* a, const Operand& cls, bool isTest, SourcePos pos)
{
    requireValue(a);
    if (cls.kind != Operand::Kind::Type || cls.type->kind != TypeKind::Object)
        error(QStringLiteral("Class expected"), cls.pos);
    if (a->type->kind != TypeKind::Object && a->type->kind != TypeKind::Variant && a->type->kind != TypeKind::Nil)
        error(QStringLiteral("Object expected"), a->pos);
    // Only a is a child, so the height counts the tested value alone.
    auto* t = node<ClassTest>(pos, isTest ? Type::boolean() : cls.type, {a});
    t->a = a;
    t->cls = cls.type->cls;
    t->isTest = isTest;
    return t;
}

// Elements of any type are allowed, and the literal's element type is set to Variant whatever the
// items are. The height is computed here because node() takes its children as an initializer list.
Expr* Checker::arrayLiteral(std::vector<Expr*> items, SourcePos pos)
{
    auto* a = node<ArrayLiteral>(pos, Type::constArray());
    int h = 0;
    for (Expr* e : items) {
        requireValue(e);
        h = std::max(h, e->height);
    }
    a->height = h + 1;
    a->items = std::move(items);
    a->elementType = Type::variant();
    return a;
}

}  // namespace varen::script
