#pragma once
// What a native function or method receives. Arguments come in declaration
// order, defaults already filled in, var parameters readable like the others and
// writable with setVar. Errors: throw varen::Exception (or a subclass); the
// script sees an exception of that class name with that message.
#include "scripting/engine/object.h"
#include "scripting/engine/value.h"

#include <QString>

#include <memory>

namespace varen::script {

class Runtime;
struct Routine;
struct ClassInfo;

class Call {
public:
    Call(Runtime& rt, Value* args, int count, ScriptObject* self, const Routine& routine)
        : rt_(rt), args_(args), count_(count), self_(self), routine_(routine)
    {
    }

    int count() const { return count_; }
    const Value& operator[](int i) const { return args_[i].deref(); }
    qint64 integer(int i) const;
    double number(int i) const;  // Float (an Integer argument widens)
    // A date-time argument: outside 01/01/0001 .. 31/12/9999 it has no date to decode,
    // and the call fails with the conversion error.
    double dateTime(int i) const;
    bool boolean(int i) const;
    QString string(int i) const;
    ScriptObject* object(int i) const;  // null for nil
    // The host object behind an object argument; null for nil or a host object of another type.
    template <class T>
    T* hostObject(int i) const
    {
        ScriptObject* o = object(i);
        return o && !o->freed ? dynamic_cast<T*>(o->host.get()) : nullptr;
    }
    // Stores into a var parameter, converted to its declared type.
    void setVar(int i, Value v);

    // Methods: the object the method was called on, and its host object.
    ScriptObject* selfObject() const { return self_; }
    template <class T>
    T* self() const
    {
        return self_ ? dynamic_cast<T*>(self_->host.get()) : nullptr;
    }

    // The context pointer the host gave the run.
    template <class T>
    T* host() const
    {
        return static_cast<T*>(hostContext());
    }
    void* hostContext() const;

    // A new object of cls owned by the run, to return to the script.
    Value newObject(const ClassInfo* cls, std::unique_ptr<HostObject> host);

    const Routine& routine() const { return routine_; }
    Runtime& runtime() const { return rt_; }

private:
    Runtime& rt_;
    Value* args_;
    int count_;
    ScriptObject* self_;
    const Routine& routine_;
};

}  // namespace varen::script
