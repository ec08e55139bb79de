/*
 * Drives a server transaction from text parameter lines: start builds the parameter block from
 * params_, and end and the retaining calls commit or roll back on the server, with starts and ends
 * counted for both the database and the transaction. Attached datasets are told before the
 * transaction ends and when it is destroyed. Savepoints are listed innermost last; ending the
 * transaction's work marks them invalid, and a retaining rollback while the innermost is valid
 * goes back to it instead. rollbackRetaining skips the server when the database's change or
 * written-row counts show nothing happened since the last boundary.
 */
#include "platform/db/transaction.h"

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/handles.h"
#include "platform/db/status.h"
#include "platform/errors.h"

#include <algorithm>
#include <map>

namespace varen::db {
namespace {

// Items that take no value: each name maps to the single byte it adds to the block, and
// buildParameterBlock refuses any of them written with '='.
const std::map<QString, char>& simpleItems()
{
    static const std::map<QString, char> items = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"verb_time", isc_tpb_verb_time},
        {"commit_time", isc_tpb_commit_time},
        {"ignore_limbo", isc_tpb_ignore_limbo},
        {"read_committed", isc_tpb_read_committed},
        {"autocommit", isc_tpb_autocommit},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"restart_requests", isc_tpb_restart_requests},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    return items;
}

}  // namespace

Transaction::Transaction(Database* database) : handle_(std::make_unique<TransactionHandle>())
{
    setDatabase(database);
}

Transaction::~Transaction()
{
    // An active transaction being destroyed is rolled back whatever defaultAction says, and errors
    // are swallowed because a destructor must not throw.
    try {
        if (active())
            end(TransactionEnd::Rollback);
    } catch (...) {
        // The connection may already be gone; the server rolls back what is left.
    }
    // A copy is walked so that a dataset leaving dataSets_ during the call cannot disturb the
    // loop.
    const std::vector<DataSet*> users = dataSets_;
    for (DataSet* d : users)
        d->transactionGone(this);
    if (database_)
        database_->detachTransaction(this);
}

void Transaction::setOptions(const TransactionOptions& o)
{
    using I = TransactionOptions::Isolation;
    params_.clear();
    // For example, ReadCommitted with recordVersion, wait and a 5 second timeout gives
    // read_committed, rec_version, wait, lock_timeout=5; Concurrency without wait gives
    // concurrency, nowait.
    params_ << (o.isolation == I::ReadCommitted ? QStringLiteral("read_committed")
                : o.isolation == I::Concurrency ? QStringLiteral("concurrency")
                                                : QStringLiteral("consistency"));
    if (o.isolation == I::ReadCommitted)
        params_ << (o.recordVersion ? QStringLiteral("rec_version") : QStringLiteral("no_rec_version"));
    params_ << (o.wait ? QStringLiteral("wait") : QStringLiteral("nowait"));
    // The timeout is written only with wait and a positive value; 0 leaves the wait unbounded.
    if (o.wait && o.lockTimeoutSeconds > 0)
        params_ << QStringLiteral("lock_timeout=%1").arg(o.lockTimeoutSeconds);
    // The reservation line comes before protected, which buildParameterBlock emits as its own byte
    // after the table's.
    if (!o.protectedWrite.isEmpty())
        params_ << QStringLiteral("lock_write=") + o.protectedWrite << QStringLiteral("protected");
}

void Transaction::setDatabase(Database* database)
{
    // Setting the same database again does nothing, even on an active transaction.
    if (database == database_)
        return;
    if (active())
        throw EIBClientError(QStringLiteral("Cannot change the database of an active transaction"));
    if (database_)
        database_->detachTransaction(this);
    database_ = database;
    if (database_)
        database_->attachTransaction(this);
}

TransactionHandle& Transaction::handle() const
{
    return *handle_;
}

bool Transaction::active() const
{
    return handle_->tr != 0;
}

