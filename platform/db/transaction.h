#pragma once
// A transaction with a parameter list written as the platform writes it: "read_committed",
// "rec_version", "nowait", "wait", "write", "concurrency", ..., with or without the
// "isc_tpb_" prefix, and reservations such as "isc_tpb_lock_write=INI_CONFIG_LOCK"
// followed by "isc_tpb_protected".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varen::db {

class Database;
class DataSet;
class Savepoint;
struct TransactionHandle;

enum class TransactionEnd { Commit, Rollback };

// What a transaction asks of the server, as a value (Transaction::setOptions writes the
// parameter lines from it).
struct TransactionOptions {
    enum class Isolation { ReadCommitted, Concurrency, Consistency };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true;  // read committed: read the last committed version of a row
    bool wait = false;  // wait for a lock another transaction holds, rather than fail
    int lockTimeoutSeconds = 0;  // with wait: at most this long; 0 for as long as it takes
    // A table reserved for writing, protected: another transaction that reserves it waits
    // (or fails) until this one ends. The name is compared exactly (upper case as stored).
    QString protectedWrite;
};

class Transaction {
public:
    explicit Transaction(Database* database = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database* database() const { return database_; }
    void setDatabase(Database* database);
    QStringList& params() { return params_; }
    const QStringList& params() const { return params_; }
    // Replaces the parameter lines with those of the options.
    void setOptions(const TransactionOptions& options);

    // When off, a dataset that needs this transaction while it is not active fails
    // instead of starting it.
    bool autoStart() const { return autoStart_; }
    void setAutoStart(bool on) { autoStart_ = on; }
    // What ends a transaction still active when its database disconnects.
    TransactionEnd defaultAction() const { return defaultAction_; }
    void setDefaultAction(TransactionEnd a) { defaultAction_ = a; }

    void start();
    void commit();  // closes the datasets that use it
    void commitRetaining();  // keeps the transaction and the open datasets
    void rollback();
    // Keeps the transaction and the open datasets. A read-committed transaction in
    // which nothing can have changed since it started or last ended (nothing run on its
    // connection but read-only selects: Database::changeCount; or only selects, and the
    // server counts no row written since: Database::recordWrites) has nothing to undo
    // and nothing to see anew, so the server is not asked.
    // While a Savepoint is open on the transaction, it undoes only what was done since
    // the innermost one (see Savepoint).
    void rollbackRetaining();
    // The savepoints open on it, innermost last.
    int openSavepoints() const { return int(savepoints_.size()); }
    bool active() const;

    // Retaining rollbacks sent to the server, and those found to have nothing to undo.
    std::uint64_t serverRollbacksRetaining() const { return serverRollbacksRetaining_; }
    std::uint64_t skippedRollbacksRetaining() const { return skippedRollbacksRetaining_; }
    // Its own starts and ends that reached the server (part of Database::boundaryCount).
    std::uint64_t boundaryCount() const { return boundaryCount_; }
    // Whether a statement other than a select (insert, update, delete, procedure
    // execution, DDL...) ran in it since it last started or ended: work that its end
    // would keep or undo. Selects are not counted here, even those whose procedures
    // write.
    bool pendingWrites() const { return pendingWrites_; }
    void notePendingWrite() { pendingWrites_ = true; }
    // Before a select that is not known to be read-only runs in it: the first one since it
    // started or ended notes the connection's written rows, so that a retaining rollback
    // can tell afterwards that the selects (and the procedures they ran) wrote nothing.
    void beforeCountedSelect();

    // Starts the transaction if it is not active and auto start is on.
    void ensureActive();

    // The parameter block built from params(); raises EIBClientError on an unknown item.
    static QByteArray buildParameterBlock(const QStringList& params);

    TransactionHandle& handle() const;

private:
    friend class DataSet;
    friend class Database;
    friend class Savepoint;
    // Runs a statement without preparing it (savepoint statements).
    void executeImmediate(const QString& sql);
    // The server forgets the savepoints when the transaction's work ends.
    void forgetSavepoints();
    void attachDataSet(DataSet* d);
    void detachDataSet(DataSet* d);
    void closeDataSets();
    void end(TransactionEnd how);
    // The transaction started or ended on the server.
    void boundary();

    Database* database_ = nullptr;
    QStringList params_;
    bool autoStart_ = true;
    TransactionEnd defaultAction_ = TransactionEnd::Commit;
    std::unique_ptr<TransactionHandle> handle_;
    std::vector<DataSet*> dataSets_;
    bool readCommitted_ = false;
    bool pendingWrites_ = false;
    // Database::recordWrites before the first counted select since the last boundary;
    // unknown (nullopt) until then.
    std::optional<std::int64_t> writesAtBoundary_;
    std::uint64_t changeCountAtBoundary_ = 0, boundaryCount_ = 0;
    std::uint64_t serverRollbacksRetaining_ = 0, skippedRollbacksRetaining_ = 0;
    std::vector<Savepoint*> savepoints_;
    int savepointSerial_ = 0;
};

// A point of a transaction that later work can be undone back to, keeping the work done
// before it: a test run or a preview undoes what it did, never the user's pending edits.
// While it is open, the transaction's retaining rollbacks (a script's own, or the one
// that ends every script evaluation) go back to it instead of undoing everything.
// A commit or rollback of the transaction (retaining or not) ends it, as the server
// forgets it then: when it closes, a retaining rollback undoes what came after.
class Savepoint {
public:
    // Starts the transaction if it is not active.
    explicit Savepoint(Transaction& transaction);
    // Undoes what was done since, then releases it; errors are dropped.
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Undoes the work done since it was set; it stays set.
    void rollback();
    // Keeps the work done since; it goes.
    void release();
    // Still known to the server (not ended by a commit or rollback of the transaction).
    bool valid() const { return valid_; }
    const QString& name() const { return name_; }

private:
    friend class Transaction;
    void close(bool undo);

    Transaction& transaction_;
    QString name_;
    bool open_ = true;
    bool valid_ = true;
};

}  // namespace varen::db
