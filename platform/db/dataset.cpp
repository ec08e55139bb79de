/*
 * Runs one SQL select over a Database and Transaction and shows its result as a scrollable set of
 * rows with a current record, an edit buffer and calculated fields. A caller sets the SQL and
 * parameters, then opens the set. Opening prepares the Statement, builds Field objects from its
 * columns and fetches the first row. Later rows are fetched on demand into packed storage, or into
 * one record when unidirectional. Edits and inserts are kept in editBuffer_ until post() runs the
 * insert, modify or delete SQL through cached statements and may re-read the row. DataSources
 * registered in sources_ hear of row, data and control changes, and the transaction and the
 * connection close the set through their ending callbacks.
 */
#include "platform/db/dataset.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <algorithm>

namespace varen::db {
namespace {

// Returned by reference from currentValue when there is no current row, so it must outlive any
// call.
const Value kNull;

// The two states in which editBuffer_ holds the record that readers see.
bool isEditing(DataSetState s)
{
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

}  // namespace

DataSet::DataSet(Database* database, Transaction* transaction)
{
    setDatabase(database);
    setTransaction(transaction);
}

// Sources lose their link before they hear the empty change, so a handler that reaches back finds
// no dataset; moving the list out also keeps DataSource::setDataSet from editing it during the
// loop.
DataSet::~DataSet()
{
    const std::vector<DataSource*> sources = std::move(sources_);
    sources_.clear();
    for (DataSource* s : sources)
        s->dataSet_ = nullptr;
    for (DataSource* s : sources) {
        if (s->onRowsChange)
            s->onRowsChange(*s, RowsChange{});
    }
    try {
        // close() can throw from closeCursor; a destructor must not let it escape.
        close();
    } catch (...) {
        // Closing a cursor on a broken connection: nothing left to do.
    }
    select_.reset();
    modifications_.clear();
    // registered_ and transaction_ can be the same transaction, which was attached once, so the
    // second detach is skipped in that case.
    if (registered_)
        registered_->detachDataSet(this);
    if (transaction_ && transaction_ != registered_)
        transaction_->detachDataSet(this);
    if (database_)
        database_->detachDataSet(this);
}

void DataSet::fail(const QString& message) const
{
    // Always throws, and callers such as fieldByName rely on it never returning.
    throw EDatabaseError(name_.isEmpty() ? message : name_ + QStringLiteral(": ") + message);
}

void DataSet::setDatabase(Database* database)
{
    if (database == database_)
        return;
    if (active())
        fail(QStringLiteral("Cannot change the database of an open dataset"));
    // Prepared statements belong to the old connection, so they cannot be kept.
    select_.reset();
    modifications_.clear();
    if (database_)
        database_->detachDataSet(this);
    database_ = database;
    if (database_)
        database_->attachDataSet(this);
}

// The explicit transaction wins; otherwise the connection's default, which may be null.
Transaction* DataSet::transaction() const
{
    if (transaction_)
        return transaction_;
    return database_ ? database_->defaultTransaction() : nullptr;
}

void DataSet::setTransaction(Transaction* transaction)
{
    if (transaction == transaction_)
        return;
    if (active())
        fail(QStringLiteral("Cannot change the transaction of an open dataset"));
    // While registered_ is the same transaction, the registration keeps it attached.
    if (transaction_ && transaction_ != registered_)
        transaction_->detachDataSet(this);
    transaction_ = transaction;
    if (transaction_)
        transaction_->attachDataSet(this);
}

// registered_ is the transaction the open cursor ran in, which may be the default rather than
// transaction_; attaching it lets transactionEnding reach this set.
void DataSet::registerWith(Transaction* t)
{
    if (registered_ == t)
        return;
    if (registered_ && registered_ != transaction_)
        registered_->detachDataSet(this);
    registered_ = t;
    if (t)
        t->attachDataSet(this);
}

void DataSet::setUnidirectional(bool on)
{
    if (on == unidirectional_)
        return;
    // An open dataset holds its rows one way or the other.
    if (active())
        fail(QStringLiteral("Cannot change how an open dataset keeps its rows"));
    unidirectional_ = on;
}

void DataSet::setSql(const QString& text)
{
    selectSql_ = text.split('\n');
}

Params& DataSet::params()
{
    const QString text = sqlText();
    // Names are parsed again only when the text changes, so repeated calls are cheap.
    if (text != paramsParsedFrom_) {
        params_.reset(parseParameters(text).names);
        paramsParsedFrom_ = text;
    }
    return params_;
}

// Checks run in this order so the first missing piece is the one reported; parameters are parsed
// before the statement is used, and the transaction is started even when the prepared statement is
// reused.
void DataSet::ensureStatement()
{
    if (!database_)
        fail(QStringLiteral("Database not assigned"));
    if (!database_->connected())
        fail(QStringLiteral("Database not connected"));
    Transaction* tr = transaction();
    if (!tr)
        fail(QStringLiteral("Transaction not assigned"));
    const QString text = sqlText();
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("SQL statement is empty"));
    params();
    tr->ensureActive();
    if (select_ && select_->sql() == text)
        return;
    // The old statement is released before the new one is prepared for the same text slot.
    select_.reset();
    select_ = std::make_unique<Statement>(*database_, *tr, text);
    buildFields();
}

void DataSet::prepare()
{
    ensureStatement();
}

QString DataSet::plan()
{
    ensureStatement();
    return select_->plan();
}

void DataSet::unprepare()
{
    // The cursor belongs to the statement, so it is closed before the statement goes.
    close();
    select_.reset();
}

void DataSet::buildFields()
{
    // Field objects are kept by name across statements: callers hold references and
    // hang their handlers on them.
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    // Only SQL fields are reused; calculated fields are always rebuilt from calcFieldDefs_.
    auto takeOld = [&](const QString& name) -> std::unique_ptr<Field> {
        for (auto& f : old) {
            if (f && !f->calculated_ && f->fieldName_.compare(name, Qt::CaseInsensitive) == 0)
                return std::move(f);
        }
        return nullptr;
    };
    const auto& columns = select_->columns();
    sqlFieldCount_ = int(columns.size());
    for (int i = 0; i < sqlFieldCount_; ++i) {
        const ColumnInfo& c = columns[size_t(i)];
        QString name = c.alias;
        // Duplicate aliases get suffixes: three columns aliased ID become ID, ID_1 and ID_2, since
        // each try is checked against the fields already built.
        for (int n = 1; findField(name); ++n)
            name = c.alias + QStringLiteral("_%1").arg(n);
        std::unique_ptr<Field> f = takeOld(name);
        if (!f)
            f = std::make_unique<Field>(this, i);
        f->index_ = i;
        f->fieldName_ = name;
        f->aliasName_ = c.alias;
        f->relationName_ = c.relation;
        f->originName_ = c.origin;
        f->type_ = c.type;
        f->size_ = c.size;
        f->scale_ = c.scale;
        // Only table columns declared NOT NULL must be filled in before a post.
        f->required_ = !c.nullable && !c.relation.isEmpty();
        fields_.push_back(std::move(f));
    }
    // Calculated fields follow the SQL columns, so sqlFieldCount_ splits every row into fetched
    // values and calculated ones.
    for (auto& def : calcFieldDefs_) {
        auto f = std::make_unique<Field>(*def);
        f->index_ = int(fields_.size());
        fields_.push_back(std::move(f));
    }
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size)
{
    if (active())
        fail(QStringLiteral("Cannot add a field to an open dataset"));
    auto def = std::make_unique<Field>(this, 0);
    def->fieldName_ = def->aliasName_ = name;
    def->type_ = type;
    def->size_ = size;
    def->calculated_ = true;
    calcFieldDefs_.push_back(std::move(def));
    // With a prepared statement the field also joins the current field list at once; otherwise the
    // definition itself is returned and later statements copy from it.
    if (select_) {
        auto f = std::make_unique<Field>(*calcFieldDefs_.back());
        f->index_ = int(fields_.size());
        fields_.push_back(std::move(f));
        return *fields_.back();
    }
    return *calcFieldDefs_.back();
}

Field& DataSet::field(int index)
{
    if (index < 0 || index >= fieldCount())
        fail(QStringLiteral("Field index out of range: %1").arg(index));
    return *fields_[size_t(index)];
}

Field* DataSet::findField(const QString& name)
{
    // Case-insensitive, and the first match wins.
    for (auto& f : fields_) {
        if (f->fieldName_.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

void DataSet::checkActive() const
{
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::checkBrowse()
{
    checkActive();
    // Moving away from a record being edited keeps the edit, as the platform does.
    checkBrowseMode();
}

// Leaving an edit posts it only when something was changed; an untouched insert or edit is
// cancelled.
void DataSet::checkBrowseMode()
{
    if (!isEditing(state_))
        return;
    writeControls();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::writeControls()
{
    // Handlers may add or remove sources, so the loop walks a copy.
    const std::vector<DataSource*> copy = sources_;
    for (DataSource* s : copy) {
        if (s->onUpdateRecord)
            s->onUpdateRecord(*s);
    }
}

void DataSet::scrolled()
{
    if (afterScroll)
        afterScroll(*this);
    notify();
}

void DataSet::open()
{
    if (active())
        return;
    // A statement that returns no rows has its cursor closed before the failure, and the dataset
    // stays inactive.
    ensureStatement();
    Transaction* tr = transaction();
    select_->execute(*tr, params_, readOnlySelect_);
    if (!select_->returnsRows()) {
        select_->closeCursor();
        fail(QStringLiteral("The statement returns no rows: use execSql"));
    }
    registerWith(tr);
    clearRows();
    fetchedCount_ = 0;
    allFetched_ = false;
    state_ = DataSetState::Browse;
    // opening_ keeps fetchOne from reporting the first row as inserted; one Reset is sent after it
    // instead.
    opening_ = true;
    try {
        current_ = fetchOne() ? 0 : -1;
    } catch (...) {
        opening_ = false;
        // Left open, the dataset would look empty and the next open would not run again.
        close();
        throw;
    }
    opening_ = false;
    bof_ = true;
    // An empty result leaves current_ at -1 with both bof_ and eof_ true.
    eof_ = current_ < 0;
    rowsChanged(RowsChange::Kind::Reset, 0, 0);
    if (afterOpen)
        afterOpen(*this);
    notify();
}

void DataSet::close()
{
    if (state_ == DataSetState::Inactive)
        return;
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    if (select_)
        select_->closeCursor();
    clearRows();
    current_ = -1;
    eof_ = bof_ = true;
    allFetched_ = true;
    state_ = DataSetState::Inactive;
    // A registration that is also the assigned transaction stays attached as the assignment.
    if (registered_ && registered_ != transaction_)
        registered_->detachDataSet(this);
    registered_ = nullptr;
    rowsChanged(RowsChange::Kind::Reset, 0, 0);
    notify();
}

void DataSet::transactionEnding(Transaction* t)
{
    // The set closes if its cursor ran in t, or if it has no registration and t is the transaction
    // it would use.
    if (registered_ == t || (registered_ == nullptr && transaction() == t))
        close();
}

void DataSet::transactionGone(Transaction* t)
{
    // Clears every pointer to t so none is left dangling once the transaction is destroyed.
    if (registered_ == t)
        close();
    if (transaction_ == t)
        transaction_ = nullptr;
    registered_ = registered_ == t ? nullptr : registered_;
}

void DataSet::connectionEnding()
{
    close();
    // Statements belong to the ending connection and cannot outlive it.
    select_.reset();
    modifications_.clear();
}

void DataSet::execSql()
{
    ensureStatement();
    Transaction* tr = transaction();
    select_->execute(*tr, params_);
    // Any cursor opened by a selecting statement is closed; rowsAffected_ keeps the count for the
    // caller.
    select_->closeCursor();
    rowsAffected_ = select_->rowsAffected();
}

bool DataSet::fetchOne()
{
    if (allFetched_)
        return false;
    // A unidirectional dataset reads straight into its record; the others pack the row.
    std::vector<Value>& row = unidirectional_ ? record_ : fetched_;
    if (!select_->fetch(row)) {
        allFetched_ = true;
        return false;
    }
    // Makes room for the calculated fields that calculate() then fills.
    row.resize(fields_.size());
    calculate(row);
    if (unidirectional_)
        recordRow_ = 0;
    else
        rows_.append(row);
    ++fetchedCount_;
    if (!opening_) {
        const int at = rows_.size() - 1;
        // An insert placeholder at or before the new row shifts its visible position: with 5 rows
        // held and an insert at 2, the row stored at 5 is reported at 6.
        rowsChanged(RowsChange::Kind::Inserted, state_ == DataSetState::Insert && at >= insertedAt_ ? at + 1 : at, 1);
    }
    return true;
}

Value DataSet::rowValue(int row, int fieldIndex) const
{
    // A unidirectional set keeps no row list, so it gives nulls here.
    if (unidirectional_ || row < 0 || row >= rows_.size() || fieldIndex < 0 || fieldIndex >= int(fields_.size()))
        return Value();
    // The cached decoded record, which is already current, is used instead of decoding again.
    if (row == recordRow_)
        return record_[size_t(fieldIndex)];
    return rows_.value(row, fieldIndex);
}

int DataSet::insertionPoint() const
{
    return state_ == DataSetState::Insert ? insertedAt_ : -1;
}

int DataSet::fetchMore(int count)
{
    checkActive();
    if (unidirectional_)
        fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    int read = 0;
    while (read < count && fetchOne())
        ++read;
    return read;
}

// A unidirectional set shows 1 row while it holds a record and 0 otherwise.
int DataSet::rowCount() const
{
    if (unidirectional_)
        return recordRow_ == 0 ? 1 : 0;
    return rows_.size();
}

const std::vector<Value>& DataSet::row(int index) const
{
    if (unidirectional_)
        return record_;
    if (recordRow_ != index) {
        // Marking the cache invalid first means a throwing read leaves no stale index behind; the
        // reference returned is valid only until row() decodes another index.
        recordRow_ = -1;  // stays unknown if decoding fails
        rows_.read(index, record_);
        recordRow_ = index;
    }
    return record_;
}

void DataSet::storeRow(int index, const std::vector<Value>& row)
{
    if (unidirectional_) {
        record_ = row;
        recordRow_ = 0;
        return;
    }
    rows_.replace(index, row);
    // The cache is dropped so the next row() decodes what was stored.
    if (recordRow_ == index)
        recordRow_ = -1;
}

void DataSet::insertRow(int index, const std::vector<Value>& row)
{
    if (unidirectional_) {
        storeRow(0, row);
        return;
    }
    rows_.insert(index, row);
    // Indices shift after an insertion or erasure, so any cached index is stale.
    recordRow_ = -1;
}

void DataSet::eraseRow(int index)
{
    if (unidirectional_) {
        record_.clear();
        recordRow_ = -1;
        return;
    }
    rows_.erase(index);
    recordRow_ = -1;
}

void DataSet::clearRows()
{
    rows_.clear();
    fetched_.clear();
    record_.clear();
    recordRow_ = -1;
}

void DataSet::calculate(std::vector<Value>& row)
{
    // Does nothing without a handler or without calculated fields.
    if (!onCalcFields || int(fields_.size()) == sqlFieldCount_)
        return;
    // Calculated slots start null on each run, so a value the handler leaves unset stays null.
    for (size_t i = size_t(sqlFieldCount_); i < row.size(); ++i)
        row[i] = Value();
    // State and target row are saved and restored, even on a throw, so nested calculations return
    // to the caller's context.
    const DataSetState saved = state_;
    std::vector<Value>* savedRow = calcRow_;
    calcRow_ = &row;
    state_ = DataSetState::CalcFields;
    try {
        onCalcFields(*this);
    } catch (...) {
        state_ = saved;
        calcRow_ = savedRow;
        throw;
    }
    state_ = saved;
    calcRow_ = savedRow;
}

void DataSet::fetchAll()
{
    checkActive();
    if (unidirectional_)
        fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    while (fetchOne()) {
    }
}

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    // A unidirectional set counts every row fetched so far, not only the one it holds.
    return unidirectional_ ? fetchedCount_ : rows_.size();
}

bool DataSet::isEmpty() const
{
    // A pending insert counts as content even before any row exists.
    return state_ != DataSetState::Insert && rowCount() == 0;
}

const Value& DataSet::currentValue(int fieldIndex) const
{
    // The calculation row comes first, then the edit buffer, then the current row.
    if (state_ == DataSetState::CalcFields && calcRow_)
        return (*calcRow_)[size_t(fieldIndex)];
    if (isEditing(state_))
        return editBuffer_[size_t(fieldIndex)];
    if (current_ < 0 || rowCount() == 0)
        return kNull;
    return row(unidirectional_ ? 0 : current_)[size_t(fieldIndex)];
}

void DataSet::setCurrentValue(int fieldIndex, const Value& v)
{
    if (state_ == DataSetState::CalcFields && calcRow_) {
        // While calculating, only calculated slots may be written, so fetched values stay as read.
        if (!fields_[size_t(fieldIndex)]->calculated_)
            fail(QStringLiteral("Only calculated fields can be set while calculating"));
        (*calcRow_)[size_t(fieldIndex)] = v;
        return;
    }
    if (!isEditing(state_))
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    editBuffer_[size_t(fieldIndex)] = v;
    modified_ = true;
    // Setting a calculated field does not recompute, because calculate() would first null the
    // value just written.
    if (!fields_[size_t(fieldIndex)]->calculated_)
        calculate(editBuffer_);
    notify(fields_[size_t(fieldIndex)].get());
}

const Value& DataSet::oldValue(int fieldIndex) const
{
    // Only Edit keeps the values read; elsewhere the current value is the old one.
    if (state_ == DataSetState::Edit)
        return oldValues_[size_t(fieldIndex)];
    return currentValue(fieldIndex);
}

void DataSet::rowsChanged(RowsChange::Kind kind, int first, int count)
{
    // A unidirectional set has no row list to report changes about.
    if (unidirectional_)
        return;
    const RowsChange change{kind, first, count};
    const std::vector<DataSource*> copy = sources_;
    for (DataSource* s : copy) {
        if (s->onRowsChange)
            s->onRowsChange(*s, change);
    }
}

void DataSet::notify(Field* changed)
{
    // Handlers may detach sources, so the loop walks a copy.
    const std::vector<DataSource*> copy = sources_;
    for (DataSource* s : copy) {
        if (s->onDataChange)
            s->onDataChange(*s, changed);
    }
}

// --- navigation -------------------------------------------------------------------

void DataSet::first()
{
    checkBrowse();
    // A unidirectional set can return to the first row only while no later row has been fetched.
    if (unidirectional_ && fetchedCount_ > 1)
        fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    current_ = rowCount() == 0 ? -1 : 0;
    bof_ = true;
    eof_ = rowCount() == 0;
    scrolled();
}

void DataSet::next()
{
    checkBrowse();
    bof_ = false;
    // Rows already held are used before the cursor is asked for more; at the end eof_ is set,
    // current_ stays, and no scroll is reported.
    if (!unidirectional_ && current_ + 1 < rowCount()) {
        ++current_;
    } else if (fetchOne()) {
        current_ = unidirectional_ ? 0 : current_ + 1;
    } else {
        eof_ = true;
        return;
    }
    scrolled();
}

void DataSet::prior()
{
    checkActive();
    // The direction check comes before leaving edit mode, so a refused move posts nothing.
    if (unidirectional_)
        fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    checkBrowseMode();
    eof_ = false;
    if (current_ > 0) {
        --current_;
        bof_ = false;
    } else {
        bof_ = true;
        return;
    }
    scrolled();
}

void DataSet::last()
{
    checkBrowse();
    // Fails on a unidirectional set before current_ moves.
    fetchAll();
    current_ = rowCount() - 1;
    eof_ = true;
    bof_ = rowCount() == 0;
    scrolled();
}

int DataSet::moveBy(int distance)
{
    int moved = 0;
    // Each step stops once next() or prior() leaves current_ where it was: at row 3 of 5 all
    // fetched, moveBy(4) reaches row 4, the next step finds the end and breaks, and 1 is returned.
    while (distance > 0 && !eof_) {
        const int before = current_;
        next();
        if (current_ == before && eof_)
            break;
        ++moved;
        --distance;
    }
    while (distance < 0 && !bof_) {
        const int before = current_;
        prior();
        if (current_ == before)
            break;
        --moved;
        ++distance;
    }
    return moved;
}

void DataSet::setRecNo(int recNo)
{
    checkBrowse();
    // recNo is 1-based; rows are fetched until enough exist or the cursor ends.
    while (rowCount() < recNo && fetchOne()) {
    }
    if (rowCount() == 0)
        return;
    // Out-of-range numbers are clamped: 0 gives the first row, 10 with 7 rows gives index 6.
    current_ = std::clamp(recNo, 1, rowCount()) - 1;
    bof_ = current_ == 0;
    eof_ = false;
    scrolled();
}

bool DataSet::locate(const QString& fieldName, const Value& value)
{
    checkBrowse();
    const int index = fieldByName(fieldName).index();
    // Values match when both are null or both are non-null with equal text forms.
    const QString wanted = value.toString();
    for (int i = 0;; ++i) {
        // Fetches while searching; a failed search leaves current_ where it was but keeps the rows
        // it read.
        if (i >= rowCount() && !fetchOne())
            return false;
        const Value v = unidirectional_ ? record_[size_t(index)] : rows_.value(i, index);
        if (v.isNull() == value.isNull() && v.toString() == wanted) {
            current_ = i;
            bof_ = eof_ = false;
            if (afterScroll)
                afterScroll(*this);
            notify();
            return true;
        }
    }
}

// --- editing ---------------------------------------------------------------------

void DataSet::insert()
{
    checkBrowse();
    beginInsert(current_ < 0 ? 0 : current_);
}

void DataSet::append()
{
    checkBrowse();
    // Every row is fetched so the new record is placed after the true last one.
    fetchAll();
    beginInsert(rowCount());
}

void DataSet::beginInsert(int at)
{
    // A blank insert SQL marks the dataset as read-only for inserts.
    if (insertSql_.join(QString()).trimmed().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (beforeInsert)
        beforeInsert(*this);
    // The place is known before anyone hears of the new record.
    insertedAt_ = at;
    editBuffer_.assign(fields_.size(), Value());
    state_ = DataSetState::Insert;
    // The placeholder is announced before onNewRecord so views can show the defaults it fills.
    rowsChanged(RowsChange::Kind::Inserted, insertedAt_, 1);
    if (onNewRecord)
        onNewRecord(*this);
    // The defaults are the dataset's, not the user's: an insert left as they are is no change.
    modified_ = false;
    notify();
}

void DataSet::edit()
{
    checkActive();
    if (isEditing(state_))
        return;
    if (rowCount() == 0) {
        // Editing an empty set starts an append instead.
        append();
        return;
    }
    if (modifySql_.join(QString()).trimmed().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (beforeEdit)
        beforeEdit(*this);
    editBuffer_ = row(current_);
    // oldValues_ feeds the OLD_ parameters of the modify SQL.
    oldValues_ = editBuffer_;
    state_ = DataSetState::Edit;
    modified_ = false;
    notify();
}

Statement& DataSet::modificationStatement(const QString& text, Transaction& tr)
{
    // Statements are cached by text and prepared in the transaction given the first time.
    for (auto& s : modifications_) {
        if (s->sql() == text)
            return *s;
    }
    modifications_.push_back(std::make_unique<Statement>(*database_, tr, text));
    return *modifications_.back();
}

void DataSet::bindFromRecord(Statement& statement, Params& bound, const std::vector<Value>& values,
                             const std::vector<Value>& oldValues)
{
    bound.reset(statement.parsed().names);
    for (int i = 0; i < bound.count(); ++i) {
        Param& p = bound.at(i);
        QString name = p.name();
        // A name such as OLD_ID binds field ID from oldValues; a bare ID binds the new value.
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        if (old)
            name = name.mid(4);
        Field* f = findField(name);
        if (!f)
            fail(QStringLiteral("No field for parameter '%1'").arg(p.name()));
        p.setValue((old ? oldValues : values)[size_t(f->index())]);
    }
}

void DataSet::execModification(const QStringList& sqlLines, const std::vector<Value>& values,
                               const std::vector<Value>& oldValues)
{
    Transaction* tr = transaction();
    if (!tr)
        fail(QStringLiteral("Transaction not assigned"));
    tr->ensureActive();
    Statement& statement = modificationStatement(sqlLines.join('\n'), *tr);
    Params bound;
    bindFromRecord(statement, bound, values, oldValues);
    statement.execute(*tr, bound);
    statement.closeCursor();
    rowsAffected_ = statement.rowsAffected();
    // The row read is no longer there as it was read: reporting success would lose the
    // user's change (or another workstation's) without a word.
    if (rowsAffected_ == 0 && statement.updatesOrDeletes())
        throw EDatabaseError(rowGoneMessage_);
}

void DataSet::refreshRow(std::vector<Value>& row)
{
    // Without refresh SQL the row keeps the values that were posted.
    if (refreshSql_.join(QString()).trimmed().isEmpty())
        return;
    Transaction* tr = transaction();
    Statement& statement = modificationStatement(refreshSql_.join('\n'), *tr);
    Params bound;
    // The row feeds both new and old parameters, since the refresh reads it as it now stands.
    bindFromRecord(statement, bound, row, row);
    statement.execute(*tr, bound);
    std::vector<Value> fresh;
    const bool found = statement.fetch(fresh);
    statement.closeCursor();
    if (!found)
        return;
    const auto& columns = statement.columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        // Result columns are matched to fields by alias; calculated fields are recomputed
        // afterwards.
        if (Field* f = findField(columns[c].alias); f && !f->calculated_)
            row[size_t(f->index())] = fresh[c];
    }
    calculate(row);
}

void DataSet::post()
{
    checkActive();
    if (!isEditing(state_))
        return;
    // Controls write what they hold before the checks see the record.
    writeControls();
    if (beforePost)
        beforePost(*this);
    // Calculated fields never block a post, even when they look required.
    for (const auto& f : fields_) {
        if (f->required_ && !f->calculated_ && editBuffer_[size_t(f->index_)].isNull())
            fail(QStringLiteral("Le champ '%1' doit être renseigné").arg(f->fieldName_));
    }
    if (state_ == DataSetState::Insert) {
        // If the write throws, the state and buffer stay as they were so the user can correct and
        // post again.
        execModification(insertSql_, editBuffer_, editBuffer_);
        refreshRow(editBuffer_);
        // A stale place is clamped: insertedAt_ 8 with 5 rows held stores the row at index 5.
        const int at = std::clamp(insertedAt_, 0, rowCount());
        insertRow(at, editBuffer_);
        current_ = at;
    } else {
        execModification(modifySql_, editBuffer_, oldValues_);
        refreshRow(editBuffer_);
        storeRow(current_, editBuffer_);
    }
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
    eof_ = bof_ = false;
    if (afterPost)
        afterPost(*this);
    notify();
}

void DataSet::cancel()
{
    if (!isEditing(state_))
        return;
    const bool inserting = state_ == DataSetState::Insert;
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
    if (inserting)
        rowsChanged(RowsChange::Kind::Removed, insertedAt_, 1);
    notify();
}

void DataSet::deleteRecord()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        // A pending insert has nothing on the server, so discarding it is the whole deletion.
        cancel();
        return;
    }
    // A pending edit is discarded, not posted, before the row is deleted.
    cancel();
    if (rowCount() == 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (deleteSql_.join(QString()).trimmed().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (beforeDelete)
        beforeDelete(*this);
    const std::vector<Value> gone = row(current_);
    execModification(deleteSql_, gone, gone);
    eraseRow(current_);
    rowsChanged(RowsChange::Kind::Removed, current_, 1);
    // The row after the deleted one takes its index, fetched if needed; otherwise the cursor steps
    // back: deleting index 2 of 3 fetched rows leaves current_ at 1, and deleting the only row
    // leaves -1.
    if (current_ >= rowCount() && !fetchOne())
        current_ = rowCount() - 1;
    eof_ = rowCount() == 0;
    bof_ = current_ <= 0;
    if (afterDelete)
        afterDelete(*this);
    notify();
}

void DataSet::refresh()
{
    checkBrowse();
    // With refresh SQL only the current row is read again; otherwise the whole set is reopened.
    if (!refreshSql_.join(QString()).trimmed().isEmpty()) {
        if (current_ >= 0) {
            std::vector<Value> fresh = row(current_);
            refreshRow(fresh);
            storeRow(current_, fresh);
        }
    } else {
        const int at = recNo();
        close();
        open();
        // open() already stands on the first record, so only a later one needs moving to.
        if (at > 1)
            setRecNo(at);
    }
    notify();
}

// --- data source ---------------------------------------------------------------

DataSource::DataSource(DataSet* dataSet)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    setDataSet(nullptr);
}

// Unlinking from the old set first keeps a source in at most one list, and the destructor's call
// means no set calls a destroyed source.
void DataSource::setDataSet(DataSet* dataSet)
{
    if (dataSet_)
        dataSet_->sources_.erase(std::remove(dataSet_->sources_.begin(), dataSet_->sources_.end(), this),
                                 dataSet_->sources_.end());
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
}

}  // namespace varen::db
