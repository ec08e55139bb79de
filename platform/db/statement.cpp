/*
 * Wraps one prepared DSQL statement of the client library. The constructor prepares the text
 * produced by parseParameters, reads the statement type and sets up the output and input
 * descriptors, with each column and parameter pointing into a buffer this object owns. execute()
 * binds every marker from Params by its upper-case name, runs the statement and opens a cursor
 * when it returns rows; fetch() then decodes one row per call into Values until the cursor ends.
 * Dates travel as the server's day counts and 1/10000-second counts, converted to and from days
 * since 30/12/1899 plus a fraction of a day. plan() and rowsAffected() ask the prepared handle for
 * information items.
 */
#include "platform/db/statement.h"

#include "platform/db/database.h"
#include "platform/db/handles.h"
#include "platform/db/param.h"
#include "platform/db/status.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace varen::db {
namespace {

// Passed to every prepare, describe, execute and fetch call so that they all agree.
constexpr int kDialect = 1;
constexpr int kDaysFrom1858To1899 = 15018;  // 17/11/1858 (the server's day 0) to 30/12/1899
// 24 × 3600 × 10000 = 864000000.
constexpr double kTimeUnitsPerDay = 864000000.0;  // the server counts 1/10000 s

// Returns a zeroed descriptor with room for count variables (at least one); callers release it
// with std::free, matching calloc. The server fills sqld when it describes the statement.
XSQLDA* allocateDescriptor(int count)
{
    const int n = count < 1 ? 1 : count;
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// The most bytes one character takes in a character set id, used to turn a byte length into a
// width in characters; unlisted sets count as one byte.
int bytesPerCharacter(int charset)
{
    switch (charset) {
        case 3:
            return 3;  // UNICODE_FSS
        case 4:
            return 4;  // UTF8
        case 5:
        case 6:
        case 8:
        case 44:
        case 56:
        case 57:
        case 67:
        case 68:
            return 2;  // far-east sets
        default:
            return 1;
    }
}

// Names arrive in fixed buffers with a length; the padding is trimmed.
QString nameOf(const char* text, short length)
{
    return QString::fromUtf8(text, length).trimmed();
}

// Splits days since 30/12/1899 into the server's date and time of day, taking the fraction as
// unsigned: 1.5 gives date 15019 and time 432000000 (noon), and -1.25 gives date 15017 and time
// 216000000.
void toTimestamp(double dateTime, ISC_TIMESTAMP& ts)
{
    double days = std::trunc(dateTime);
    double fraction = std::fabs(dateTime - days);
    long long units = std::llround(fraction * kTimeUnitsPerDay);
    // A fraction that rounds up to a whole day, such as 0.9999999999, becomes time 0 of the next
    // day (the previous one for negative values), so the time stays below one day.
    if (units >= static_cast<long long>(kTimeUnitsPerDay)) {
        units = 0;
        days += dateTime < 0 ? -1 : 1;
    }
    ts.timestamp_date = ISC_DATE(days + kDaysFrom1858To1899);
    ts.timestamp_time = ISC_TIME(units);
}

// Inverse of toTimestamp: before 30/12/1899 the time is subtracted, so date 15017 with 216000000
// gives -1.25 again.
double fromDateAndTime(ISC_DATE date, ISC_TIME time)
{
    const double days = double(date) - kDaysFrom1858To1899;
    const double fraction = double(time) / kTimeUnitsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

// Flattens whitespace and keeps at most 200 characters for error messages.
QString statementForMessage(const QString& sql)
{
    return sql.simplified().left(200);
}

}  // namespace

// Prepares with a 20-slot output descriptor, which describeOutput enlarges when there are more
// columns; the transaction is activated first because the prepare needs it.
Statement::Statement(Database& database, Transaction& transaction, const QString& sql)
    : database_(database), sql_(sql), parsed_(parseParameters(sql))
{
    // The client library reads the text up to its first null byte: the rest of the statement
    // (a condition, a filter) would be dropped without a word.
    if (parsed_.text.contains(QChar(0)))
        throw EIBClientError(QStringLiteral("SQL statement contains a null character"));
    if (!database.connected())
        throw EIBClientError(QStringLiteral("Database not connected"));
    transaction.ensureActive();
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &database.handle().db, &handle_);
    checkStatus(status);
    out_ = allocateDescriptor(20);
    const QByteArray text = parsed_.text.toUtf8();
    isc_dsql_prepare(status, &transaction.handle().tr, &handle_, 0, text.constData(), kDialect, out_);
    // The message and codes are taken before the handle is dropped, and the drop writes into a
    // separate status array so it cannot replace them.
    if (failed(status)) {
        const QString message = statusMessage(status);
        const int sqlCode = int(isc_sqlcode(status));
        const long code = long(status[1]);
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &handle_, DSQL_drop);
        handle_ = 0;
        std::free(out_);
        out_ = nullptr;
        throw EIBInterBaseError(message, sqlCode, code);
    }

