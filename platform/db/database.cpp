/*
 * Database wraps one Firebird client connection. connect turns the "NAME=VALUE" parameter lines
 * into a parameter block, attaches, and keeps an atomic copy of the handle for cancelOperation.
 * disconnect and dropDatabase first close every registered data set and end every active
 * transaction. Transactions and data sets register through the attach/detach methods, and the
 * destructor clears their back pointers.
 */
#include "platform/db/database.h"
#include "platform/signal_dispositions.h"

#include "platform/db/dataset.h"
#include "platform/db/embedded_config.h"
#include "platform/db/handles.h"
#include "platform/db/status.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace varen::db {
namespace {

// Each item is a tag byte, one length byte, then the value; a value over 255 bytes cannot be given
// in a single length byte.
void addItem(QByteArray& dpb, char item, const QByteArray& value)
{
    if (value.size() > 255)
        throw EIBClientError(QStringLiteral("Connection parameter too long"));
    dpb.append(item);
    dpb.append(char(value.size()));
    dpb.append(value);
}

// "NAME=VALUE" lines, names as the platform writes them, with or without "isc_dpb_".
QByteArray buildConnectionBlock(const QStringList& params)
{
    QByteArray dpb;
    // Names are trimmed, lowercased and stripped of the prefix, so "ISC_DPB_USER_NAME=x" and
    // "user=x" give the same item; values are not trimmed.
    dpb.append(char(isc_dpb_version1));
    bool charsetGiven = false;
    for (const QString& line : params) {
        if (line.trimmed().isEmpty())
            continue;
        const int eq = line.indexOf('=');
        QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1).toUtf8();
        if (name.startsWith(QLatin1String("isc_dpb_")))
            name = name.mid(8);
        if (name == QLatin1String("user_name") || name == QLatin1String("user"))
            addItem(dpb, isc_dpb_user_name, value);
        else if (name == QLatin1String("password"))
            addItem(dpb, isc_dpb_password, value);
        else if (name == QLatin1String("sql_role_name") || name == QLatin1String("role"))
            addItem(dpb, isc_dpb_sql_role_name, value);
        else if (name == QLatin1String("lc_ctype")) {
            // Everything inside the program is Unicode: the client character set stays UTF8.
            charsetGiven = true;
            // Whatever character set the line names, UTF8 is sent.
            addItem(dpb, isc_dpb_lc_ctype, "UTF8");
        } else
            // The name only: a misspelt password line must not show the password.
            throw EIBClientError(
                QStringLiteral("Unknown connection parameter: %1").arg((eq < 0 ? line : line.left(eq)).trimmed()));
    }
    // Without an lc_ctype line UTF8 is still added, so every connection uses it.
    if (!charsetGiven)
        addItem(dpb, isc_dpb_lc_ctype, "UTF8");
    // Dialect item: tag, length 1, value 1.
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(1));
    return dpb;
}

// The first line with a matching name wins. Its value is returned untrimmed, and an empty string
// comes back when the name is absent, which leaves the USER or PASSWORD clause out of CREATE
// DATABASE.
QString paramValue(const QStringList& params, const QString& wanted)
{
    for (const QString& line : params) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        QString name = line.left(eq).trimmed().toLower();
        if (name.startsWith(QLatin1String("isc_dpb_")))
            name = name.mid(8);
        if (name == wanted)
            return line.mid(eq + 1);
    }
    return {};
}

// Doubles each single quote inside a SQL literal: it's becomes 'it''s'.
QString quoted(const QString& text)
{
    QString copy = text;
    return '\'' + copy.replace('\'', QLatin1String("''")) + '\'';
}

}  // namespace

Database::Database(QString databaseName) : name_(std::move(databaseName)), handle_(std::make_unique<DatabaseHandle>())
{
}

Database::~Database()
{
    try {
        // disconnect can raise from the detach call.
        disconnect();
    } catch (...) {
        // A failing detach at teardown has nobody left to tell.
    }
    // Transactions and data sets that outlive this object are left with a null database instead of
    // a pointer to a destroyed one.
    for (Transaction* t : transactions_)
        t->database_ = nullptr;
    for (DataSet* d : dataSets_)
        d->database_ = nullptr;
}

