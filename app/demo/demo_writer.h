#pragma once
// Inserts rows into one table through one prepared statement: the INSERT is parsed
// once and executed again with new values for every row, which is what makes a
// hundred thousand weighings quick to build.
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace varen::demo {

// Counts the rows of the whole build and commits (retaining) every so many, so that
// one transaction does not hold an unbounded amount of work.
class DemoBatch {
public:
    DemoBatch(db::Transaction& tr, int rowsPerCommit = 20000) : tr_(tr), rowsPerCommit_(rowsPerCommit) {}
    void rowWritten()
    {
        if (++pending_ >= rowsPerCommit_) {
            tr_.commitRetaining();
            pending_ = 0;
        }
    }
    db::Transaction& transaction() { return tr_; }

private:
    db::Transaction& tr_;
    int rowsPerCommit_;
    int pending_ = 0;
};

class RowWriter {
public:
    RowWriter(db::Database& db, DemoBatch& batch, const QString& table, const QStringList& columns);

    // The values in column order; db::Value() writes NULL.
    void insert(std::initializer_list<db::Value> values);
    int rows() const { return rows_; }
    const QString& table() const { return table_; }

private:
    DemoBatch& batch_;
    QString table_;
    db::Query query_;
    std::vector<db::Param*> params_;
    int rows_ = 0;
};

// Helpers for the values.
db::Value dateValue(QDate date);  // the day at 00:00
db::Value dateTimeValue(QDate date, int seconds);  // seconds after midnight
db::Value textOrNull(const QString& text);

}  // namespace varen::demo
