/*
 * Implements reference counting and copying for Value's counted kinds. The factories take a
 * reference on the block they wrap, copies retain it and releases drop it, and a block is deleted
 * when its last Value lets go. deepCopy uses these to give static arrays and records value
 * semantics.
 */
#include "scripting/engine/value.h"

namespace varen::script {

namespace {
// Both helpers accept null, so an empty dynamic array or a Ref with no keeping block passes
// through untouched.
void retain(HeapData* h) noexcept
{
    if (h)
        ++h->refs;
}
void drop(HeapData* h) noexcept
{
    if (h && --h->refs == 0)
        delete h;
}
}  // namespace

Value Value::array(ArrayData* a) noexcept
{
    Value v;
    v.kind_ = Kind::Array;
    v.a_ = a;
    retain(a);
    return v;
}

Value Value::record(RecordData* r) noexcept
{
    Value v;
    v.kind_ = Kind::Record;
    v.r_ = r;
    retain(r);
    return v;
}

Value Value::ref(Value* target, HeapData* keep) noexcept
{
    Value v;
    v.kind_ = Kind::Ref;
    v.ref_ = {target, keep};
    retain(keep);
    return v;
}

// Called on storage that holds nothing, so the QString is built in place rather than assigned; the
// default branch copies the 64-bit payload, which serves Integer, Float, Boolean and Object alike.
void Value::copyFrom(const Value& o) noexcept
{
    kind_ = o.kind_;
    switch (kind_) {
        case Kind::String:
            new (&s_) QString(o.s_);
            break;
        case Kind::Array:
            a_ = o.a_;
            retain(a_);
            break;
        case Kind::Record:
            r_ = o.r_;
            retain(r_);
            break;
        case Kind::Ref:
            ref_ = o.ref_;
            retain(ref_.keep);
            break;
        default:
            i_ = o.i_;
            break;
    }
}

void Value::releaseSlow() noexcept
{
    switch (kind_) {
        case Kind::String:
            s_.~QString();
            break;
        case Kind::Array:
            drop(a_);
            break;
        case Kind::Record:
            drop(r_);
            break;
        case Kind::Ref:
            drop(ref_.keep);
            break;
        default:
            break;
    }
    kind_ = Kind::Empty;
    i_ = 0;
}

// Dynamic arrays keep sharing their block, while static arrays and records get fresh blocks whose
// elements are copied recursively, so nested static arrays are duplicated too.
Value Value::deepCopy() const
{
    if (kind_ == Kind::Array && a_ && a_->isStatic) {
        auto* copy = new ArrayData;
        copy->low = a_->low;
        copy->isStatic = true;
        copy->items.reserve(a_->items.size());
        for (const Value& item : a_->items)
            copy->items.push_back(item.deepCopy());
        return array(copy);
    }
    if (kind_ == Kind::Record && r_) {
        auto* copy = new RecordData;
        copy->fields.reserve(r_->fields.size());
        for (const Value& field : r_->fields)
            copy->fields.push_back(field.deepCopy());
        return record(copy);
    }
    return *this;
}

}  // namespace varen::script