void Database::setDatabaseName(const QString& name)
{
    if (connected())
        throw EIBClientError(QStringLiteral("Cannot change the database name while connected"));
    noteBoundary();
    name_ = name;
}

bool Database::connected() const
{
    return handle_->db != 0;
}

DatabaseHandle& Database::handle() const
{
    return *handle_;
}

void Database::connect()
{
    if (connected())
        return;
    if (name_.trimmed().isEmpty())
        throw EIBClientError(QStringLiteral("Database name is missing"));
    ensureEmbeddedConfiguration();
    const QByteArray dpb = buildConnectionBlock(params_);
    const QByteArray path = name_.toUtf8();
    noteBoundary();
    ISC_STATUS_ARRAY status;
    {
        const platform::KeepSignalDispositions host;
        isc_attach_database(status, short(path.size()), path.constData(), &handle_->db, short(dpb.size()),
                            dpb.constData());
    }
    // On failure the handle is set back to 0 so connected() stays false before the status is
    // checked.
    if (failed(status)) {
        handle_->db = 0;
        checkStatus(status);
    }
    // cancelOperation reads this copy, not handle_; disconnect and dropDatabase clear it before
    // detaching, so a late cancel finds 0.
    cancelTarget_ = std::uint64_t(handle_->db);
    static std::atomic<std::uint64_t> connexions{0};
    // A process-wide counter gives each successful connection a distinct serial number, the first
    // being 1.
    serial_ = ++connexions;
}

void Database::releaseEverything()
{
    // A copy is walked because a data set ending its use of the connection may detach itself and
    // change dataSets_.
    const std::vector<DataSet*> users = dataSets_;
    for (DataSet* d : users)
        d->connectionEnding();
    for (Transaction* t : transactions_) {
        // Each active transaction ends with its own default action, and is rolled back if that
        // fails.
        if (t->active()) {
            try {
                t->end(t->defaultAction());
            } catch (...) {
                t->end(TransactionEnd::Rollback);
            }
        }
    }
}

void Database::disconnect()
{
    if (!connected())
        return;
    releaseEverything();
    noteBoundary();
    cancelTarget_ = 0;
    ISC_STATUS_ARRAY status;
    // The handle is zeroed even when the detach fails, so the object counts as disconnected before
    // the status is checked.
    isc_detach_database(status, &handle_->db);
    handle_->db = 0;
    checkStatus(status);
}

void Database::createDatabase(const QString& name, const QStringList& params, const QString& defaultCharacterSet)
{
    if (name.trimmed().isEmpty())
        throw EIBClientError(QStringLiteral("Database name is missing"));
    ensureEmbeddedConfiguration();
    // For example: CREATE DATABASE 'f.fdb' USER 'u' PASSWORD 'p' PAGE_SIZE 8192 DEFAULT CHARACTER
    // SET UTF8.
    QString sql = QStringLiteral("CREATE DATABASE ") + quoted(name);
    const QString user = paramValue(params, QStringLiteral("user_name"));
    const QString password = paramValue(params, QStringLiteral("password"));
    if (!user.isEmpty())
        sql += QStringLiteral(" USER ") + quoted(user);
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + quoted(password);
    sql += QStringLiteral(" PAGE_SIZE 8192");
    if (!defaultCharacterSet.isEmpty())
        sql += QStringLiteral(" DEFAULT CHARACTER SET ") + defaultCharacterSet;
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    {
        const platform::KeepSignalDispositions host;
        // With null handles, the statement creates the database and attaches it into db, which is
        // then detached.
        isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 1, nullptr);
    }
    checkStatus(status);
    isc_detach_database(status, &db);
    checkStatus(status);
}

void Database::dropDatabase()
{
    if (!connected())
        throw EIBClientError(QStringLiteral("Database not connected"));
    releaseEverything();
    cancelTarget_ = 0;
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, &handle_->db);
    checkStatus(status);
    handle_->db = 0;
}