// The block starts with the version byte, then holds one item per non-empty line. Names are
// lower-cased and lose an isc_tpb_ prefix, so ISC_TPB_NOWAIT and nowait give the same byte.
QByteArray Transaction::buildParameterBlock(const QStringList& params)
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    for (const QString& raw : params) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int eq = line.indexOf('=');
        QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (name.startsWith(QLatin1String("isc_tpb_")))
            name = name.mid(8);
        if (name == QLatin1String("lock_read") || name == QLatin1String("lock_write")) {
            // The table name goes as written: the server matches it case-sensitively.
            const QByteArray table = value.toUtf8();
            // The name's length is sent in one byte, hence the limit of 1 to 255 bytes of UTF-8.
            if (table.isEmpty() || table.size() > 255)
                throw EIBClientError(QStringLiteral("Invalid transaction parameter: %1").arg(raw));
            tpb.append(char(name == QLatin1String("lock_read") ? isc_tpb_lock_read : isc_tpb_lock_write));
            tpb.append(char(table.size()));
            tpb.append(table);
        } else if (name == QLatin1String("lock_timeout")) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok)
                throw EIBClientError(QStringLiteral("Invalid transaction parameter: %1").arg(raw));
            // The item byte, then a length of 4, then the seconds least significant byte first:
            // 300 (0x12C) gives 2C 01 00 00.
            tpb.append(char(isc_tpb_lock_timeout));
            tpb.append(char(4));
            for (int i = 0; i < 4; ++i)
                tpb.append(char((seconds >> (8 * i)) & 0xff));
        } else {
            const auto found = simpleItems().find(name);
            // A simple item written with '=', such as nowait=1, is refused like an unknown name.
            if (found == simpleItems().end() || eq >= 0)
                throw EIBClientError(QStringLiteral("Invalid transaction parameter: %1").arg(raw));
            tpb.append(found->second);
        }
    }
    return tpb;
}

void Transaction::start()
{
    if (!database_)
        throw EIBClientError(QStringLiteral("Transaction has no database"));
    if (active())
        throw EIBClientError(QStringLiteral("Transaction is active"));
    if (!database_->connected())
        throw EIBClientError(QStringLiteral("Database not connected"));
    const QByteArray tpb = buildParameterBlock(params_);
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &handle_->tr, 1, &database_->handle().db, static_cast<unsigned short>(tpb.size()),
                          tpb.constData());
    // On failure the handle is cleared so that active() stays false, then checkStatus raises.
    if (failed(status))
        handle_->tr = 0;
    checkStatus(status);
    // Recomputed from the lines as sent, with the prefix stripped; a line carrying '=' never
    // matches.
    readCommitted_ = false;
    for (const QString& raw : params_) {
        QString name = raw.trimmed().toLower();
        if (name.startsWith(QLatin1String("isc_tpb_")))
            name = name.mid(8);
        readCommitted_ = readCommitted_ || name == QLatin1String("read_committed");
    }
    boundary();
}

void Transaction::boundary()
{
    // Resets the state of each span: no write pending, the written-row snapshot unknown until the
    // next counted select, and the change count that rollbackRetaining compares against.
    ++boundaryCount_;
    pendingWrites_ = false;
    writesAtBoundary_.reset();
    if (database_) {
        database_->noteBoundary();
        changeCountAtBoundary_ = database_->changeCount();
    }
}

void Transaction::beforeCountedSelect()
{
    // Only the first counted select after a boundary takes the snapshot, and only in read
    // committed with no write pending, since rollbackRetaining's second shortcut needs all three.
    if (!writesAtBoundary_ && readCommitted_ && !pendingWrites_)
        writesAtBoundary_ = database_->recordWrites();
}

void Transaction::ensureActive()
{
    if (active())
        return;
    if (!autoStart_)
        throw EIBClientError(QStringLiteral("Transaction is not active"));
    start();
}

void Transaction::closeDataSets()
{
    const std::vector<DataSet*> copy = dataSets_;
    for (DataSet* d : copy)
        d->transactionEnding(this);
}

void Transaction::end(TransactionEnd how)
{
    if (!active())
        throw EIBClientError(QStringLiteral("Transaction is not active"));
    // Savepoints go invalid and the attached datasets are told before the server is asked, so that
    // nothing runs on a handle about to end.
    forgetSavepoints();
    closeDataSets();
    ISC_STATUS_ARRAY status;
    if (how == TransactionEnd::Commit)
        isc_commit_transaction(status, &handle_->tr);
    else
        isc_rollback_transaction(status, &handle_->tr);
    if (database_)
        database_->noteBoundary();
    // Unlike boundary(), the snapshot and change count are left alone here; the next start resets
    // them.
    ++boundaryCount_;
    checkStatus(status);
    pendingWrites_ = false;
    handle_->tr = 0;
}

void Transaction::commit()
{
    end(TransactionEnd::Commit);
}
void Transaction::rollback()
{
    end(TransactionEnd::Rollback);
}

void Transaction::commitRetaining()
{
    if (!active())
        throw EIBClientError(QStringLiteral("Transaction is not active"));
    // Savepoints end with the committed work; the handle and datasets stay, and boundary() opens a
    // new span for rollbackRetaining's checks.
    forgetSavepoints();
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, &handle_->tr);
    database_->noteBoundary();
    checkStatus(status);
    boundary();
}

