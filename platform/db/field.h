#pragma once
// One column of a dataset: its name, its origin in the database and the value it holds
// in the dataset's current record.
#include "platform/db/value.h"

#include <QString>
#include <functional>

namespace varen::db {

class DataSet;

enum class FieldType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Float,
    Text,
    Timestamp,
    Date,
    Time,
    Blob,
    TextBlob,
    Boolean
};

class Field {
public:
    Field(DataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

    // The name the dataset knows it by: the column's alias, with "_1", "_2"... appended
    // to later columns whose alias repeats an earlier one.
    const QString& fieldName() const { return fieldName_; }
    // The alias exactly as the server gave it.
    const QString& aliasName() const { return aliasName_; }
    // Where the column comes from: relation and column, empty for an expression.
    const QString& relationName() const { return relationName_; }
    const QString& originName() const { return originName_; }
    // "RELATION.COLUMN", empty for an expression.
    QString origin() const;

    FieldType dataType() const { return type_; }
    int size() const { return size_; }  // characters for text, bytes otherwise
    int scale() const { return scale_; }  // negative for scaled integers
    bool required() const { return required_; }
    void setRequired(bool on) { required_ = on; }
    bool calculated() const { return calculated_; }
    int index() const { return index_; }
    DataSet& dataSet() const { return *dataSet_; }

    // The current record's value.
    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().toString(); }
    std::int64_t asInteger() const { return value().toInteger(); }
    double asFloat() const { return value().toFloat(); }
    double asDateTime() const { return value().toDateTime(); }

    // Setting a value needs the dataset in edit or insert state (or computing its
    // calculated fields). Text is converted to the column's type.
    void setValue(const Value& v);
    void setAsString(const QString& v);
    void setAsInteger(std::int64_t v) { setValue(Value(v)); }
    void setAsFloat(double v) { setValue(Value(v)); }
    void setAsDateTime(double v) { setValue(Value(DateTime{v})); }
    void clear() { setValue(Value()); }

    // Runs before a new value is stored; throwing refuses the value.
    std::function<void(Field&, const Value&)> onValidate;
    // Runs after a new value is stored.
    std::function<void(Field&)> onChange;

private:
    friend class DataSet;
    Value convertForColumn(const Value& v) const;

    DataSet* dataSet_;
    int index_;
    QString fieldName_, aliasName_, relationName_, originName_;
    FieldType type_ = FieldType::Unknown;
    int size_ = 0;
    int scale_ = 0;
    bool required_ = false;
    bool calculated_ = false;
};

}  // namespace varen::db
