#pragma once
// The table model that data-aware widgets put between themselves and a dataset.
//
// Rows are the dataset's records as it reads them (more are fetched as a view scrolls;
// the values shown, calculated fields and look-up texts included, come from what was
// read, so showing a row runs no statement). While the dataset inserts, the new record
// is a row of its own at its insertion point. Columns are a list of fields, each with
// its title, width, alignment, kind and editing rules (Column).
//
// One current row: the model's current row IS the dataset's current record. Moving the
// dataset (navigator, code) makes the model report currentRowChanged; asking the model
// for another row (setCurrentRow, or setData on another row) moves the dataset, which
// first posts a pending edit (an insert nobody typed into is dropped instead). When
// that post fails (a BeforePost check raising, a
// required field, the database refusing) the error is shown through
// platform::dialogs(), the record stays in Edit or Insert state and nothing moves.
//
// Editing: setData on a cell puts the dataset in Edit (a value equal to the current one
// changes nothing), submit() posts, revert() cancels: item views call them when an
// editor closes with Enter, resp. Escape. When the dataset is reopened the model resets
// itself; refresh() reopens it and comes back to the record that was current.
//
// The model holds no Qt Widgets: tests drive it without a view, and the widgets of this
// layer (DataGrid, PanelGrid) only present what it decides. Item views connect their
// selection's currentRowChanged to the model's submit(); a view of this model other than
// DataGrid should drop that connection, or the record being inserted is posted as soon as
// the view follows it (moving the dataset posts anyway).
#include "platform/db/dataset.h"
#include "platform/widgets/lookup_list.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace varen::widgets {

class DataSetModel;

enum class ColumnKind {
    Text,  // the field's text, edited in a line
    CheckBox,  // a box, checked when the field holds checkedValue; a click toggles it
    Lookup,  // the field is a key; the text shown comes from a LookupList, chosen in a drop-down
    RowList,  // chosen in a drop-down whose values a callback gives for the current row
    PickList,  // chosen in a drop-down of fixed values, or typed
    Ellipsis,  // read-only text with a button that calls onEllipsis
};

// One row as the dataset read it, without moving to it: for hints and panel texts.
class RecordView {
public:
    RecordView(const DataSetModel& model, int row) : model_(&model), row_(row) {}
    int row() const { return row_; }
    // Null / empty when the field does not exist.
    db::Value value(const QString& fieldName) const;
    QString text(const QString& fieldName) const { return value(fieldName).toString(); }

private:
    const DataSetModel* model_;
    int row_;
};

struct Column {
    QString field;  // for a Lookup column, the key field of the edited dataset
    QString title;  // "\n" splits it over two lines
    int width = 80;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool readOnly = false;
    ColumnKind kind = ColumnKind::Text;
    QColor background;  // of the cells; invalid: the grid's own
    QString titleHint;  // tooltip of the title
    QColor titleColor;  // of the title text; invalid: the header's own
    std::function<QString(const RecordView&)> cellHint;  // tooltip of each cell

    QString checkedValue = QStringLiteral("O");  // CheckBox
    QString uncheckedValue = QStringLiteral("N");
    QStringList pickList;  // PickList
    std::shared_ptr<LookupList> lookup;  // Lookup
    // Lookup: the name a form gives the look-up field the column shows (LIB_ARTOF), when
    // something goes by it (the utility module's protection of central fields).
    QString lookupName;
    std::function<QStringList(db::DataSet&)> rowChoices;  // RowList, dataset on the row
    std::function<void(db::DataSet&)> onEllipsis;  // Ellipsis, dataset on the row
    int dropDownRows = 8;  // rows the drop-down shows at once
    int dropDownWidth = 0;  // pixels; 0: as wide as the column

