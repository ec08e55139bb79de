/*
 * Supplies the failing default ref() and the bump arena that owns a program's nodes.
 */
#include "scripting/engine/node.h"

namespace varen::script {

Value* Expr::ref(Frame&, HeapData**) const
{
    // Raises EScriptError at the expression's position for any expression that does not override
    // ref().
    throwRuntime("EScriptError", QStringLiteral("Expression is not assignable"), pos);
}

Arena::~Arena()
{
    // Runs node destructors in reverse creation order; the memory itself goes with blocks_.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        (*it)->~Node();
}

void* Arena::allocate(std::size_t size, std::size_t align)
{
    // Padding up to the next multiple of align: next_ ending in 4 with align 8 needs 4. When the
    // request does not fit, a new block of 16384 bytes, or size + align if larger, replaces the
    // rest of the old one.
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (!next_ || pad + size > left_) {
        const std::size_t blockSize = std::max<std::size_t>(16384, size + align);
        blocks_.push_back(std::make_unique<std::byte[]>(blockSize));
        next_ = blocks_.back().get();
        left_ = blockSize;
        pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    }
    std::byte* p = next_ + pad;
    next_ = p + size;
    left_ -= pad + size;
    return p;
}

}  // namespace varen::script
