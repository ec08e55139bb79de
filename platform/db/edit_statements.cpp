/*
 * Builds the text of one table's insert, update, delete and refresh statements as lists of lines,
 * ready to be assigned to a dataset's statement lines. The update and the delete share the WHERE
 * clause built by located(): each key column is compared with its ":OLD_" parameter, then each
 * column registered through requireUnchanged is compared so that nulls match, which lets the
 * dataset bind the values read before the edit.
 */
#include "platform/db/edit_statements.h"

#include "platform/db/dataset.h"

namespace varen::db {

EditStatements::EditStatements(QString table, QStringList key, QStringList columns)
    : table_(std::move(table)), key_(std::move(key)), columns_(std::move(columns))
{
}

EditStatements& EditStatements::requireUnchanged(const QStringList& columns)
{
    for (const QString& c : columns) {
        // Key columns are already compared in located(), and a column given twice would add its
        // condition twice, so both are skipped; the order of first mention is kept.
        if (!key_.contains(c) && !unchanged_.contains(c))
            unchanged_ << c;
    }
    return *this;
}

EditStatements& EditStatements::setRowGoneMessage(QString message)
{
    rowGoneMessage_ = std::move(message);
    return *this;
}

QStringList EditStatements::insertSql() const
{
    QStringList valeurs;
    for (const QString& c : columns_)
        valeurs << u':' + c;
    return {QStringLiteral("INSERT INTO %1 (%2)").arg(table_, columns_.join(QStringLiteral(", "))),
            QStringLiteral("VALUES (%1)").arg(valeurs.join(QStringLiteral(", ")))};
}

QStringList EditStatements::located() const
{
    QStringList conditions;
    for (const QString& c : key_)
        conditions << c + QStringLiteral(" = :OLD_") + c;
    QStringList lignes{QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "))};
    // A null read must match a null still there, which "=" never does.
    for (const QString& c : unchanged_)
        lignes << QStringLiteral("AND %1 IS NOT DISTINCT FROM :OLD_%1").arg(c);
    return lignes;
}

QStringList EditStatements::modifySql() const
{
    QStringList affectations;
    for (const QString& c : columns_)
        affectations << c + QStringLiteral(" = :") + c;
    return QStringList{QStringLiteral("UPDATE %1 SET").arg(table_), affectations.join(QStringLiteral(", "))}
           + located();
}

QStringList EditStatements::deleteSql() const
{
    return QStringList{QStringLiteral("DELETE FROM %1").arg(table_)} + located();
}

QStringList EditStatements::refreshSql() const
{
    QStringList conditions;
    // The refresh statement finds the row by the current key values, without the OLD_ prefix, so
    // it still finds a row whose key the edit has just changed.
    for (const QString& c : key_)
        conditions << c + QStringLiteral(" = :") + c;
    return {QStringLiteral("SELECT %1 FROM %2").arg(columns_.join(QStringLiteral(", ")), table_),
            QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "))};
}

void EditStatements::applyTo(DataSet& dataSet) const
{
    dataSet.insertSql() = insertSql();
    dataSet.modifySql() = modifySql();
    dataSet.deleteSql() = deleteSql();
    if (!rowGoneMessage_.isEmpty())
        dataSet.setRowGoneMessage(rowGoneMessage_);
}

}  // namespace varen::db
