#pragma once
// The evaluator's tree. The compiler resolves every name to a slot, a routine or
// a member and every operator to a node specialised for its operand types, so
// evaluation does no look-ups and, for Integer, Float, Boolean and String, no
// boxing: each expression offers typed evaluations next to the boxed one.
// Nodes are allocated in the program's arena and never change after compiling.
#include "scripting/engine/convert.h"
#include "scripting/engine/runtime.h"
#include "scripting/engine/source_pos.h"
#include "scripting/engine/types.h"
#include "scripting/engine/value.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace varen::script {

struct Node {
    virtual ~Node() = default;
    SourcePos pos;
};

// What the compiler needs to know about an expression beyond its type.
enum class ExprTag : std::uint8_t {
    Other,
    Literal,
    Variable,  // a local, global or var-parameter slot
    Element,  // array element, record or object field
    StrChar,  // s[i]
    Property,  // a property read through a getter
    Call,
};

struct Expr : Node {
    const Type* type = nullptr;
    ExprTag tag = ExprTag::Other;
    bool assignable = false;  // ref() may be used
    int height = 1;  // of the subtree: bounded so evaluation cannot exhaust the stack

    virtual Value eval(Frame& f) const = 0;
    virtual qint64 evalInt(Frame& f) const { return toInteger(eval(f), pos); }
    virtual double evalFloat(Frame& f) const { return toFloat(eval(f), pos); }
    virtual bool evalBool(Frame& f) const { return toBoolean(eval(f), pos); }
    virtual QString evalStr(Frame& f) const { return toText(eval(f), pos); }
    // The storage an assignable expression designates; keep receives the block
    // that owns it, if any (array or record).
    virtual Value* ref(Frame& f, HeapData** keep) const;
};

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Stmt : Node {
    virtual Flow exec(Frame& f) const = 0;
};

// Owns the nodes of one program: bump-allocated, destroyed together.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    template <class T, class... A>
    T* make(A&&... args)
    {
        void* p = allocate(sizeof(T), alignof(T));
        T* node = new (p) T(std::forward<A>(args)...);
        nodes_.push_back(node);
        return node;
    }

private:
    void* allocate(std::size_t size, std::size_t align);
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::vector<Node*> nodes_;
};

}  // namespace varen::script
