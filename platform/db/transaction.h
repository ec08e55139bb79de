#pragma once
// A transaction with a parameter list written as the platform writes it: "read_committed",
// "rec_version", "nowait", "wait", "write", "concurrency", ..., with or without the
// "isc_tpb_" prefix, and reservations such as "isc_tpb_lock_write=INI_CONFIG_LOCK"
// followed by "isc_tpb_protected".
#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

namespace varen::db {

class Database;
class DataSet;
struct TransactionHandle;

enum class TransactionEnd { Commit, Rollback };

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

    // When off, a dataset that needs this transaction while it is not active fails
    // instead of starting it.
    bool autoStart() const { return autoStart_; }
    void setAutoStart(bool on) { autoStart_ = on; }
    // What ends a transaction still active when its database disconnects.
    TransactionEnd defaultAction() const { return defaultAction_; }
    void setDefaultAction(TransactionEnd a) { defaultAction_ = a; }

    void start();
    void commit();            // closes the datasets that use it
    void commitRetaining();   // keeps the transaction and the open datasets
    void rollback();
    void rollbackRetaining();
    bool active() const;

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

    Database* database_ = nullptr;
    QStringList params_;
    bool autoStart_ = true;
    TransactionEnd defaultAction_ = TransactionEnd::Commit;
    std::unique_ptr<TransactionHandle> handle_;
    std::vector<DataSet*> dataSets_;
};

}  // namespace varen::db
