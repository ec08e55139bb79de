#pragma once
// A transaction with a parameter list written as the platform writes it: "read_committed",
// "rec_version", "nowait", "wait", "write", "concurrency", ..., with or without the
// "isc_tpb_" prefix, and reservations such as "isc_tpb_lock_write=INI_CONFIG_LOCK"
// followed by "isc_tpb_protected".
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varen::db {

class Database;
class DataSet;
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
    void rollbackRetaining();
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
};

}  // namespace varen::db
