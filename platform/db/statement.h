#pragma once
// One prepared statement on the server with its input and output descriptors: the
// part of the data layer that speaks the client library's language.
#include "platform/db/field.h"
#include "platform/db/sql_params.h"
#include "platform/db/value.h"

#include <ibase.h>

#include <QString>
#include <vector>

namespace varen::db {

class Database;
class Transaction;
class Params;

struct ColumnInfo {
    QString alias, relation, origin;
    FieldType type = FieldType::Unknown;
    int size = 0;
    int scale = 0;
    bool nullable = true;
};

class Statement {
public:
    Statement(Database& database, Transaction& transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return sql_; }
    const ParsedSql& parsed() const { return parsed_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    bool returnsRows() const { return returnsRows_; }
    // An UPDATE or DELETE statement (searched or positioned), whose count of rows
    // touched tells whether it found what it was meant to change.
    bool updatesOrDeletes() const
    {
        return statementType_ == isc_info_sql_stmt_update || statementType_ == isc_info_sql_stmt_delete;
    }

    // Binds the parameters by name and runs the statement; a select opens its cursor.
    // Unless readOnly (a select known to only read tables), the run counts as a change
    // for the database and the transaction (Database::changeCount).
    void execute(Transaction& transaction, Params& params, bool readOnly = false);
    // Reads the next row; false once the rows are exhausted.
    bool fetch(std::vector<Value>& row);
    void closeCursor();
    int rowsAffected();
    // The server's plan of the prepared statement, as isql shows it.
    QString plan();

private:
    struct Buffer;
    // Drops the server's statement and frees the descriptors.
    void release() noexcept;
    void describeOutput();
    void describeInput();
    Value readColumn(int index);
    // Text columns whose bytes are all ASCII, read into the value in place; false for
    // anything else.
    bool readAsciiText(int index, Value& into) const;
    void bind(int index, const Value& value, Transaction& transaction);
    // Raises the error of a run or fetch, or the connection's when that is the cause.
    void checkRun(const ISC_STATUS* status);

    Database& database_;
    QString sql_;
    ParsedSql parsed_;
    isc_stmt_handle handle_ = 0;
    XSQLDA* in_ = nullptr;
    XSQLDA* out_ = nullptr;
    std::vector<std::vector<char>> inData_, outData_;
    std::vector<short> inNull_, outNull_;
    std::vector<short> inType_, inLength_;  // as described: binding changes the descriptor
    std::vector<ColumnInfo> columns_;
    int statementType_ = 0;
    bool returnsRows_ = false;
    bool cursorOpen_ = false;
    bool singletonPending_ = false;  // EXECUTE PROCEDURE returns its one row at execution
    bool readOnly_ = false;  // the last execution was a read-only select
    isc_tr_handle* cursorTransaction_ = nullptr;
};

}  // namespace varen::db