    // A statement the server prepared but this layer refuses (parameter markers it does not
    // know, such as a "?" in a host's filter) is dropped with its descriptors: the destructor
    // does not run for an object whose constructor throws.
    try {
        const char typeItem[] = {isc_info_sql_stmt_type};
        char info[16] = {};
        isc_dsql_sql_info(status, &handle_, sizeof typeItem, typeItem, sizeof info, info);
        checkStatus(status);
        // The reply is the item tag, a two-byte little-endian length and the value; if the tag
        // differs, statementType_ keeps its initial value.
        if (info[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(info + 1, 2));
            statementType_ = int(isc_vax_integer(info + 3, len));
        }
        describeOutput();
        describeInput();
    } catch (...) {
        release();
        throw;
    }
    // Only selects and procedure calls that have output columns produce rows; a procedure call
    // hands its single row over through execute2 rather than a cursor.
    returnsRows_ = (statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd
                    || statementType_ == isc_info_sql_stmt_exec_procedure)
                   && out_->sqld > 0;
}

Statement::~Statement()
{
    release();
}

// Each resource is reset after it is freed, so a second call frees nothing again.
void Statement::release() noexcept
{
    if (handle_) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
        handle_ = 0;
    }
    std::free(in_);
    in_ = nullptr;
    std::free(out_);
    out_ = nullptr;
}

void Statement::describeOutput()
{
    ISC_STATUS_ARRAY status;
    // The prepare already described into out_; the descriptor is reallocated and described again
    // only when the server reported more columns than it has slots.
    if (out_->sqld > out_->sqln) {
        const int n = out_->sqld;
        std::free(out_);
        out_ = allocateDescriptor(n);
        isc_dsql_describe(status, &handle_, kDialect, out_);
        checkStatus(status);
    }
    const int n = out_->sqld;
    outData_.assign(size_t(n), {});
    outNull_.assign(size_t(n), 0);
    columns_.clear();
    for (int i = 0; i < n; ++i) {
        XSQLVAR& var = out_->sqlvar[i];
        // The low bit of sqltype flags a nullable column; masking it off leaves the type.
        const int type = var.sqltype & ~1;
        ColumnInfo column;
        column.alias = nameOf(var.aliasname, var.aliasname_length);
        column.relation = nameOf(var.relname, var.relname_length);
        column.origin = nameOf(var.sqlname, var.sqlname_length);
        column.nullable = (var.sqltype & 1) != 0;
        column.scale = var.sqlscale;
        column.size = var.sqllen;
        switch (type) {
            case SQL_TEXT:
            case SQL_VARYING:
                column.type = FieldType::Text;
                // A UTF8 VARCHAR(10) has sqllen 40, so its size becomes 10 characters.
                column.size = var.sqllen / bytesPerCharacter(var.sqlsubtype & 0xff);
                break;
            case SQL_SHORT:
                // A nonzero scale marks a fixed-point number, which is exposed as Float.
                column.type = var.sqlscale ? FieldType::Float : FieldType::SmallInt;
                break;
            case SQL_LONG:
                column.type = var.sqlscale ? FieldType::Float : FieldType::Integer;
                break;
            case SQL_INT64:
                column.type = var.sqlscale ? FieldType::Float : FieldType::BigInt;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                column.type = FieldType::Float;
                break;
            case SQL_TIMESTAMP:
                column.type = FieldType::Timestamp;
                break;
            case SQL_TYPE_DATE:
                column.type = FieldType::Date;
                break;
            case SQL_TYPE_TIME:
                column.type = FieldType::Time;
                break;
            case SQL_BLOB:
                column.type = var.sqlsubtype == 1 ? FieldType::TextBlob : FieldType::Blob;
                break;
            case SQL_BOOLEAN:
                column.type = FieldType::Boolean;
                break;
            default:
                column.type = FieldType::Unknown;
                break;
        }
        columns_.push_back(column);
        // VARYING needs room for its two-byte length prefix, and at least 8 bytes are kept. The
        // server writes each fetched value through these pointers, so outData_ and outNull_ must
        // not be resized while the statement is prepared.
        size_t bytes = size_t(var.sqllen) + (type == SQL_VARYING ? 2 : 0);
        outData_[size_t(i)].assign(bytes < 8 ? 8 : bytes, 0);
        var.sqldata = outData_[size_t(i)].data();
        var.sqlind = &outNull_[size_t(i)];
    }
}