void Database::cancelOperation()
{
    // Uses only the atomic copy, so it does not touch handle_; a 0 copy means there is nothing to
    // cancel.
    isc_db_handle h = static_cast<isc_db_handle>(cancelTarget_.load());
    if (h == 0)
        return;
    // The answer says little (the operation may end on its own first): nothing to report.
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &h, fb_cancel_raise);
}

void Database::withdrawCancel()
{
    if (!connected())
        return;
    // Turning delivery off drops a request not yet delivered; it is then turned on again.
    ISC_STATUS_ARRAY status;
    // Disabling then enabling drops a pending cancel request so it cannot hit the next operation.
    fb_cancel_operation(status, &handle_->db, fb_cancel_disable);
    fb_cancel_operation(status, &handle_->db, fb_cancel_enable);
}

int Database::databaseDialect() const
{
    if (!connected())
        throw EIBClientError(QStringLiteral("Database not connected"));
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char buffer[64] = {};
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &handle_->db, sizeof items, items, sizeof buffer, buffer);
    checkStatus(status);
    // The answer starts with the item byte; a different first byte means the dialect item was not
    // answered.
    if (buffer[0] != isc_info_db_sql_dialect)
        return 1;  // servers too old to say are dialect 1
    // A 2-byte little-endian length, then the value in that many bytes.
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return int(isc_vax_integer(buffer + 3, length));
}

std::int64_t Database::recordWrites() const
{
    if (!connected())
        return -1;
    // Asked after most evaluations: a small buffer on the stack first, the large one only
    // when the answer did not fit (or was not understood).
    char petit[2048];
    const std::int64_t total = recordWrites(petit, sizeof petit);
    if (total >= 0)
        return total;
    // One (relation, count) pair of 6 bytes per table written to: room for thousands.
    std::vector<char> grand(32 * 1024);  // the length is passed as a short
    // 32 × 1024 less the one byte held back is 32767, the largest length a short holds.
    return recordWrites(grand.data(), grand.size());
}

std::int64_t Database::recordWrites(char* buffer, std::size_t size) const
{
    const char items[] = {isc_info_insert_count, isc_info_update_count, isc_info_delete_count, isc_info_end};
    ISC_STATUS_ARRAY status;
    // One byte less than the buffer is offered to the server, and parsing stops at the same bound.
    isc_database_info(status, &handle_->db, sizeof items, items, short(size - 1), buffer);
    if (failed(status))
        return -1;
    std::int64_t total = 0;
    int seen = 0;
    const char* p = buffer;
    const char* const end = p + size - 1;
    // Each clause is an item byte, a 2-byte length, then 6-byte pairs of a 2-byte table id and a
    // 4-byte count; an insert clause for two tables has length 12 and adds both counts.
    while (p + 3 <= end && *p != isc_info_end) {
        const char item = *p;
        if (item != isc_info_insert_count && item != isc_info_update_count && item != isc_info_delete_count)
            return -1;  // truncated or not understood: the caller must assume a write
        const int length = int(isc_vax_integer(p + 1, 2));
        p += 3;
        if (length < 0 || p + length > end || length % 6 != 0)
            return -1;
        for (int i = 0; i < length; i += 6)
            total += isc_vax_integer(p + i + 2, 4) & 0xffffffffLL;
        p += length;
        ++seen;
    }
    // All three counters must be present, otherwise -1 tells the caller to assume a write.
    return seen == 3 ? total : -1;
}

void Database::attachTransaction(Transaction* t)
{
    transactions_.push_back(t);
}
void Database::detachTransaction(Transaction* t)
{
    // Every occurrence is removed, and the default transaction is cleared if it was this one.
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
    if (defaultTransaction_ == t)
        defaultTransaction_ = nullptr;
}
void Database::attachDataSet(DataSet* d)
{
    dataSets_.push_back(d);
}
void Database::detachDataSet(DataSet* d)
{
    // Removes every occurrence; the data sets have no default to clear.
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), d), dataSets_.end());
}

}  // namespace varen::db
