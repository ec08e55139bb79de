#pragma once
// A connection to one Firebird database in SQL dialect 1. The name is either a local
// file path (embedded engine, no server) or a server-qualified name such as
// "localhost/3050:/data/varen.fdb". Texts travel as UTF-8 whatever the database's
// own character set.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace varen::db {

class Transaction;
class DataSet;
struct DatabaseHandle;

class Database {
public:
    explicit Database(QString databaseName = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& databaseName() const { return name_; }
    void setDatabaseName(const QString& name);
    // Connection parameter lines such as "USER_NAME=SYSDBA" and "PASSWORD=...".
    QStringList& params() { return params_; }
    const QStringList& params() const { return params_; }

    void connect();  // raises EIBInterBaseError with the server's message
    void disconnect();  // closes datasets, ends transactions by their default action
    bool connected() const;

    Transaction* defaultTransaction() const { return defaultTransaction_; }
    void setDefaultTransaction(Transaction* t) { defaultTransaction_ = t; }

    // Counts of what may change the data this connection reads, so that a caller can
    // tell whether anything happened between two moments. Other connections (other
    // workstations) are not counted.
    // Statements run other than read-only selects (DataSet::setReadOnlySelect), and the
    // rows fetched from them: a selectable procedure may write as it hands them over.
    std::uint64_t statementCount() const { return statementCount_; }
    // Starts and ends of its transactions that reach the server, connections,
    // disconnections.
    std::uint64_t boundaryCount() const { return boundaryCount_; }
    // Both: equal counts mean nothing of ours can have changed the data in between.
    std::uint64_t changeCount() const { return statementCount_ + boundaryCount_; }
    void noteStatement() { ++statementCount_; }
    void noteBoundary() { ++boundaryCount_; }

    // Rows this connection has inserted, updated or deleted since it attached, as the
    // server counts them (what triggers and procedures did included); -1 when the server
    // does not say. Unchanged between two moments means nothing was written in between.
    std::int64_t recordWrites() const;

    // Creates a new dialect-1 database with the given default character set; the
    // parameter lines give the user and password where a server needs them.
    static void createDatabase(const QString& name, const QStringList& params,
                               const QString& defaultCharacterSet = "WIN1252");
    // Drops the connected database (the connection ends).
    void dropDatabase();

    // Tells one connection from any other made in this process (by this object or
    // another); 0 while not connected. What a connection found in the schema can be
    // remembered under it.
    std::uint64_t connectionSerial() const { return connected() ? serial_ : 0; }

    // SQL dialect of the attached database, as the server reports it.
    int databaseDialect() const;

    DatabaseHandle& handle() const;

    // From another thread, while this connection runs a statement: asks the engine to stop
    // it, and the statement fails with the engine's "operation was cancelled"; the
    // connection and its transactions stay usable. Asked while nothing runs, the request
    // is refused (Firebird 3 answers "nothing to cancel"); withdrawCancel() (on the
    // connection's own thread) takes back one an engine might keep for the next operation.
    // Nothing when not connected.
    void cancelOperation();
    void withdrawCancel();

private:
    friend class Transaction;
    friend class DataSet;
    void attachTransaction(Transaction* t);
    void detachTransaction(Transaction* t);
    void attachDataSet(DataSet* d);
    void detachDataSet(DataSet* d);
    void releaseEverything();
    std::int64_t recordWrites(char* buffer, std::size_t size) const;

    QString name_;
    QStringList params_;
    std::unique_ptr<DatabaseHandle> handle_;
    Transaction* defaultTransaction_ = nullptr;
    std::uint64_t statementCount_ = 0, boundaryCount_ = 0, serial_ = 0;
    std::vector<Transaction*> transactions_;
    std::vector<DataSet*> dataSets_;
    // The attachment as another thread may read it (cancelOperation).
    std::atomic<std::uint64_t> cancelTarget_{0};
};

}  // namespace varen::db