void Statement::describeInput()
{
    ISC_STATUS_ARRAY status;
    // Starts with 10 parameter slots and describes again with the exact count when the statement
    // has more.
    in_ = allocateDescriptor(10);
    isc_dsql_describe_bind(status, &handle_, kDialect, in_);
    checkStatus(status);
    if (in_->sqld > in_->sqln) {
        const int n = in_->sqld;
        std::free(in_);
        in_ = allocateDescriptor(n);
        isc_dsql_describe_bind(status, &handle_, kDialect, in_);
        checkStatus(status);
    }
    inData_.assign(size_t(in_->sqld), {});
    inNull_.assign(size_t(in_->sqld), 0);
    for (int i = 0; i < in_->sqld; ++i) {
        // The declared type and length are kept apart because bind() overwrites sqltype and sqllen
        // with the form it sends; a later null bind restores them from here.
        inType_.push_back(in_->sqlvar[i].sqltype);
        inLength_.push_back(in_->sqlvar[i].sqllen);
    }
    // The count must equal the markers found by parseParameters, since execute binds marker i to
    // slot i.
    if (size_t(in_->sqld) != parsed_.markers.size())
        throw EIBClientError(
            QStringLiteral("Parameter markers do not match the statement: %1").arg(statementForMessage(sql_)));
}

