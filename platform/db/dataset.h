#pragma once
// A dataset over one SELECT statement: SQL held as lines that callers may replace one by
// one, named parameters, a cursor over the rows with the record buffer the platform's
// datasets keep (first / next / prior / move by), fields by name or index, and, when the
// modification statements are given, editing (insert / edit / post / cancel / delete)
// with the old key bound to the "OLD_"-prefixed parameters.
#include "platform/db/field.h"
#include "platform/db/param.h"
#include "platform/db/record_buffer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace varen::db {

class Database;
class Transaction;
class Statement;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// How the list of rows changed, for views that show them all. Rows are counted as such
// a view lists them: the rows read, and in Insert state the record being inserted at
// its insertion point. Reported after the change.
struct RowsChange {
    enum class Kind {
        Reset,  // opened, closed, or the dataset is going away: read everything again
        Inserted,  // count rows appeared at first (rows read, or an insert began)
        Removed,  // count rows at first went (a deletion, or a cancelled insert)
    };
    Kind kind = Kind::Reset;
    int first = 0;
    int count = 0;
};

class DataSet {
public:
    explicit DataSet(Database* database = nullptr, Transaction* transaction = nullptr);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // A name for messages ("IBQ_ExpReq: Field 'X' not found").
    const QString& name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    Database* database() const { return database_; }
    void setDatabase(Database* database);
    // The transaction used; the database's default transaction when none is set.
    Transaction* transaction() const;
    void setTransaction(Transaction* transaction);

    // The select statement, one entry a line.
    QStringList& sql() { return selectSql_; }
    const QStringList& sql() const { return selectSql_; }
    void setSql(const QString& text);
    QString sqlText() const { return selectSql_.join('\n'); }

    Params& params();
    Param& paramByName(const QString& name) { return params().byName(name); }
    // Parses the statement on the server now, so that its errors show before open.
    void prepare();
    void unprepare();
    // The server's plan of the statement, prepared now if need be.
    QString plan();

    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }

    // Runs a statement that returns no rows (DDL, INSERT, UPDATE, DELETE, EXECUTE ...).
    void execSql();
    // Rows changed by the last execSql / post / delete.
    int rowsAffected() const { return rowsAffected_; }

    // A unidirectional dataset keeps only the current row: for long read-only scans.
    // Set while the dataset is closed.
    void setUnidirectional(bool on);

    // A select that only reads tables (no procedure, no lock): opening it leaves the
    // transaction as it was, so it does not count as work a rollback would undo (see
    // Transaction::rollbackRetaining) nor as a change of what the connection sees
    // (Database::changeCount). execSql and edits always count.
    void setReadOnlySelect(bool on) { readOnlySelect_ = on; }
    bool readOnlySelect() const { return readOnlySelect_; }

    // Navigation over the record buffer.
    void first();
    void next();
    void prior();
    void last();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    // Rows read so far (as the platform counts them); fetchAll() reads the rest.
    int recordCount() const;
    void fetchAll();
    int recNo() const { return current_ + 1; }  // 1-based, 0 when empty
    void setRecNo(int recNo);
    // Moves to the first row whose field equals the value (text compared exactly).
    bool locate(const QString& fieldName, const Value& value);

    // For views that list the rows (grids): they read rows without moving the current
    // record and fetch more as they scroll. Not for unidirectional datasets.
    // A field's value in a row already read (0-based, the record being inserted not
    // counted); null outside the rows read.
    Value rowValue(int row, int fieldIndex) const;
    // In Insert state, the row the new record takes among the rows read once posted
    // (the rows from there on shift down by one); -1 in any other state.
    int insertionPoint() const;
    bool allFetched() const { return allFetched_; }
    // Reads up to count more rows, leaving the current record where it is; returns
    // how many were read.
    int fetchMore(int count);

    int fieldCount() const { return int(fields_.size()); }
    Field& field(int index);
    Field& fieldByName(const QString& name);  // EDatabaseError when missing
    Field* findField(const QString& name);
    // Adds a calculated field before open; onCalcFields fills it for each row.
    Field& addCalculatedField(const QString& name, FieldType type = FieldType::Text, int size = 0);

    // Editing; needs the modification statements.
    QStringList& insertSql() { return insertSql_; }
    QStringList& modifySql() { return modifySql_; }
    QStringList& deleteSql() { return deleteSql_; }
    QStringList& refreshSql() { return refreshSql_; }
    void insert();
    void append();
    void edit();
    // Writes the record. An UPDATE or DELETE statement that touches no row (the row is
    // gone, or another workstation changed what it is located by) raises
    // EDatabaseError with rowGoneMessage(), the record left in its state.
    void post();
    void cancel();
    void deleteRecord();
    // Whether a field was set since the edit or insert began (what onNewRecord sets
    // does not count).
    bool modified() const { return modified_; }
    // Leaves Edit or Insert as moving to another record does: the controls write what
    // they hold, then a record changed since the edit began is posted (with its
    // checks) and one left untouched is cancelled, so that an insert nobody typed into
    // stores no blank row.
    void checkBrowseMode();
    // The message of an update or delete that found no row to change.
    const QString& rowGoneMessage() const { return rowGoneMessage_; }
    void setRowGoneMessage(QString message) { rowGoneMessage_ = std::move(message); }
    // Reads the current row again through the refresh statement.
    void refresh();
    // The value a field had before the current edit began.
    const Value& oldValue(int fieldIndex) const;

    // Events, named as the platform names them.
    std::function<void(DataSet&)> afterOpen;
    std::function<void(DataSet&)> afterScroll;
    std::function<void(DataSet&)> onNewRecord;
    std::function<void(DataSet&)> beforePost;
    std::function<void(DataSet&)> afterPost;
    std::function<void(DataSet&)> beforeDelete;
    std::function<void(DataSet&)> afterDelete;
    std::function<void(DataSet&)> beforeEdit;
    std::function<void(DataSet&)> beforeInsert;
    std::function<void(DataSet&)> onCalcFields;

    // Internal: the value of a field in the current record.
    const Value& currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const Value& v);

