/*
 * Reaches a database through the ODBC driver manager by connection string and runs statements with
 * named parameters. Connection::open builds an environment and a connection handle, owned by
 * Handles. Query gets that connection through handle(), and each open or execSql allocates a fresh
 * statement, binds the current parameter values into buffers owned by Prepared, and runs the
 * rewritten SQL. Query::open copies every row into memory as db::Value before the statement is
 * freed, so first, next and fieldByName make no driver calls. A transaction turns auto-commit off
 * until commitTrans or rollbackTrans; close rolls back one left open.
 */
#include "platform/odbc/connection.h"

#include "platform/regional/date_time.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>

namespace varen::ado {

// wide() reads QString's UTF-16 storage as SQLWCHAR, which holds only when both units are 16 bits.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC manager must use 16-bit wide characters");

namespace {

// The pointer is into s's own storage, so it is valid only while s lives unchanged; execute binds
// text from copies kept in Prepared for that reason.
const SQLWCHAR* wide(const QString& s)
{
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

// Every diagnostic record of a handle, one line each.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    // Records are numbered from 1; the loop ends at the first record that cannot be read, or after
    // 19, and a null handle gives none.
    for (SQLSMALLINT i = 1; handle && i < 20; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // length is the full message length, which can exceed the buffer; capping it at 1023 keeps
        // only the characters actually written before the terminator.
        lines << QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                    std::min<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    return lines.isEmpty() ? QStringLiteral("ODBC error") : lines.join(QLatin1Char('\n'));
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc))
        throw EOleException(diagnostics(type, handle));
}

// ODBC gives the fraction in nanoseconds, so 123456789 becomes 123 ms. A date that does not exist
// raises EConvertError.
double fromTimestamp(const SQL_TIMESTAMP_STRUCT& t)
{
    double d = 0, h = 0;
    if (!platform::tryEncodeDate(t.year, t.month, t.day, d))
        throw EConvertError(QStringLiteral("Invalid date"));
    platform::tryEncodeTime(t.hour, t.minute, t.second, int(t.fraction / 1000000), h);
    return platform::composeDateTime(d, h);
}

// The inverse of fromTimestamp, with the date and the time taken from the same day number; 500 ms
// becomes a fraction of 500000000 ns.
SQL_TIMESTAMP_STRUCT toTimestamp(double v)
{
    int y, m, d, h, n, s, ms;
    platform::decodeDate(v, y, m, d);
    platform::decodeTime(v, h, n, s, ms);
    SQL_TIMESTAMP_STRUCT t{};
    t.year = SQLSMALLINT(y);
    t.month = SQLUSMALLINT(m);
    t.day = SQLUSMALLINT(d);
    t.hour = SQLUSMALLINT(h);
    t.minute = SQLUSMALLINT(n);
    t.second = SQLUSMALLINT(s);
    t.fraction = SQLUINTEGER(ms) * 1000000u;
    return t;
}

// A parameter name starts with a letter or "_", so ":1" stays in the text as it is.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

}  // namespace

// ---------------------------------------------------------------- connection

struct Connection::Handles {
    // Handles are released in reverse order of creation: disconnect, then the connection handle,
    // then the environment. connected is set only after a successful connect, so a failed connect
    // is never disconnected.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // Nobody is left to tell; the driver drops what the connection held.
    }
}

void Connection::open()
{
    // An open connection is closed first, so errors from that close reach the caller before a new
    // connection is attempted.
    if (connected())
        close();
    // The handles stay in a local owner until the connect succeeds: any throw frees them through
    // ~Handles, and h_ stays empty, so connected() stays false.
    auto h = std::make_unique<Handles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env)))
        throw EOleException(QStringLiteral("Cannot allocate an ODBC environment"));
    // ODBC 3 behaviour has to be set on the environment before a connection handle is allocated
    // from it.
    SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc), SQL_HANDLE_ENV, h->env);
    // Drivers that do not know these attributes refuse them; that is not a failure.
    SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(connectionTimeout)), 0);
    SQLSetConnectAttr(h->dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(connectionTimeout)), 0);
    // A library has no window to prompt from: the connection string must be complete.
    const QString text = connectionString;
    // The length is in UTF-16 units. text keeps the wide buffer alive for the duration of the
    // call.
    check(SQLDriverConnectW(h->dbc, nullptr, const_cast<SQLWCHAR*>(wide(text)), SQLSMALLINT(text.size()), nullptr, 0,
                            nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, h->dbc);
    h->connected = true;
    h_ = std::move(h);
    // A new connection starts in auto-commit, so no transaction is open.
    inTransaction_ = false;
}

