#pragma once
// The INSERT, UPDATE and DELETE statements that write one table's rows, built from the
// table, the columns that locate a row (its key) and the columns written. They are given
// to an editable dataset, which binds the record's values (the values read to the
// "OLD_"-prefixed parameters) and refuses an UPDATE or DELETE that touches no row with
// the message set here: the row went, or another workstation changed what locates it.
#include <QString>
#include <QStringList>

namespace varen::db {

class DataSet;

class EditStatements {
public:
    // columns: every column written, the key's included; key: those that locate the row.
    EditStatements(QString table, QStringList key, QStringList columns);

    // Columns, besides the key, whose value read must still be in the row for an update
    // or a delete to find it (nulls compare equal): a row another workstation changed
    // since it was read is then found nowhere instead of being overwritten.
    EditStatements& requireUnchanged(const QStringList& columns);
    // The message of an update or delete that found no row; the dataset's own when empty.
    EditStatements& setRowGoneMessage(QString message);

    const QString& table() const { return table_; }
    const QStringList& key() const { return key_; }
    const QStringList& columns() const { return columns_; }

    // INSERT INTO table (columns) VALUES (:columns)
    QStringList insertSql() const;
    // UPDATE table SET column = :column, ... located by the old key (and the unchanged columns)
    QStringList modifySql() const;
    // DELETE FROM table, located as the update is
    QStringList deleteSql() const;
    // The columns written, read again by the new key.
    QStringList refreshSql() const;

    // Gives the dataset the insert, modify and delete statements (its refresh statement
    // is left as it is) and the message of a row gone.
    void applyTo(DataSet& dataSet) const;

private:
    // The WHERE clause of the update and the delete.
    QStringList located() const;

    QString table_;
    QStringList key_, columns_, unchanged_;
    QString rowGoneMessage_;
};

}  // namespace varen::db