// Rather than matching each declared type exactly, the value is sent in a few wide forms (64-bit
// integer, double, timestamp, blob id, boolean, text) for the server to convert, in a buffer held
// in inData_[index]. The nullable bit is set each time so that sqlind is read.
void Statement::bind(int index, const Value& value, Transaction& transaction)
{
    XSQLVAR& var = in_->sqlvar[index];
    std::vector<char>& data = inData_[size_t(index)];
    short& nullFlag = inNull_[size_t(index)];
    var.sqlind = &nullFlag;
    const int declared = inType_[size_t(index)] & ~1;
    // A null keeps the declared type and length and gets a zeroed buffer big enough for them, so
    // the slot still describes a valid value.
    if (value.isNull()) {
        var.sqltype = short(declared | 1);
        var.sqllen = inLength_[size_t(index)];
        nullFlag = -1;
        data.assign(8 + size_t(var.sqllen), 0);
        var.sqldata = data.data();
        return;
    }
    nullFlag = 0;
    // The text form for types without their own case: at most 32767 bytes are declared, since
    // sqllen is a short, and an empty text still gets one byte so that sqldata points into the
    // vector.
    auto putText = [&](const QByteArray& bytes) {
        data.assign(bytes.begin(), bytes.end());
        if (data.empty())
            data.push_back(0);
        var.sqltype = SQL_TEXT | 1;
        var.sqllen = short(bytes.size() > 32767 ? 32767 : bytes.size());
        var.sqldata = data.data();
    };
    switch (declared) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            std::int64_t n;
            // var.sqlscale is left as declared, so a fixed-point value is sent scaled: 12.34 into
            // a scale -2 column becomes 1234. Unscaled floats are rounded to the nearest integer.
            if (var.sqlscale < 0)
                n = std::llround(value.toFloat() * std::pow(10.0, -var.sqlscale));
            else if (const double* f = value.floating())
                n = std::llround(*f);
            else
                n = value.toInteger();
            data.assign(sizeof n, 0);
            std::memcpy(data.data(), &n, sizeof n);
            var.sqltype = SQL_INT64 | 1;
            var.sqllen = sizeof n;
            var.sqldata = data.data();
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double d = value.toFloat();
            data.assign(sizeof d, 0);
            std::memcpy(data.data(), &d, sizeof d);
            var.sqltype = SQL_DOUBLE | 1;
            var.sqllen = sizeof d;
            var.sqldata = data.data();
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            // Date and time columns are all sent as a full timestamp for the server to convert.
            ISC_TIMESTAMP ts;
            toTimestamp(value.toDateTime(), ts);
            data.assign(sizeof ts, 0);
            std::memcpy(data.data(), &ts, sizeof ts);
            var.sqltype = SQL_TIMESTAMP | 1;
            var.sqllen = sizeof ts;
            var.sqldata = data.data();
            break;
        }
        case SQL_BLOB: {
            // The value is first written to a new blob in segments of at most 32000 bytes, which
            // fit the unsigned short length, and the parameter carries only the blob id. A failed
            // segment cancels the blob before the error is raised.
            const QByteArray bytes = value.bytes() ? *value.bytes() : value.toString().toUtf8();
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            ISC_QUAD id{};
            isc_create_blob2(status, &database_.handle().db, &transaction.handle().tr, &blob, &id, 0, nullptr);
            checkStatus(status);
            for (qsizetype at = 0; at < bytes.size(); at += 32000) {
                const auto length = static_cast<unsigned short>(std::min<qsizetype>(32000, bytes.size() - at));
                isc_put_segment(status, &blob, length, bytes.constData() + at);
                if (failed(status)) {
                    ISC_STATUS_ARRAY ignored;
                    isc_cancel_blob(ignored, &blob);
                    checkStatus(status);
                }
            }
            isc_close_blob(status, &blob);
            checkStatus(status);
            data.assign(sizeof id, 0);
            std::memcpy(data.data(), &id, sizeof id);
            var.sqltype = SQL_BLOB | 1;
            var.sqldata = data.data();
            break;
        }
        case SQL_BOOLEAN: {
            // One byte: 1 for true, 0 for false.
            data.assign(1, value.toBoolean() ? 1 : 0);
            var.sqltype = SQL_BOOLEAN | 1;
            var.sqllen = 1;
            var.sqldata = data.data();
            break;
        }
        default:
            // Seventeen significant digits make the text read back as the same double.
            if (const double* f = value.floating())
                putText(QByteArray::number(*f, 'g', 17));
            else
                putText(value.toString().toUtf8());
            break;
    }
}

void Statement::execute(Transaction& transaction, Params& params, bool readOnly)
{
    transaction.ensureActive();
    // Closing any cursor left from a previous run lets the same prepared statement be executed
    // again.
    closeCursor();
    // Counted before running: a statement that fails may still have done part of its work.
    readOnly_ = readOnly;
    if (!readOnly)
        database_.noteStatement();
    if (statementType_ != isc_info_sql_stmt_select)
        transaction.notePendingWrite();
    else if (!readOnly)
        transaction.beforeCountedSelect();
    // Markers are bound by position: a repeated name binds the same Param at each of its places,
    // and a name with no Param binds null.
    for (size_t i = 0; i < parsed_.markers.size(); ++i) {
        const Param* p = params.find(parsed_.markers[i]);
        bind(int(i), p ? p->value() : Value(), transaction);
    }
    ISC_STATUS_ARRAY status;
    // A statement without parameters passes no input descriptor.
    XSQLDA* in = in_->sqld > 0 ? in_ : nullptr;
    // A procedure call with outputs returns its one row straight into out_ and opens no cursor;
    // singletonPending_ lets the next fetch hand that row over.
    if (statementType_ == isc_info_sql_stmt_exec_procedure && out_->sqld > 0) {
        isc_dsql_execute2(status, &transaction.handle().tr, &handle_, kDialect, in, out_);
        checkStatus(status);
        singletonPending_ = true;
    } else {
        isc_dsql_execute(status, &transaction.handle().tr, &handle_, kDialect, in);
        checkRun(status);
        cursorOpen_ = returnsRows_;
    }
    // Kept so that readColumn opens blobs in the transaction the rows were read under.
    cursorTransaction_ = &transaction.handle().tr;
}

