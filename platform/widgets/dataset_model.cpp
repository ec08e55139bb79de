/*
 * Exposes a db::DataSet as a Qt table model. Rows are the dataset's records, plus one while a
 * record is being inserted, and columns are Column descriptions matched to fields by name.
 * Callbacks on a DataSource drive it. Row changes become insert, remove or reset notifications.
 * Record changes repaint the affected rows and emit stateChanged and currentRowChanged. The
 * update-record callback lets the grid write its pending editor value before a post. Edits run
 * setData → writeCell → the field, starting Edit if needed. Moves go through setCurrentRow, which
 * leaves the record being edited first. Every dataset error is caught and shown in a message
 * dialog, and the call returns false.
 */
#include "platform/widgets/dataset_model.h"

#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <algorithm>

namespace varen::widgets {
namespace {

bool editing(const db::DataSet* ds)
{
    return ds && (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert);
}

bool hasText(const QStringList& lines)
{
    // The SQL lines count only when, joined together, they hold something other than blanks.
    return !lines.join(QString()).trimmed().isEmpty();
}

// Rows fetched at a time when a view scrolls past what was read.
constexpr int kFetchBatch = 64;

}  // namespace

// --- columns --------------------------------------------------------------------

Column Column::text(QString field, QString title, int width)
{
    Column c;
    c.field = std::move(field);
    c.title = std::move(title);
    c.width = width;
    return c;
}

Column Column::checkBox(QString field, QString title, int width)
{
    Column c = text(std::move(field), std::move(title), width);
    c.kind = ColumnKind::CheckBox;
    // Check-box columns are centred, matching the centred box the grid paints.
    c.alignment = Qt::AlignCenter;
    return c;
}

// The column is bound to the key field: cells show the list's text for the key, and writeCell
// stores the key of the chosen text.
Column Column::lookupOf(QString keyField, QString title, std::shared_ptr<LookupList> list, int rows, int width)
{
    Column c = text(std::move(keyField), std::move(title), width);
    c.kind = ColumnKind::Lookup;
    c.lookup = std::move(list);
    c.dropDownRows = rows;
    return c;
}

Column Column::rowList(QString field, QString title, std::function<QStringList(db::DataSet&)> choices, int rows,
                       int width)
{
    Column c = text(std::move(field), std::move(title), width);
    c.kind = ColumnKind::RowList;
    c.rowChoices = std::move(choices);
    c.dropDownRows = rows;
    return c;
}

Column Column::picks(QString field, QString title, QStringList values, int width)
{
    Column c = text(std::move(field), std::move(title), width);
    c.kind = ColumnKind::PickList;
    c.pickList = std::move(values);
    // The drop-down shows every value. For example, 3 values give 3 rows, and an empty list still
    // gives 1.
    c.dropDownRows = std::max(1, int(c.pickList.size()));
    return c;
}

Column Column::ellipsis(QString field, QString title, std::function<void(db::DataSet&)> onClick, int width)
{
    Column c = text(std::move(field), std::move(title), width);
    c.kind = ColumnKind::Ellipsis;
    // Ellipsis columns are never typed into; isEditable also refuses them whatever readOnly says.
    c.readOnly = true;
    c.onEllipsis = std::move(onClick);
    return c;
}

db::Value RecordView::value(const QString& fieldName) const
{
    db::DataSet* ds = model_->dataSet();
    if (!ds)
        return {};
    // An unknown field name, like a missing dataset, gives an empty Value.
    db::Field* f = ds->findField(fieldName);
    return f ? model_->valueAt(row_, f->index()) : db::Value();
}

// --- model ----------------------------------------------------------------------

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The source's callbacks are plain functions holding this. The destructor clears them so the
    // source cannot call into a destroyed model.
    source_.onRowsChange = [this](db::DataSource&, const db::RowsChange& c) { rowsChange(c); };
    source_.onDataChange = [this](db::DataSource&, db::Field* f) { recordChange(f); };
    source_.onUpdateRecord = [this](db::DataSource&) {
        if (writePendingEdit)
            writePendingEdit();
    };
}

DataSetModel::~DataSetModel()
{
    source_.onRowsChange = nullptr;
    source_.onDataChange = nullptr;
    source_.onUpdateRecord = nullptr;
}

