#pragma once
// The run-time value of the engine. Static types are known at compile time, so a
// variable's Value keeps the kind of its declared type; only Variant slots change
// kind. Scalars live inline; strings are QStrings (UTF-16, implicitly shared);
// arrays and records are intrusively counted heap blocks; objects are owned by the
// run that created them and referenced by plain pointer.
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace varen::script {

class ScriptObject;
class Value;

// Arrays and records. The count is not atomic: a block never leaves its run.
struct HeapData {
    int refs = 0;
    virtual ~HeapData() = default;
};

struct ArrayData;
struct RecordData;

class Value {
public:
    // Kinds whose payload needs no clean-up come first.
    enum class Kind : std::uint8_t { Empty, Null, Integer, Float, Boolean, Object, String, Array, Record, Ref };

    Value() noexcept { i_ = 0; }
    Value(qint64 v) noexcept : kind_(Kind::Integer) { i_ = v; }
    Value(int v) noexcept : Value(qint64(v)) {}
    Value(double v) noexcept : kind_(Kind::Float) { f_ = v; }
    Value(bool v) noexcept : kind_(Kind::Boolean)
    {
        i_ = 0;
        b_ = v;
    }
    Value(QString s) noexcept : kind_(Kind::String) { new (&s_) QString(std::move(s)); }
    Value(const char* utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(const char16_t* text) : Value(QString::fromUtf16(text)) {}
    template <class T>
    Value(T*) = delete;  // objects go through Value::object, never through bool

    static Value null() noexcept
    {
        Value v;
        v.kind_ = Kind::Null;
        return v;
    }
    static Value object(ScriptObject* o) noexcept
    {
        Value v;
        v.kind_ = Kind::Object;
        v.o_ = o;
        return v;
    }
    static Value array(ArrayData* a) noexcept;  // takes a reference; null = empty dynamic array
    static Value record(RecordData* r) noexcept;
    // A reference to another value (var parameters); keep holds the block owning it.
    static Value ref(Value* target, HeapData* keep) noexcept;

    Value(const Value& o) noexcept { copyFrom(o); }
    Value(Value&& o) noexcept { moveFrom(o); }
    Value& operator=(const Value& o) noexcept
    {
        if (this != &o) {
            if (kind_ < Kind::String && o.kind_ < Kind::String) {
                kind_ = o.kind_;
                i_ = o.i_;
                return *this;
            }
            Value tmp(o);
            release();
            moveFrom(tmp);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            release();
            moveFrom(o);
        }
        return *this;
    }
    ~Value() { release(); }

    Kind kind() const noexcept { return kind_; }
    bool isEmpty() const noexcept { return kind_ == Kind::Empty; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }
    bool isInteger() const noexcept { return kind_ == Kind::Integer; }
    bool isFloat() const noexcept { return kind_ == Kind::Float; }
    bool isNumber() const noexcept { return kind_ == Kind::Integer || kind_ == Kind::Float; }
    bool isBoolean() const noexcept { return kind_ == Kind::Boolean; }
    bool isString() const noexcept { return kind_ == Kind::String; }
    bool isObject() const noexcept { return kind_ == Kind::Object; }
    bool isArray() const noexcept { return kind_ == Kind::Array; }
    bool isRecord() const noexcept { return kind_ == Kind::Record; }
    bool isRef() const noexcept { return kind_ == Kind::Ref; }

    // Unchecked payloads: the caller knows the kind.
    qint64 integer() const noexcept { return i_; }
    double number() const noexcept { return f_; }
    bool boolean() const noexcept { return b_; }
    const QString& string() const noexcept { return s_; }
    QString& string() noexcept { return s_; }
    ScriptObject* object() const noexcept { return o_; }
    ArrayData* array() const noexcept { return a_; }
    RecordData* record() const noexcept { return r_; }
    Value* target() const noexcept { return ref_.target; }

    // Fast stores into a slot that already has the kind.
    void setInteger(qint64 v) noexcept { i_ = v; }
    void setNumber(double v) noexcept { f_ = v; }
    void setBoolean(bool v) noexcept { b_ = v; }
    // Stores into a slot that holds nothing to release (a kind before String), whatever
    // its kind: the frames of calls whose slots are all such values are written this way.
    void initInteger(qint64 v) noexcept
    {
        kind_ = Kind::Integer;
        i_ = v;
    }
    void initNumber(double v) noexcept
    {
        kind_ = Kind::Float;
        f_ = v;
    }
    void initBoolean(bool v) noexcept
    {
        kind_ = Kind::Boolean;
        i_ = 0;
        b_ = v;
    }
    // o also holds nothing to release.
    void initPlain(const Value& o) noexcept
    {
        kind_ = o.kind_;
        i_ = o.i_;
    }
    // Holds nothing to release: no text, array, record or reference.
    bool isPlain() const noexcept { return kind_ < Kind::String; }

    // Follows a Ref to the value it designates.
    const Value& deref() const noexcept { return kind_ == Kind::Ref ? *ref_.target : *this; }
    Value& deref() noexcept { return kind_ == Kind::Ref ? *ref_.target : *this; }

    // A copy with static arrays and records duplicated (they are value types).
    Value deepCopy() const;

private:
    void copyFrom(const Value& o) noexcept;
    void moveFrom(Value& o) noexcept
    {
        kind_ = o.kind_;
        if (kind_ == Kind::String) {
            new (&s_) QString(std::move(o.s_));
            o.s_.~QString();
        } else if (kind_ == Kind::Ref) {
            ref_ = o.ref_;
        } else {
            i_ = o.i_;
        }
        o.kind_ = Kind::Empty;
        o.i_ = 0;
    }
    void release() noexcept
    {
        if (kind_ >= Kind::String)
            releaseSlow();
    }
    void releaseSlow() noexcept;

    struct RefTarget {
        Value* target;
        HeapData* keep;
    };
    Kind kind_ = Kind::Empty;
    union {
        qint64 i_;
        double f_;
        bool b_;
        ScriptObject* o_;
        ArrayData* a_;
        RecordData* r_;
        RefTarget ref_;
        QString s_;
    };
};

struct ArrayData final : HeapData {
    std::vector<Value> items;
    qint64 low = 0;  // index of items[0]: 0 for dynamic arrays
    bool isStatic = false;
};

struct RecordData final : HeapData {
    std::vector<Value> fields;
};

}  // namespace varen::script