// Returns false once the cursor is exhausted or was never opened; reaching the end also closes it.
bool Statement::fetch(std::vector<Value>& row)
{
    if (singletonPending_) {
        singletonPending_ = false;
    } else {
        if (!cursorOpen_)
            return false;
        // A selectable procedure may write as it hands over each row.
        if (!readOnly_)
            database_.noteStatement();
        ISC_STATUS_ARRAY status;
        const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, kDialect, out_);
        // 100 marks the end of the rows.
        if (rc == 100) {
            closeCursor();
            return false;
        }
        checkRun(status);
    }
    const int n = out_->sqld;
    row.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The ASCII path avoids a new string for each text value; other columns and non-ASCII
        // texts are decoded in full.
        if (!readAsciiText(i, row[size_t(i)]))
            row[size_t(i)] = readColumn(i);
    }
    return true;
}

// Returns false without touching into unless the column is a non-null CHAR or VARCHAR outside
// OCTETS whose bytes are all below 0x80; the caller then falls back to readColumn.
bool Statement::readAsciiText(int index, Value& into) const
{
    const XSQLVAR& var = out_->sqlvar[index];
    const int type = var.sqltype & ~1;
    if ((type != SQL_TEXT && type != SQL_VARYING) || ((var.sqltype & 1) && *var.sqlind < 0))
        return false;
    const int charset = var.sqlsubtype & 0xff;
    if (charset == 1)  // OCTETS
        return false;
    const char* bytes = var.sqldata;
    int length = var.sqllen;
    if (type == SQL_VARYING) {
        short l;
        std::memcpy(&l, bytes, sizeof l);
        bytes += 2;
        length = l;
    } else {
        // The column's width in characters: multi-byte sets pad beyond it (as readColumn).
        length = std::min(length, var.sqllen / bytesPerCharacter(charset));
    }
    // OR-ing all the bytes leaves the high bit set if any one byte has it.
    unsigned char all = 0;
    for (int i = 0; i < length; ++i)
        all |= static_cast<unsigned char>(bytes[i]);
    if (all >= 0x80)
        return false;
    // ASCII reads the same in UTF-8 and Latin-1: the value's text storage is reused.
    into.setLatin1(bytes, length);
    return true;
}

// Decodes one column of the current row from its buffer: scaled integers become doubles, dates and
// times become day counts, and blobs are read in full from the server.
Value Statement::readColumn(int index)
{
    const XSQLVAR& var = out_->sqlvar[index];
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return Value();
    const char* data = var.sqldata;
    const int type = var.sqltype & ~1;
    // With scale -2, 1234 becomes 12.34; with scale 0 the value stays an integer.
    auto scaled = [&](std::int64_t n) -> Value {
        if (var.sqlscale == 0)
            return Value(n);
        return Value(double(n) / std::pow(10.0, -var.sqlscale));
    };
    auto text = [&](const char* bytes, int length) -> Value {
        const int charset = var.sqlsubtype & 0xff;
        if (charset == 1)  // OCTETS
            return Value(QByteArray(bytes, length));
        return Value(QString::fromUtf8(bytes, length));
    };
    switch (type) {
        case SQL_TEXT: {
            Value v = text(data, var.sqllen);
            // Multi-byte sets pad to the byte length; keep the column's own width.
            if (const QString* s = v.text()) {
                // A UTF8 CHAR(3) has sqllen 12: "ab" arrives with ten pad spaces and is cut to "ab
                // " (3 characters).
                const int width = var.sqllen / bytesPerCharacter(var.sqlsubtype & 0xff);
                if (s->size() > width)
                    return Value(s->left(width));
            }
            return v;
        }
        case SQL_VARYING: {
            short length;
            std::memcpy(&length, data, sizeof length);
            return text(data + 2, length);
        }
        case SQL_SHORT: {
            short v;
            std::memcpy(&v, data, sizeof v);
            return scaled(v);
        }
        case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, data, sizeof v);
            return scaled(v);
        }
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, data, sizeof v);
            return scaled(v);
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data, sizeof v);
            return Value(double(v));
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, data, sizeof v);
            return Value(v);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, data, sizeof ts);
            return Value(DateTime{fromDateAndTime(ts.timestamp_date, ts.timestamp_time)});
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, data, sizeof d);
            return Value(DateTime{fromDateAndTime(d, 0)});
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, data, sizeof t);
            // A time alone is a fraction of a day: 432000000 gives 0.5.
            return Value(DateTime{double(t) / kTimeUnitsPerDay});
        }
        case SQL_BOOLEAN:
            return Value(std::int64_t(*data ? 1 : 0));
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            isc_open_blob2(status, &database_.handle().db, cursorTransaction_, &blob, &id, 0, nullptr);
            checkStatus(status);
            QByteArray bytes;
            char segment[32768];
            for (;;) {
                unsigned short got = 0;
                const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
                // isc_segment reports a partial segment with more to come; reading stops at any
                // other nonzero result, including the end of the blob.
                if (rc != 0 && rc != isc_segment)
                    break;
                bytes.append(segment, got);
            }
            ISC_STATUS_ARRAY closing;
            isc_close_blob(closing, &blob);
            // Subtype 1 blobs are text and are decoded as UTF-8.
            if (var.sqlsubtype == 1)
                return Value(QString::fromUtf8(bytes));
            return Value(bytes);
        }
        default:
            return Value();
    }
}

