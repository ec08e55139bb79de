#pragma once
// One value read from or bound to the database: null, integer, float, text, date-time
// (day count since 30/12/1899, the fraction being the time of day) or bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

namespace varen::db {

struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

class Value {
public:
    enum class Kind { Null, Integer, Float, Text, DateTime, Bytes };

    Value() = default;
    Value(std::int64_t v) : data_(v) {}
    Value(int v) : data_(std::int64_t(v)) {}
    Value(double v) : data_(v) {}
    Value(QString v) : data_(std::move(v)) {}
    Value(const char* v) : data_(QString::fromUtf8(v)) {}
    Value(DateTime v) : data_(v) {}
    Value(QByteArray v) : data_(std::move(v)) {}

    Kind kind() const { return Kind(data_.index()); }
    bool isNull() const { return data_.index() == 0; }

    // Conversions as the platform's fields make them: null reads as 0 or "",
    // text is parsed in the regional notation (EConvertError when it is not a number/date).
    QString toString() const;
    std::int64_t toInteger() const;
    double toFloat() const;
    double toDateTime() const;
    bool toBoolean() const;

    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&data_); }
    const double* floating() const { return std::get_if<double>(&data_); }
    const QString* text() const { return std::get_if<QString>(&data_); }
    const DateTime* dateTime() const { return std::get_if<DateTime>(&data_); }
    const QByteArray* bytes() const { return std::get_if<QByteArray>(&data_); }

    // Makes this a text read from Latin-1 bytes, in the storage of the text it holds
    // when that is not shared and large enough (a record decoded row after row).
    void setLatin1(const char* bytes, qsizetype length);

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, QString, DateTime, QByteArray> data_;
};

}  // namespace varen::db