void Connection::close()
{
    if (!h_)
        return;
    // h_ is emptied first: the connection counts as closed even when the disconnect below fails,
    // and the Handles destructor still frees both handles. The rollback's result is ignored.
    std::unique_ptr<Handles> h = std::move(h_);
    if (inTransaction_) {
        inTransaction_ = false;
        SQLEndTran(SQL_HANDLE_DBC, h->dbc, SQL_ROLLBACK);
    }
    const SQLRETURN rc = SQLDisconnect(h->dbc);
    // Cleared before the check may throw, so ~Handles does not disconnect a second time.
    h->connected = false;
    check(rc, SQL_HANDLE_DBC, h->dbc);
}

bool Connection::connected() const
{
    return h_ && h_->connected;
}

void* Connection::handle() const
{
    return h_ ? h_->dbc : nullptr;
}

// h_ must be non-null; beginTrans checks connected() first, and endTrans reaches this only while
// connected.
void Connection::setAutoCommit(bool on)
{
    check(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0),
          SQL_HANDLE_DBC, h_->dbc);
}

void Connection::beginTrans()
{
    if (!connected())
        throw EOleException(QStringLiteral("Operation is not allowed when the object is closed"));
    setAutoCommit(false);
    // A second beginTrans only sets the flag again; transactions do not nest.
    inTransaction_ = true;
}

void Connection::commitTrans()
{
    endTrans(SQL_COMMIT);
}

void Connection::rollbackTrans()
{
    endTrans(SQL_ROLLBACK);
}

void Connection::endTrans(short how)
{
    if (!connected() || !inTransaction_)
        return;
    // When the commit or rollback fails, the throw leaves inTransaction_ true, so a later
    // rollbackTrans or close can try again.
    check(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, how), SQL_HANDLE_DBC, h_->dbc);
    inTransaction_ = false;
    setAutoCommit(true);
}

// ---------------------------------------------------------------- query

struct Query::Prepared {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // Bound parameter buffers, alive until the statement has run.
    std::vector<QString> texts;
    std::vector<qint64> integers;
    std::vector<double> floats;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<QByteArray> bytes;
    std::vector<SQLLEN> lengths;
    ~Prepared()
    {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
};

// The time-out is copied once; later changes to the connection's commandTimeout do not reach this
// query.
Query::Query(Connection* connection) : connection_(connection)
{
    // A new query takes the connection's time-out as it is now.
    if (connection_)
        commandTimeout = connection_->commandTimeout;
}

Query::~Query() = default;

void Query::setSql(const QString& text)
{
    // Rewrites the SQL for ODBC. For example, "WHERE a = :Id AND b = :id AND c = 'x:y' AND d::int"
    // becomes "WHERE a = ? AND b = ? AND c = 'x:y' AND d:int", with one parameter "Id" and
    // placeholders_ {0, 0}. A doubled quote inside a literal closes and reopens it, which keeps
    // the scan in step.
    close();
    sql_ = text;
    params_.clear();
    placeholders_.clear();
    odbcSql_.clear();
    odbcSql_.reserve(text.size());
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            odbcSql_ += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            odbcSql_ += c;
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && text[i + 1] == QLatin1Char(':')) {
            odbcSql_ += c;  // "::" stands for one colon
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && isNameStart(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            int index = -1;
            // Names match without regard to case, so a repeated name shares one Param and keeps
            // its first spelling.
            for (size_t p = 0; p < params_.size(); ++p)
                if (params_[p].name.compare(name, Qt::CaseInsensitive) == 0)
                    index = int(p);
            if (index < 0) {
                index = int(params_.size());
                params_.push_back({name, {}});
            }
            placeholders_.push_back(index);
            odbcSql_ += QLatin1Char('?');
            // The loop's ++i then lands on the first character after the name.
            i = j - 1;
        } else {
            odbcSql_ += c;
        }
    }
}