// If the connection is gone, the ping's own error is raised; otherwise the original status is.
void Statement::checkRun(const ISC_STATUS* status)
{
    if (failed(status) && isc_sqlcode(status) == -502) {
        // An open cursor at a run that closed it first: its close failed because the
        // connection was cut (the client sends a close with the next exchange, so nothing
        // said so then). What the user must read is that the connection is gone, which
        // any question to the server now answers.
        const char items[] = {isc_info_reads, isc_info_end};
        char buffer[64] = {};
        ISC_STATUS_ARRAY ping;
        isc_database_info(ping, &database_.handle().db, sizeof items, items, sizeof buffer, buffer);
        checkStatus(ping);
    }
    checkStatus(status);
}

// Also drops a pending procedure row. DSQL_close keeps the prepared statement for another run,
// unlike DSQL_drop.
void Statement::closeCursor()
{
    singletonPending_ = false;
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_close);
}

// Asks for the plan with an 8192-byte buffer and, if the reply is truncated, once more with 32767
// bytes, the most a short length can pass. A reply that is still truncated, or one without the
// plan item, gives an empty string.
QString Statement::plan()
{
    const char items[] = {isc_info_sql_get_plan};
    for (int taille = 8192; taille <= 1 << 20; taille *= 4) {
        std::vector<char> buffer(size_t(taille), 0);
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &handle_, sizeof items, items, short(std::min(taille, 32767)), buffer.data());
        checkStatus(status);
        if (buffer[0] == isc_info_truncated && taille < 32767)
            continue;
        if (buffer[0] != isc_info_sql_get_plan)
            return QString();
        const int len = int(isc_vax_integer(buffer.data() + 1, 2));
        // The reply is the item tag, a two-byte length and the text; the length is clamped to the
        // buffer.
        return QString::fromUtf8(buffer.data() + 3, std::min(len, taille - 3)).trimmed();
    }
    return QString();
}

// Sums the insert, update and delete counts of the last run; other counts in the reply are
// skipped.
int Statement::rowsAffected()
{
    const char items[] = {isc_info_sql_records};
    char buffer[128] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &handle_, sizeof items, items, sizeof buffer, buffer);
    checkStatus(status);
    if (buffer[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // Skips the outer item tag and its two-byte length to reach the nested count items.
    const char* p = buffer + 3;
    // Stops at the end marker or when fewer than 7 bytes remain, which is room for a tag, a
    // two-byte length and a four-byte count.
    while (*p != isc_info_end && p < buffer + sizeof buffer - 7) {
        const char item = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int count = int(isc_vax_integer(p, len));
        p += len;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count || item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

}  // namespace varen::db
