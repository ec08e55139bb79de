/*
 * Builds one parameterised INSERT per table and runs it again for each row. Every insert reports
 * to the shared DemoBatch, which counts rows across all writers and commits retaining when its
 * threshold is reached. The helpers turn dates into day-count values.
 */
#include "app/demo/demo_writer.h"

#include "app/demo/demo_database.h"
#include "platform/errors.h"

namespace varen::demo {

RowWriter::RowWriter(db::Database& db, DemoBatch& batch, const QString& table, const QStringList& columns)
    : batch_(batch), table_(table), query_(&db, &batch.transaction())
{
    QStringList names;
    for (const QString& c : columns)
        names << ':' + c;
    query_.setName("demo " + table);
    // For table T with columns a and b this gives "INSERT INTO T (a,b) VALUES (:a,:b)", and
    // params_ keeps the parameters in the same order as the columns.
    query_.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), names.join(',')));
    query_.prepare();
    params_.reserve(size_t(columns.size()));
    for (const QString& c : columns)
        params_.push_back(&query_.paramByName(c));
}

void RowWriter::insert(std::initializer_list<db::Value> values)
{
    // A count mismatch throws before any parameter is set, so no partial row is executed.
    if (values.size() != params_.size())
        throw Exception(
            QStringLiteral("%1: %2 values for %3 columns").arg(table_).arg(values.size()).arg(params_.size()));
    auto p = params_.begin();
    for (const db::Value& v : values)
        (*p++)->setValue(v);
    query_.execSql();
    ++rows_;
    batch_.rowWritten();
}

db::Value dateValue(QDate date)
{
    return db::Value(db::DateTime{toDayCount(date)});
}

db::Value dateTimeValue(QDate date, int seconds)
{
    // Seconds become a fraction of a day: 43200 seconds adds 0.5.
    return db::Value(db::DateTime{toDayCount(date) + seconds / 86400.0});
}

db::Value textOrNull(const QString& text)
{
    return text.isEmpty() ? db::Value() : db::Value(text);
}

}  // namespace varen::demo