private:
    friend class Transaction;
    friend class Database;
    friend class DataSource;

    void checkActive() const;
    void checkBrowse();
    void scrolled();
    void bindFromRecord(Statement& statement, Params& bound, const std::vector<Value>& values,
                        const std::vector<Value>& oldValues);
    void ensureStatement();
    bool fetchOne();
    void buildFields();
    void calculate(std::vector<Value>& row);
    void notify(Field* changed = nullptr);
    void rowsChanged(RowsChange::Kind kind, int first, int count);
    void beginInsert(int at);
    void execModification(const QStringList& sqlLines, const std::vector<Value>& values,
                          const std::vector<Value>& oldValues);
    void writeControls();
    void refreshRow(std::vector<Value>& row);
    // The rows as navigation sees them: a unidirectional dataset has at most one, the
    // last fetched. row() decodes into the current record.
    int rowCount() const;
    const std::vector<Value>& row(int index) const;
    void storeRow(int index, const std::vector<Value>& row);
    void insertRow(int index, const std::vector<Value>& row);
    void eraseRow(int index);
    void clearRows();
    // The transaction ended (closes the cursor) or the connection is going (also drops
    // the prepared statements, which belong to the connection).
    void transactionEnding(Transaction* t);
    void connectionEnding();
    void transactionGone(Transaction* t);
    Statement& modificationStatement(const QString& text, Transaction& tr);
    void registerWith(Transaction* t);
    [[noreturn]] void fail(const QString& message) const;

    QString name_;
    Database* database_ = nullptr;
    Transaction* transaction_ = nullptr;
    QStringList selectSql_, insertSql_, modifySql_, deleteSql_, refreshSql_;
    Params params_;
    QString paramsParsedFrom_;
    std::unique_ptr<Statement> select_;
    std::vector<std::unique_ptr<Statement>> modifications_;
    Transaction* registered_ = nullptr;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> calcFieldDefs_;
    int sqlFieldCount_ = 0;

    DataSetState state_ = DataSetState::Inactive;
    RecordBuffer rows_;
    // The decoded row recordRow_ of rows_ (or, unidirectional, the last row fetched).
    mutable std::vector<Value> record_;
    mutable int recordRow_ = -1;
    std::vector<Value> fetched_;
    std::vector<Value> editBuffer_, oldValues_;
    std::vector<Value>* calcRow_ = nullptr;
    int current_ = -1;
    int insertedAt_ = -1;
    bool eof_ = true, bof_ = true, allFetched_ = true, unidirectional_ = false, readOnlySelect_ = false;
    // Set while open() reads its first row, which the reset it reports already covers.
    bool opening_ = false;
    int fetchedCount_ = 0;
    int rowsAffected_ = 0;
    bool modified_ = false;
    QString rowGoneMessage_ =
        QStringLiteral("Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez les données.");
    std::vector<DataSource*> sources_;
};

// The platform's read-only query.
class Query : public DataSet {
public:
    using DataSet::DataSet;
};

// The platform's editable dataset (select, insert, modify, delete and refresh statements).
class EditDataSet : public DataSet {
public:
    using DataSet::DataSet;
};

// Tells windows and modules when the current record of a dataset changes or one of its
// fields does (changed is null for a whole-record change).
class DataSource {
public:
    explicit DataSource(DataSet* dataSet = nullptr);
    ~DataSource();
    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* dataSet);
    std::function<void(DataSource&, Field* changed)> onDataChange;
    // Rows appearing or going (see RowsChange). When the dataset is destroyed, a last
    // Reset comes with dataSet() already null.
    std::function<void(DataSource&, const RowsChange&)> onRowsChange;
    // Before a post: a control holding an edit not yet written into its field writes it
    // now; throwing refuses the post.
    std::function<void(DataSource&)> onUpdateRecord;

private:
    friend class DataSet;
    DataSet* dataSet_ = nullptr;
};

}  // namespace varen::db