// The reference points into params_; setSql clears that vector, so the reference must not be kept
// past the next setSql.
db::Value& Query::paramByName(const QString& name)
{
    for (Param& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::clearParams()
{
    // Names and placeholders stay; only the values return to null.
    for (Param& p : params_)
        p.value = db::Value();
}

std::unique_ptr<Query::Prepared> Query::execute()
{
    if (!connection_ || !connection_->connected())
        throw EOleException(QStringLiteral("Operation is not allowed when the object is closed"));
    auto dbc = static_cast<SQLHDBC>(connection_->handle());
    auto p = std::make_unique<Prepared>();
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &p->stmt), SQL_HANDLE_DBC, dbc);
    // A negative time-out becomes 0, which ODBC reads as no limit.
    SQLSetStmtAttr(p->stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(std::max(commandTimeout, 0))),
                   0);
    // One binding per "?", numbered from 1 in text order; a name used twice is bound twice from
    // the same value.
    const size_t n = placeholders_.size();
    // Reserved up front: the driver keeps pointers into these vectors.
    p->texts.reserve(n);
    p->integers.reserve(n);
    p->floats.reserve(n);
    p->stamps.reserve(n);
    p->bytes.reserve(n);
    p->lengths.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const db::Value& v = params_[size_t(placeholders_[i])].value;
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        SQLLEN* length = &p->lengths[i];
        SQLRETURN rc = SQL_SUCCESS;
        // The kind of the value chooses the ODBC type: integer, then floating, then text, then
        // date-time, then bytes. Anything else is bound as a null wide string with SQL_NULL_DATA.
        if (const auto* x = v.integer()) {
            p->integers.push_back(*x);
            rc = SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &p->integers.back(), 0, length);
        } else if (const auto* f = v.floating()) {
            p->floats.push_back(*f);
            rc = SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p->floats.back(),
                                  0, length);
        } else if (const auto* t = v.text()) {
            // The length is in bytes, two per UTF-16 unit. The declared size is at least 1, so
            // empty text still declares a column size.
            p->texts.push_back(*t);
            const QString& kept = p->texts.back();
            *length = SQLLEN(kept.size() * 2);
            rc = SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  SQLULEN(std::max<qsizetype>(kept.size(), 1)), 0, const_cast<SQLWCHAR*>(wide(kept)),
                                  *length, length);
        } else if (const auto* d = v.dateTime()) {
            // Column size 23 fits "yyyy-mm-dd hh:mm:ss.fff", and 3 digits carry the milliseconds
            // toTimestamp fills.
            p->stamps.push_back(toTimestamp(d->days));
            rc = SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  &p->stamps.back(), 0, length);
        } else if (const auto* b = v.bytes()) {
            p->bytes.push_back(*b);
            *length = SQLLEN(p->bytes.back().size());
            rc = SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                  SQLULEN(std::max<qsizetype>(*length, 1)), 0, p->bytes.back().data(), *length, length);
        } else {
            *length = SQL_NULL_DATA;
            rc =
                SQLBindParameter(p->stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, length);
        }
        check(rc, SQL_HANDLE_STMT, p->stmt);
    }
    // The statement handle is freed when the returned Prepared is destroyed, together with the
    // bound buffers.
    const SQLRETURN rc = SQLExecDirectW(p->stmt, const_cast<SQLWCHAR*>(wide(odbcSql_)), SQLINTEGER(odbcSql_.size()));
    if (rc != SQL_NO_DATA)  // a searched UPDATE or DELETE that matched nothing
        check(rc, SQL_HANDLE_STMT, p->stmt);
    return p;
}