void DataSetModel::setDataSet(db::DataSet* dataSet)
{
    source_.setDataSet(dataSet);
    // reset resolves the columns' fields against the new dataset and re-reads the row count.
    reset();
}

void DataSetModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    // Each column with a list gets its own connection, so two columns sharing one list connect it
    // twice.
    for (auto& c : lookupConnections_)
        disconnect(c);
    lookupConnections_.clear();
    columns_ = std::move(columns);
    for (const Column& c : columns_) {
        if (c.lookup)
            lookupConnections_.push_back(
                connect(c.lookup.get(), &LookupList::changed, this, &DataSetModel::lookupChanged));
    }
    // Done inside the reset so views re-query the new columns only once the field indexes match
    // them.
    resolveFields();
    endResetModel();
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        // Matching ignores case, and the first column using the field wins.
        if (columns_[i].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

db::Field* DataSetModel::fieldOf(int column) const
{
    const int fi = fieldIndexOf(column);
    return fi < 0 ? nullptr : &dataSet()->field(fi);
}

void DataSetModel::setColumnReadOnly(int column, bool readOnly)
{
    if (column < 0 || column >= int(columns_.size()) || columns_[size_t(column)].readOnly == readOnly)
        return;
    columns_[size_t(column)].readOnly = readOnly;
    // Views repaint the column only when its state actually changed and there are rows to show.
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column));
}

void DataSetModel::setColumnTitleColor(int column, const QColor& color)
{
    if (column < 0 || column >= int(columns_.size()))
        return;
    columns_[size_t(column)].titleColor = color;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setReadOnly(bool on)
{
    if (on == readOnly_)
        return;
    readOnly_ = on;
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
}

void DataSetModel::resolveFields()
{
    // Every column starts at -1, meaning no field; with no dataset all stay -1.
    fieldIndex_.assign(columns_.size(), -1);
    db::DataSet* ds = dataSet();
    if (!ds)
        return;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (db::Field* f = ds->findField(columns_[i].field))
            fieldIndex_[i] = f->index();
    }
}

int DataSetModel::fieldIndexOf(int column) const
{
    if (column < 0 || column >= int(fieldIndex_.size()))
        return -1;
    db::DataSet* ds = dataSet();
    // A column that did not resolve is tried again on each call, but only once its field now
    // exists; a field that never appears costs only the lookup.
    if (fieldIndex_[size_t(column)] < 0 && ds && ds->findField(columns_[size_t(column)].field)) {
        // Fields appear once the statement is prepared, which may follow setColumns.
        const_cast<DataSetModel*>(this)->resolveFields();
    }
    return fieldIndex_[size_t(column)];
}

int DataSetModel::viewRowCount() const
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return 0;
    // While inserting, the new record adds one row: 10 records in Insert state give 11 rows.
    return ds->recordCount() + (ds->state() == db::DataSetState::Insert ? 1 : 0);
}

void DataSetModel::reset()
{
    // changingRows_ is a depth counter that stays non-zero while the reset runs; the grid's
    // currentChanged ignores view moves made meanwhile.
    ++changingRows_;
    beginResetModel();
    resolveFields();
    rows_ = viewRowCount();
    endResetModel();
    --changingRows_;
    db::DataSet* ds = dataSet();
    // Saving the state before recordChange means the reset itself never emits stateChanged.
    // rowsMoved_ makes it emit currentRowChanged even when the row number is unchanged.
    lastState_ = ds ? ds->state() : db::DataSetState::Inactive;
    rowsMoved_ = true;
    recordChange(nullptr);
}

