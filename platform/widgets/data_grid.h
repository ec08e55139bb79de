#pragma once
// The data-aware grid: a table view on a DataSetModel (which it owns) with the column
// kinds of Column: check boxes drawn from "O"/"N" values (a click toggles them),
// look-up, per-row and fixed drop-downs, read-only cells with an ellipsis button,
// title and cell hints.
//
// The grid's current row is the dataset's current record (see DataSetModel): clicking
// or moving with the keys to another row moves the dataset, which posts the row being
// edited first; when that post fails the error is shown and the grid stays where it
// was. Typing in a cell puts the dataset in Edit; Enter posts (with or without an editor
// open), Escape cancels; a post started elsewhere (a navigator) first takes the text of
// the editor open in the grid. The grid decides nothing else: a title click only emits
// titleClicked (the caller sorts if it wants), a current-row change emits
// currentRowChanged.
#include "platform/widgets/dataset_model.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace varen::widgets {

class DataGrid;

// Paints and edits the cells of a DataGrid according to their column's kind.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(DataGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The editor open in the grid (at most one) and its cell.
    QWidget* openEditor() const { return editor_; }
    QModelIndex openEditorIndex() const { return editorIndex_; }
    // What an editor holds, as the model takes it; null when the user chose nothing.
    QVariant editorValue(QWidget* editor, const QModelIndex& index) const;

    // The button drawn at the right of a cell (drop-down arrow, ellipsis).
    static QRect buttonRect(const QRect& cell);

private:
    bool showsButton(const QModelIndex& index) const;

    DataGrid* grid_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex editorIndex_;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;
    using QTableView::edit;

    DataSetModel& dataModel() const { return *model_; }
    DataGridDelegate& delegate() const { return *delegate_; }
    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return model_->dataSet(); }
    // Sets the columns and their widths.
    void setColumns(std::vector<Column> columns);
    void setReadOnly(bool on);
    bool isReadOnly() const { return model_->isReadOnly(); }
    void setRowHeight(int pixels);
    void setTitleHeight(int pixels);

    // Where the drop-down or ellipsis button of a cell is drawn, in viewport coordinates.
    QRect buttonRect(const QModelIndex& index) const;
    // Opens the cell's editor and, for a drop-down, its list.
    bool openDropDown(const QModelIndex& index);
    // Whether the last mouse press moved to another row (its release then only lands
    // there: the cell's button was not on screen when it was pressed).
    bool pressMovedRow() const { return pressMovedRow_; }

signals:
    void titleClicked(int column);
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyboardSearch(const QString&) override {}

private:
    void followDataSet(int row);
    void closeOpenEditor();
    void applyColumnWidths();

    DataSetModel* model_;
    DataGridDelegate* delegate_;
    bool following_ = false;
    bool pressMovedRow_ = false;
    int pressColumn_ = -1;  // while a mouse press moves the dataset
};

}  // namespace varen::widgets