void Transaction::rollbackRetaining()
{
    if (!active())
        throw EIBClientError(QStringLiteral("Transaction is not active"));
    // The savepoints all go at once when the transaction's work ends: the innermost
    // is valid when any is.
    if (!savepoints_.empty() && savepoints_.back()->valid_) {
        savepoints_.back()->rollback();
        return;
    }
    // First shortcut: only read-only selects ran on the connection since the boundary. For
    // example, a change count of 42 at the boundary and still 42 now means there is nothing to
    // undo.
    if (readCommitted_ && database_->changeCount() == changeCountAtBoundary_) {
        ++skippedRollbacksRetaining_;
        return;
    }
    // Only selects ran: the server's count of written rows says whether they wrote.
    if (readCommitted_ && !pendingWrites_ && writesAtBoundary_ && *writesAtBoundary_ >= 0
        && database_->recordWrites() == *writesAtBoundary_) {
        // For example, a snapshot of 1000 written rows and still 1000 now means the selects and
        // their procedures wrote nothing; a negative snapshot never allows the skip.
        ++skippedRollbacksRetaining_;
        // Moved up to now, so that the first shortcut can apply on the next call if only read-only
        // selects follow.
        changeCountAtBoundary_ = database_->changeCount();
        return;
    }
    ISC_STATUS_ARRAY status;
    // The server undoes the work only here, and the savepoints are forgotten with it.
    isc_rollback_retaining(status, &handle_->tr);
    ++serverRollbacksRetaining_;
    forgetSavepoints();
    database_->noteBoundary();
    checkStatus(status);
    boundary();
}

void Transaction::attachDataSet(DataSet* d)
{
    // Attaching the same dataset twice keeps a single entry.
    if (std::find(dataSets_.begin(), dataSets_.end(), d) == dataSets_.end())
        dataSets_.push_back(d);
}
void Transaction::detachDataSet(DataSet* d)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), d), dataSets_.end());
}

void Transaction::executeImmediate(const QString& sql)
{
    ensureActive();
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    // A length of 0 has the library read the text up to its terminating null, which QByteArray
    // provides.
    isc_dsql_execute_immediate(status, &database_->handle().db, &handle_->tr, 0, text.constData(), 1, nullptr);
    // Undoing work is a change of what this connection reads.
    database_->noteStatement();
    checkStatus(status);
}

void Transaction::forgetSavepoints()
{
    // The savepoints are marked invalid, not closed: they stay listed until closed, and closing
    // one then does a retaining rollback instead of ROLLBACK TO.
    for (Savepoint* s : savepoints_)
        s->valid_ = false;
}

// --- savepoints ------------------------------------------------------------------

Savepoint::Savepoint(Transaction& transaction) : transaction_(transaction)
{
    // The serial is per transaction, so nested savepoints never share a name. executeImmediate
    // starts the transaction, or raises when auto start is off.
    name_ = QStringLiteral("VAREN_SP_%1").arg(++transaction_.savepointSerial_);
    transaction_.executeImmediate(QStringLiteral("SAVEPOINT ") + name_);
    // Listed only after the server accepted the statement, so a failed SAVEPOINT leaves no entry.
    transaction_.savepoints_.push_back(this);
}

Savepoint::~Savepoint()
{
    try {
        // Passing true means a savepoint that is never released undoes its work when destroyed.
        close(true);
    } catch (...) {
        // The connection may be gone; the transaction's own end undoes the rest.
    }
}

void Savepoint::rollback()
{
    if (!open_)
        throw EIBClientError(QStringLiteral("Savepoint is released"));
    if (valid_)
        transaction_.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    else if (transaction_.active())
        transaction_.rollbackRetaining();  // what was done since the commit that ended it
}

void Savepoint::release()
{
    close(false);
}

void Savepoint::close(bool undo)
{
    if (!open_)
        return;
    open_ = false;
    auto& open = transaction_.savepoints_;
    // Inner savepoints go with this one, as the server releases them.
    const auto self = std::find(open.begin(), open.end(), this);
    // For example, with A, B and C open, closing B marks B and C closed and erases both, leaving
    // A.
    for (auto it = self; it != open.end(); ++it)
        (*it)->open_ = false;
    open.erase(self, open.end());
    // A savepoint of a transaction that has ended only leaves the list.
    if (!transaction_.active())
        return;
    // When valid, it undoes if asked and then releases on the server. When invalid, there is
    // nothing to release, and undoing falls back to a retaining rollback.
    if (valid_) {
        if (undo)
            transaction_.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
        transaction_.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + name_);
    } else if (undo) {
        transaction_.rollbackRetaining();
    }
}

}  // namespace varen::db