void DataSetModel::rowsChange(const db::RowsChange& change)
{
    const int expected = viewRowCount();
    // A reset from the source reads everything again. With a dataset, currentRowChanged waits for
    // the next record change, which sees rowsMoved_.
    if (change.kind == db::RowsChange::Kind::Reset) {
        ++changingRows_;
        beginResetModel();
        resolveFields();
        rows_ = expected;
        endResetModel();
        --changingRows_;
        rowsMoved_ = true;
        if (!dataSet())
            recordChange(nullptr);
        return;
    }
    // The change covers rows first through last. For example, first 4 and count 2 give rows 4 and
    // 5.
    const int last = change.first + change.count - 1;
    ++changingRows_;
    // An insertion is placed only if it lands within 0 to rows_ and brings the count to what the
    // dataset reports. With rows_ = 10, an insertion at 10 of 1 row is placed when the dataset now
    // gives 11.
    if (change.kind == db::RowsChange::Kind::Inserted && change.first >= 0 && change.first <= rows_
        && rows_ + change.count == expected) {
        beginInsertRows(QModelIndex(), change.first, last);
        rows_ += change.count;
        endInsertRows();
    } else if (change.kind == db::RowsChange::Kind::Removed && change.first >= 0 && last < rows_
               && rows_ - change.count == expected) {
        beginRemoveRows(QModelIndex(), change.first, last);
        rows_ -= change.count;
        endRemoveRows();
    } else {
        // Out of step (a change this model cannot place): read everything again.
        beginResetModel();
        rows_ = expected;
        endResetModel();
    }
    --changingRows_;
    rowsMoved_ = true;
}

void DataSetModel::recordChange(db::Field* changed)
{
    const int cur = currentRow();
    const int columns = int(columns_.size());
    // A field change repaints only the current row, with no signals about state or position.
    if (changed) {
        if (cur >= 0 && cur < rows_ && columns > 0)
            emit dataChanged(index(cur, 0), index(cur, columns - 1));
        return;
    }
    db::DataSet* ds = dataSet();
    const db::DataSetState state = ds ? ds->state() : db::DataSetState::Inactive;
    const int previous = lastCurrent_;
    const bool moved = cur != previous || rowsMoved_;
    lastCurrent_ = cur;
    rowsMoved_ = false;
    // Both the row left and the row reached are repainted along with their header section, which
    // carries the record marker. Rows out of range are skipped, such as -1 or a row just removed.
    for (int r : {previous, cur}) {
        if (r >= 0 && r < rows_) {
            if (columns > 0)
                emit dataChanged(index(r, 0), index(r, columns - 1));
            emit headerDataChanged(Qt::Vertical, r, r);
        }
    }
    // stateChanged fires only on an actual change of state since the last report.
    if (state != lastState_) {
        lastState_ = state;
        emit stateChanged();
    }
    if (moved)
        emit currentRowChanged(cur);
}