void Query::open()
{
    // An open query is not run again: to see new parameter values, call close first.
    if (active_)
        return;
    std::unique_ptr<Prepared> p = execute();
    SQLHSTMT stmt = p->stmt;
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt);
    // The statement has already run by now, so whatever it changed stays changed.
    if (columns <= 0)
        throw EOleException(QStringLiteral("The statement returned no result set"));
    QStringList names;
    std::vector<SQLSMALLINT> types;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, SQLUSMALLINT(c), name, SQLSMALLINT(std::size(name)), &nameLength, &type, &size,
                              &digits, &nullable),
              SQL_HANDLE_STMT, stmt);
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                    std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        types.push_back(type);
    }
    std::vector<std::vector<db::Value>> rows;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt);
        std::vector<db::Value> row;
        row.reserve(size_t(columns));
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            const SQLUSMALLINT col = SQLUSMALLINT(c);
            SQLLEN ind = 0;
            // Integer types, BIT included, are read as 64-bit integers; REAL through NUMERIC as
            // double; date and time types as a timestamp; every other type as text.
            switch (types[size_t(c - 1)]) {
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                case SQL_BIGINT:
                case SQL_BIT: {
                    SQLBIGINT v = 0;
                    check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
                    row.push_back(ind == SQL_NULL_DATA ? db::Value() : db::Value(std::int64_t(v)));
                    break;
                }
                case SQL_REAL:
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_DECIMAL:
                case SQL_NUMERIC: {
                    double v = 0;
                    check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
                    row.push_back(ind == SQL_NULL_DATA ? db::Value() : db::Value(v));
                    break;
                }
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TYPE_TIMESTAMP:
                case SQL_DATE:
                case SQL_TIMESTAMP: {
                    SQL_TIMESTAMP_STRUCT v{};
                    check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind), SQL_HANDLE_STMT, stmt);
                    row.push_back(ind == SQL_NULL_DATA ? db::Value() : db::Value(db::DateTime{fromTimestamp(v)}));
                    break;
                }
                default: {
                    QString text;
                    bool isNull = false;
                    // Text arrives in pieces of at most 511 characters plus a terminator. ind
                    // holds the bytes still remaining, or SQL_NO_TOTAL. For a 1200-character
                    // value, ind is 2400, then 1378, then 356, giving 511 + 511 + 178 characters.
                    SQLWCHAR buffer[512];
                    for (;;) {
                        const SQLRETURN r = SQLGetData(stmt, col, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                        if (r == SQL_NO_DATA)
                            break;
                        check(r, SQL_HANDLE_STMT, stmt);
                        if (ind == SQL_NULL_DATA) {
                            isNull = true;
                            break;
                        }
                        const qsizetype room = qsizetype(std::size(buffer)) - 1;
                        const qsizetype got = (ind == SQL_NO_TOTAL || ind / 2 > room) ? room : qsizetype(ind / 2);
                        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), got);
                        // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means more
                        // remains.
                        if (r == SQL_SUCCESS)
                            break;
                    }
                    row.push_back(isNull ? db::Value() : db::Value(text));
                    break;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    // State changes only after every row has been read, so a failure part way leaves the query
    // closed and empty.
    fieldNames_ = names;
    rows_ = std::move(rows);
    current_ = 0;
    active_ = true;
}

// The SQL and the parameter values are kept, so open can run the same statement again.
void Query::close()
{
    active_ = false;
    rows_.clear();
    fieldNames_.clear();
    current_ = 0;
}

void Query::first()
{
    if (!active_)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    current_ = 0;
}

void Query::next()
{
    if (!active_)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Stops at rows_.size(), where eof() is true and fieldByName raises.
    if (current_ < rows_.size())
        ++current_;
}

const db::Value& Query::fieldByName(const QString& name) const
{
    qsizetype index = -1;
    // The first column with a matching name wins, compared without regard to case.
    for (qsizetype i = 0; i < fieldNames_.size() && index < 0; ++i)
        if (fieldNames_[i].compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    if (current_ >= rows_.size())
        throw EDatabaseError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted"));
    return rows_[current_][size_t(index)];
}

// Leaves the open state and any rows already read untouched. A negative count (unknown to the
// driver) or a failed SQLRowCount gives 0.
int Query::execSql()
{
    std::unique_ptr<Prepared> p = execute();
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(p->stmt, &count)) || count < 0)
        count = 0;
    return int(count);
}

}  // namespace varen::ado
