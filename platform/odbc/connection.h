#pragma once
// An outside database reached by connection string over ODBC (expressions call it their
// "Oracle" database): a connection with its time-outs and one explicit transaction at a
// time, and queries with ":NAME" parameters whose rows are read whole when they open, so
// that they can be walked from the first row again.
#include "platform/db/value.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace varen {

// A failure the ODBC driver or manager reports, with its own text.
VAREN_DECLARE_EXCEPTION(EOleException, Exception)

namespace ado {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString connectionString;
    bool loginPrompt = true;
    int commandTimeout = 30;  // seconds; what a new query takes
    int connectionTimeout = 15;  // seconds

    void open();  // EOleException with the driver's message
    void close();  // rolls back an open transaction first
    bool connected() const;

    bool inTransaction() const { return inTransaction_; }
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    void* handle() const;  // the ODBC connection handle, null when not connected

private:
    void setAutoCommit(bool on);
    // Commits (SQL_COMMIT) or rolls back (SQL_ROLLBACK) and returns to auto-commit.
    void endTrans(short how);
    struct Handles;
    std::unique_ptr<Handles> h_;
    bool inTransaction_ = false;
};

class Query {
public:
    explicit Query(Connection* connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    int commandTimeout = 30;

    void setSql(const QString& text);  // also clears the parameters
    const QString& sql() const { return sql_; }
    // The named parameter; EDatabaseError "Parameter 'X' not found".
    db::Value& paramByName(const QString& name);
    void clearParams();

    void open();
    void close();
    bool active() const { return active_; }
    void first();
    void next();
    bool eof() const { return !active_ || current_ >= rows_.size(); }
    // The current row's value; EDatabaseError when the field does not exist or the
    // query is closed or past its last row.
    const db::Value& fieldByName(const QString& name) const;
    // Runs a statement that returns no rows; the number of rows it changed.
    int execSql();

private:
    struct Param {
        QString name;
        db::Value value;
    };
    struct Prepared;
    std::unique_ptr<Prepared> execute();

    Connection* connection_;
    QString sql_;
    QString odbcSql_;  // with "?" in place of the names
    std::vector<int> placeholders_;  // parameter index of each "?"
    std::vector<Param> params_;
    bool active_ = false;
    QStringList fieldNames_;
    std::vector<std::vector<db::Value>> rows_;
    size_t current_ = 0;
};

}  // namespace ado
}  // namespace varen