void DataSetModel::lookupChanged()
{
    if (rows_ == 0)
        return;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Only the text and tooltip roles are refreshed, and only in lookup columns.
        if (columns_[c].kind == ColumnKind::Lookup)
            emit dataChanged(index(0, int(c)), index(rows_ - 1, int(c)), {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

// --- current row and editing -------------------------------------------------------

int DataSetModel::currentRow() const
{
    // While inserting, the current row is the insertion point. Otherwise recNo, which counts from
    // 1, maps to a row from 0. An empty dataset has no current row: -1.
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return -1;
    if (ds->state() == db::DataSetState::Insert)
        return ds->insertionPoint();
    return ds->recordCount() == 0 ? -1 : ds->recNo() - 1;
}

bool DataSetModel::isEditing() const
{
    return editing(dataSet());
}

void DataSetModel::showError(const std::exception& e)
{
    // The project's own exceptions show their message; any other exception shows what() read as
    // UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    platform::dialogs().message(own ? own->message() : QString::fromUtf8(e.what()), platform::MsgButtons::Ok,
                                platform::MsgKind::Error);
}

bool DataSetModel::setCurrentRow(int row)
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || row < 0 || row >= rows_)
        return false;
    // Staying on the same row is not a move: nothing is posted or checked.
    if (row == currentRow())
        return true;
    try {
        // Leaving the record first (posted, or an untouched insert dropped): rows and
        // records match again.
        ds->checkBrowseMode();
        // setRecNo counts from 1: row 0 is record 1.
        ds->setRecNo(row + 1);
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::beginEdit()
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return false;
    // A dataset already in Edit or Insert is left as is and counts as success.
    if (editing(ds))
        return true;
    try {
        ds->edit();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::post()
{
    return postPending(dataSet());
}

bool postPending(db::DataSet* ds)
{
    // A null dataset, or one not editing, has nothing to post and counts as success.
    if (!editing(ds))
        return true;
    try {
        ds->post();
    } catch (const std::exception& e) {
        DataSetModel::showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::cancel()
{
    db::DataSet* ds = dataSet();
    if (!editing(ds))
        return true;
    try {
        ds->cancel();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::refresh()
{
    db::DataSet* ds = dataSet();
    if (!ds)
        return false;
    try {
        // keyFields_ may be empty; reopenKeepingRecord then finds key fields itself.
        reopenKeepingRecord(*ds, keyFields_);
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::canModify() const
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return false;
    // An empty dataset, or one inserting, needs an insert statement. A browsed record needs a
    // modify statement.
    if (ds->state() == db::DataSetState::Insert || ds->recordCount() == 0)
        return hasText(ds->insertSql());
    return hasText(ds->modifySql());
}

bool DataSetModel::isEditable(const QModelIndex& index) const
{
    // Each check must pass in turn: the model is writable, the column is writable and not an
    // ellipsis, it has a field, that field is not calculated, and the dataset can modify.
    if (!index.isValid() || readOnly_ || index.column() >= int(columns_.size()))
        return false;
    const Column& c = columns_[size_t(index.column())];
    if (c.readOnly || c.kind == ColumnKind::Ellipsis)
        return false;
    const int fi = fieldIndexOf(index.column());
    if (fi < 0 || dataSet()->field(fi).calculated())
        return false;
    return canModify();
}

bool DataSetModel::isChecked(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const int fi = fieldIndexOf(index.column());
    // The cell is checked only when the field's text equals checkedValue exactly. A cell with no
    // field is never checked.
    return fi >= 0 && valueAt(index.row(), fi).toString() == columns_[size_t(index.column())].checkedValue;
}

bool DataSetModel::toggleCheck(const QModelIndex& index)
{
    if (!isEditable(index) || columns_[size_t(index.column())].kind != ColumnKind::CheckBox)
        return false;
    const Column& c = columns_[size_t(index.column())];
    // A toggle goes through setData, so errors are shown there, and the record enters Edit as with
    // typing.
    return setData(index, isChecked(index) ? c.uncheckedValue : c.checkedValue, Qt::EditRole);
}

bool DataSetModel::hasDropDown(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return false;
    const ColumnKind k = columns_[size_t(index.column())].kind;
    // Only editable cells offer their list, so a read-only grid or column shows no arrow.
    return (k == ColumnKind::Lookup || k == ColumnKind::RowList || k == ColumnKind::PickList) && isEditable(index);
}

QStringList DataSetModel::choices(const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return {};
    const Column& c = columns_[size_t(index.column())];
    switch (c.kind) {
        case ColumnKind::PickList:
            return c.pickList;
        case ColumnKind::Lookup:
            return c.lookup ? c.lookup->texts() : QStringList();
        case ColumnKind::RowList:
            // The row list is computed from the dataset's current record, so the dataset moves to
            // this row first. A refused move, like a failing callback, gives an empty list.
            if (!c.rowChoices || !setCurrentRow(index.row()))
                return {};
            try {
                return c.rowChoices(*dataSet());
            } catch (const std::exception& e) {
                showError(e);
                return {};
            }
        default:
            return {};
    }
}

bool DataSetModel::hasEllipsis(const QModelIndex& index) const
{
    if (!index.isValid() || readOnly_ || index.column() >= int(columns_.size()))
        return false;
    const Column& c = columns_[size_t(index.column())];
    db::DataSet* ds = dataSet();
    // Ellipsis columns are read-only, so this does not ask isEditable; a read-only model still
    // hides the button.
    return c.kind == ColumnKind::Ellipsis && c.onEllipsis && ds && ds->active() && index.row() < rows_;
}

bool DataSetModel::pressEllipsis(const QModelIndex& index)
{
    if (!hasEllipsis(index) || !setCurrentRow(index.row()))
        return false;
    // The callback may free or replace the column list: it runs from a copy.
    const auto callback = columns_[size_t(index.column())].onEllipsis;
    try {
        callback(*dataSet());
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

db::Value DataSetModel::valueAt(int row, int fieldIndex) const
{
    // Rows outside the view, a field index of -1 or an inactive dataset all give an empty Value.
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || row < 0 || row >= rows_ || fieldIndex < 0)
        return {};
    // The row being edited is read from the record buffer, so typed values show before a post.
    if (editing(ds) && row == currentRow())
        return ds->currentValue(fieldIndex);
    const int inserting = ds->insertionPoint();
    // Rows below the row being inserted shift up by one in the dataset. With insertion point 3,
    // view row 5 reads dataset row 4.
    return ds->rowValue(inserting >= 0 && row > inserting ? row - 1 : row, fieldIndex);
}

QString DataSetModel::cellText(int row, int column) const
{
    const int fi = fieldIndexOf(column);
    if (fi < 0)
        return {};
    const db::Value v = valueAt(row, fi);
    const Column& c = columns_[size_t(column)];
    // Lookup cells show the list's text for the stored key. With no list they show nothing.
    if (c.kind == ColumnKind::Lookup)
        return c.lookup ? c.lookup->text(v) : QString();
    return v.toString();
}

void DataSetModel::writeCell(const QModelIndex& index, const QVariant& value)
{
    if (!isEditable(index))
        throw EDatabaseError(QStringLiteral("Champ en lecture seule"));
    db::DataSet* ds = dataSet();
    // A cell on another row moves the dataset there first, posting any pending record.
    if (index.row() != currentRow()) {
        ds->checkBrowseMode();
        ds->setRecNo(index.row() + 1);
    }
    db::Field& f = ds->field(fieldIndexOf(index.column()));
    QString text = value.toString();
    const Column& c = columns_[size_t(index.column())];
    // The chosen text is swapped for the key at the same position. With texts ["Red", "Blue"] and
    // keys ["R", "B"], "Blue" stores "B". Text not in the list is stored as typed.
    if (c.kind == ColumnKind::Lookup && c.lookup) {
        // The drop-down hands the text chosen; the field takes that row's key.
        const QStringList texts = c.lookup->texts();
        const qsizetype at = texts.indexOf(text);
        if (at >= 0)
            text = c.lookup->keys().at(at);
    }
    // Writing the value the field already holds is skipped, so the record does not enter Edit for
    // nothing.
    if (f.asString() == text)
        return;
    if (!editing(ds))
        ds->edit();
    f.setAsString(text);
}

// --- QAbstractItemModel -------------------------------------------------------------

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(columns_.size()))
        return {};
    const Column& c = columns_[size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            // Check-box cells have no text; the delegate paints the box from isChecked.
            if (c.kind == ColumnKind::CheckBox)
                return {};
            return cellText(index.row(), index.column());
        case Qt::EditRole: {
            // Lookup cells hand their text for editing, so the combo can find it among the list's
            // texts.
            if (c.kind == ColumnKind::Lookup)
                return cellText(index.row(), index.column());
            const int fi = fieldIndexOf(index.column());
            return fi < 0 ? QString() : valueAt(index.row(), fi).toString();
        }
        case Qt::CheckStateRole:
            if (c.kind != ColumnKind::CheckBox)
                return {};
            return isChecked(index) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return int(c.alignment);
        case Qt::BackgroundRole:
            return c.background.isValid() ? QVariant(c.background) : QVariant();
        case Qt::ToolTipRole:
            if (c.cellHint) {
                // The hint callback gets a RecordView of the row; an empty hint shows no tooltip.
                const QString hint = c.cellHint(record(index.row()));
                if (!hint.isEmpty())
                    return hint;
            }
            return {};
        default:
            return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(columns_.size()))
            return {};
        const Column& c = columns_[size_t(section)];
        switch (role) {
            case Qt::DisplayRole:
                return c.title;
            case Qt::ToolTipRole:
                return c.titleHint.isEmpty() ? QVariant() : QVariant(c.titleHint);
            case Qt::TextAlignmentRole:
                return int(c.titleAlignment);
            case Qt::ForegroundRole:
                return c.titleColor.isValid() ? QVariant(c.titleColor) : QVariant();
            default:
                return {};
        }
    }
    if (role == Qt::DisplayRole) {
        // The row marker: current record, being edited, being inserted.
        if (section != currentRow())
            return QString();
        switch (dataSet()->state()) {
            case db::DataSetState::Edit:
                return QStringLiteral("\u270E");
            case db::DataSetState::Insert:
                return QStringLiteral("*");
            default:
                return QStringLiteral("\u25B6");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(index)) {
        // Check boxes are user-checkable but never editable, so no text editor opens on them.
        if (columns_[size_t(index.column())].kind == ColumnKind::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        const Column& c = columns_[size_t(index.column())];
        if (c.kind != ColumnKind::CheckBox)
            return false;
        // A check state maps to the column's stored values: Qt::Checked writes checkedValue,
        // anything else uncheckedValue.
        v = value.toInt() == int(Qt::Checked) ? c.checkedValue : c.uncheckedValue;
    } else if (role != Qt::EditRole) {
        return false;
    }
    try {
        writeCell(index, v);
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    db::DataSet* ds = dataSet();
    // Views ask for more rows only while the dataset has some still unread.
    return !parent.isValid() && ds && ds->active() && !ds->allFetched();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        dataSet()->fetchMore(kFetchBatch);
    } catch (const std::exception& e) {
        showError(e);
    }
}

void DataSetModel::fetchUpTo(int rows)
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || ds->allFetched() || rows <= rows_)
        return;
    try {
        // Only the rows missing are requested: with rows_ at 100, asking for 150 fetches 50.
        ds->fetchMore(rows - rows_);
    } catch (const std::exception& e) {
        showError(e);
    }
}

bool DataSetModel::submit()
{
    // Item views call submit and revert on their own; the grid removes the automatic submit on row
    // changes.
    return post();
}

void DataSetModel::revert()
{
    cancel();
}

// --- reopening -------------------------------------------------------------------

void reopenKeepingRecord(db::DataSet& ds, const QStringList& keyFields)
{
    // An inactive dataset is only opened; there is no record to keep.
    if (!ds.active()) {
        ds.open();
        return;
    }
    // A pending edit is posted or dropped first, so closing cannot lose it silently and the values
    // read below are the stored ones.
    ds.checkBrowseMode();
    QStringList names = keyFields;
    // Without given keys, the key fields are the existing fields named by :OLD_ parameters in the
    // modify, delete and refresh statements. Each name is taken once, whatever its case.
    if (names.isEmpty()) {
        static const QRegularExpression oldParam(QStringLiteral(":OLD_(\\w+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QString statements = (ds.modifySql() + ds.deleteSql() + ds.refreshSql()).join(QLatin1Char('\n'));
        for (auto it = oldParam.globalMatch(statements); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (ds.findField(name) && !names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    }
    if (names.isEmpty()) {
        // Failing that, every stored field of a table is compared: not calculated, with a relation
        // name, and not a blob of either kind.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const db::Field& f = ds.field(i);
            if (!f.calculated() && !f.relationName().isEmpty() && f.dataType() != db::FieldType::Blob
                && f.dataType() != db::FieldType::TextBlob)
                names << f.fieldName();
        }
    }
    // An empty dataset records 0, and after reopening nothing is sought.
    const int recNo = ds.recordCount() > 0 ? ds.recNo() : 0;
    std::vector<db::Value> wanted;
    for (const QString& n : names)
        wanted.push_back(ds.fieldByName(n).value());
    ds.close();
    ds.open();
    if (recNo == 0)
        return;
    std::vector<int> at;
    for (const QString& n : names)
        at.push_back(ds.fieldByName(n).index());
    for (int r = 0;; ++r) {
        // Past the rows read so far, one more row is fetched at a time; the scan ends when nothing
        // more comes.
        if (r >= ds.recordCount() && ds.fetchMore(1) == 0)
            break;
        // With no key fields no row matches, so the whole dataset is read and the old position is
        // used.
        bool same = !names.isEmpty();
        for (size_t k = 0; same && k < at.size(); ++k)
            same = ds.rowValue(r, at[k]) == wanted[k];
        if (same) {
            // Row 0 is left as the reopen placed it; any other match is selected by its record
            // number.
            if (r > 0)
                ds.setRecNo(r + 1);
            return;
        }
    }
    // Without a match, the old record number is set again; record 1 needs no move.
    if (recNo > 1)
        ds.setRecNo(recNo);
}

}  // namespace varen::widgets
