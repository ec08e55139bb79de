#pragma once
// Named parameters of a statement (":NAME" in the text, matched without regard to case;
// a name used twice is one parameter bound at both places).
#include "platform/db/value.h"

#include <QString>
#include <deque>

namespace varen::db {

class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    const Value& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    void setValue(const Value& v) { value_ = v; }
    void setAsString(const QString& v) { value_ = Value(v); }
    void setAsInteger(std::int64_t v) { value_ = Value(v); }
    void setAsFloat(double v) { value_ = Value(v); }
    void setAsDateTime(double v) { value_ = Value(DateTime{v}); }
    void clear() { value_ = Value(); }

    QString asString() const { return value_.toString(); }
    std::int64_t asInteger() const { return value_.toInteger(); }
    double asFloat() const { return value_.toFloat(); }

private:
    QString name_;
    Value value_;
};

class Params {
public:
    int count() const { return int(items_.size()); }
    Param& at(int i) { return items_[size_t(i)]; }
    const Param& at(int i) const { return items_[size_t(i)]; }
    // Raises EDatabaseError when there is no such parameter.
    Param& byName(const QString& name);
    Param* find(const QString& name);
    // Keeps the values of names that stay; adds new names; drops the others.
    void reset(const QStringList& names);

private:
    std::deque<Param> items_;  // stable addresses: callers keep Param& across calls
};

}  // namespace varen::db
