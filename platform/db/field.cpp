/*
 * Carries one column's conversions and the path of a write into the dataset's current record.
 * setValue converts the value to the column's type, lets onValidate refuse it by throwing, stores
 * it through the dataset, then runs onChange. Reads go straight to the dataset's current record at
 * the field's index.
 */
#include "platform/db/field.h"

#include "platform/db/dataset.h"
#include "platform/db/value_text.h"

#include <cmath>

namespace varen::db {

QString Field::origin() const
{
    if (relationName_.isEmpty() || originName_.isEmpty())
        return {};
    return relationName_ + '.' + originName_;
}

const Value& Field::value() const
{
    return dataSet_->currentValue(index_);
}

Value Field::convertForColumn(const Value& v) const
{
    if (v.isNull())
        return v;
    switch (type_) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt:
        case FieldType::Boolean:
            // A floating value written to an integer or boolean column is rounded to the nearest
            // integer, halves away from zero, so 2.5 stores 3 and -2.5 stores -3; other kinds go
            // through toInteger.
            if (const double* f = v.floating())
                return Value(std::int64_t(std::llround(*f)));
            return Value(v.toInteger());
        case FieldType::Float:
            return Value(v.toFloat());
        case FieldType::Timestamp:
        case FieldType::Date:
        case FieldType::Time:
            return Value(DateTime{v.toDateTime()});
        case FieldType::Text:
        case FieldType::TextBlob:
            return v.text() ? v : Value(v.toString());
        default:
            return v;
    }
}

void Field::setValue(const Value& v)
{
    const Value converted = convertForColumn(v);
    if (onValidate)
        onValidate(*this, converted);
    dataSet_->setCurrentValue(index_, converted);
    if (onChange)
        onChange(*this);
}

void Field::setAsString(const QString& v)
{
    // An empty text clears a field that is not text, as the platform's fields do.
    if (v.isEmpty() && type_ != FieldType::Text && type_ != FieldType::TextBlob)
        setValue(Value());
    else
        setValue(Value(v));
}

}  // namespace varen::db