    static Column text(QString field, QString title, int width = 80);
    static Column checkBox(QString field, QString title, int width = 40);
    static Column lookupOf(QString keyField, QString title, std::shared_ptr<LookupList> list, int rows = 8,
                           int width = 120);
    static Column rowList(QString field, QString title, std::function<QStringList(db::DataSet&)> choices, int rows = 8,
                          int width = 120);
    static Column picks(QString field, QString title, QStringList values, int width = 80);
    static Column ellipsis(QString field, QString title, std::function<void(db::DataSet&)> onClick, int width = 160);
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(db::DataSet* dataSet);
    // Null when none was given or it was destroyed.
    db::DataSet* dataSet() const { return source_.dataSet(); }

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return columns_; }
    const Column& column(int c) const { return columns_.at(size_t(c)); }
    int columnOfField(const QString& fieldName) const;  // -1 when no column shows it
    // The dataset's field behind a column; null when the dataset has no such field.
    db::Field* fieldOf(int column) const;

    // Change one column in place, without resetting the model: the view keeps its widths
    // and hidden columns. Out-of-range columns are ignored.
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnTitleColor(int column, const QColor& color);

    // A read-only model edits nothing (check boxes included) and offers no ellipsis.
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }

    // What identifies a record when refresh() reopens the dataset (see
    // reopenKeepingRecord for the default).
    void setKeyFields(QStringList fields) { keyFields_ = std::move(fields); }

    // The dataset's current record as a row; -1 when there is none.
    int currentRow() const;
    // Moves the dataset; false (the error shown) when the pending edit could not be posted.
    bool setCurrentRow(int row);
    bool isEditing() const;
    // Puts the dataset in Edit (before the first change typed in an editor).
    bool beginEdit();
    bool post();
    bool cancel();
    // Reopens the dataset, back on the record that was current when it is still there.
    bool refresh();

    // Cell behaviour, for views and tests.
    bool isEditable(const QModelIndex& index) const;
    bool isChecked(const QModelIndex& index) const;
    bool toggleCheck(const QModelIndex& index);
    bool hasDropDown(const QModelIndex& index) const;
    // What the drop-down of a Lookup, RowList or PickList cell offers (RowList asks its
    // callback on that row, moving there first).
    QStringList choices(const QModelIndex& index);
    bool hasEllipsis(const QModelIndex& index) const;
    // Moves to the row, then calls the column's onEllipsis.
    bool pressEllipsis(const QModelIndex& index);

    // The text a cell shows (the looked-up text for a Lookup column).
    QString cellText(int row, int column) const;
    // A field's value in a row, pending edits of the current record included.
    db::Value valueAt(int row, int fieldIndex) const;
    RecordView record(int row) const { return RecordView(*this, row); }

    // Writes a cell (for a Lookup cell, the key chosen), moving to its row and putting
    // the dataset in Edit; throws what the data layer throws. setData() is the same with
    // the error shown instead.
    void writeCell(const QModelIndex& index, const QVariant& value);
    // Shows an error the way every widget of this layer does.
    static void showError(const std::exception& e);

    // Asked before each post of the dataset: a view writes the edit its open editor holds
    // (throwing refuses the post).
    std::function<void()> writePendingEdit;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Reads rows by batches, as views need them.
    void fetchMore(const QModelIndex& parent) override;
    // Reads rows until there are that many (or no more).
    void fetchUpTo(int rows);
    bool submit() override;
    void revert() override;

    // True while the model reports rows appearing or going: the current row of a view
    // may move then without the dataset moving.
    bool changingRows() const { return changingRows_ > 0; }

signals:
    void currentRowChanged(int row);
    // Opened, closed, or entered / left Edit or Insert.
    void stateChanged();

private:
    void rowsChange(const db::RowsChange& change);
    void recordChange(db::Field* changed);
    void reset();
    void resolveFields();
    int viewRowCount() const;
    int fieldIndexOf(int column) const;
    bool canModify() const;
    void lookupChanged();

    db::DataSource source_;
    std::vector<Column> columns_;
    std::vector<int> fieldIndex_;
    QStringList keyFields_;
    int rows_ = 0;
    int lastCurrent_ = -1;
    db::DataSetState lastState_ = db::DataSetState::Inactive;
    bool rowsMoved_ = false;
    bool readOnly_ = false;
    int changingRows_ = 0;
    std::vector<QMetaObject::Connection> lookupConnections_;
};

// Closes and opens the dataset (leaving a pending edit first: posted, or dropped when
// untouched), then goes back to the record that was current, found by its key fields,
// or else to the same row number. Without key fields given, the key is what the dataset's own statements locate a
// record by (their OLD_ parameters), or else every field read from a table. Raises what
// the data layer raises.
void reopenKeepingRecord(db::DataSet& dataSet, const QStringList& keyFields = {});

// Posts the record being edited or inserted, if any, as a window's OK button does before
// it keeps the work; false (the error shown as the widgets show errors) when the post is
// refused, the record left in its state.
bool postPending(db::DataSet* dataSet);

}  // namespace varen::widgets
