#pragma once
// Runs a text of SQL statements separated by a terminator (";" by default). Quotes and
// comments are honoured when looking for the terminator; "COMMIT" and "ROLLBACK"
// statements end the transaction's work (retaining it); "SET TERM" changes the terminator.
#include <QString>
#include <vector>

namespace varen::db {

class Database;
class Transaction;

// One statement of a script, without its terminator.
struct ScriptStatement {
    QString text;  // trimmed; comments left out, the line breaks they held kept
    int line = 0;  // 1-based line of its first character
    bool terminated = true;  // false for a last statement that has no terminator
};

class SqlScript {
public:
    explicit SqlScript(Database* database = nullptr, Transaction* transaction = nullptr);

    void setDatabase(Database* d) { database_ = d; }
    void setTransaction(Transaction* t) { transaction_ = t; }
    void setTerminator(const QString& t) { terminator_ = t; }
    void setScript(const QString& text) { script_ = text; }
    const QString& script() const { return script_; }

    // Runs every statement in order and commits at each COMMIT statement. A parse error
    // (found before anything runs) or a failing statement stops the run with an
    // exception whose message holds the server's (or the parser's) message, the
    // statement's first line number and its text.
    void execute();
    // The statements execute() would run, in order ("SET TERM" applied and left out),
    // without running any. A parse error raises EIBClientError naming its line, which
    // errorLine() then gives.
    std::vector<ScriptStatement> statements();

    // Where the last failure was: 1-based line of the statement's first character.
    int errorLine() const { return errorLine_; }
    const QString& errorStatement() const { return errorStatement_; }
    int statementsRun() const { return statementsRun_; }

private:
    Database* database_;
    Transaction* transaction_;
    QString terminator_ = ";";
    QString script_;
    int errorLine_ = 0;
    QString errorStatement_;
    int statementsRun_ = 0;
};

}  // namespace varen::db
