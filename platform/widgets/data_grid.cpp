/*
 * Paints and edits the cells of a table view whose rows follow a DataSetModel's records. The
 * delegate draws check boxes and a trailing drop-down or ellipsis button on the current row. It
 * creates a combo box or line-edit editor by column kind and tracks the single open editor in
 * editor_ and editorIndex_. The grid makes every row change go through DataSetModel::setCurrentRow
 * before the view moves: mouse presses, cursor keys and programmatic current changes all do. When
 * the model reports a new record, followDataSet moves the view, with following_ stopping
 * currentChanged from moving the dataset back. Through writePendingEdit the model pulls the open
 * editor's text before a post.
 */
#include "platform/widgets/data_grid.h"

#include "platform/db/field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace varen::widgets {
namespace {

// Set on an editor once the user changed what it shows.
const char* const kUserChanged = "varenUserChanged";

}  // namespace

// --- delegate -------------------------------------------------------------------

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// The button is square up to 18 pixels wide and flush with the cell's right edge. For a cell with
// right edge 199 and height 22, w = 18, so the button spans x 182 to 199. A cell 14 high gets a
// 14-wide button.
QRect DataGridDelegate::buttonRect(const QRect& cell)
{
    const int w = std::min(cell.height(), 18);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Buttons appear only on the dataset's current row, and never on the cell whose editor is open,
// since the editor covers the whole cell. editor_ is a QPointer, so an editor already deleted
// reads as null here.
bool DataGridDelegate::showsButton(const QModelIndex& index) const
{
    const DataSetModel& m = grid_->dataModel();
    if (index.row() != m.currentRow() || (editor_ && editorIndex_ == index))
        return false;
    return m.hasEllipsis(index) || m.hasDropDown(index);
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DataSetModel& m = grid_->dataModel();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();

    // Check-box cells skip the text path entirely. The base item draws only the background and
    // selection, then a style check box is centred in the cell.
    if (m.column(index.column()).kind == ColumnKind::CheckBox) {
        // A box alone in the cell: checked for the checked value, greyed otherwise.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton box;
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, opt.widget);
        box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
        box.palette = opt.palette;
        // Only the checked state carries State_Enabled, so an unchecked box is drawn as disabled.
        box.state = m.isChecked(index) ? QStyle::State_On | QStyle::State_Enabled : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
        return;
    }

    const bool button = showsButton(index);
    // The text area stops one pixel left of the button so the text is not drawn under it.
    if (button)
        opt.rect.setRight(buttonRect(option.rect).left() - 1);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (!button)
        return;
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.palette = option.palette;
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    // A cell that has both an ellipsis and a drop-down shows the ellipsis, in the same order
    // editorEvent uses to decide what a click does.
    if (m.hasEllipsis(index)) {
        b.text = QString(QChar(0x2026));
        style->drawControl(QStyle::CE_PushButton, &b, painter, opt.widget);
    } else {
        style->drawControl(QStyle::CE_PushButtonBevel, &b, painter, opt.widget);
        QStyleOption arrow;
        // The arrow is inset 4 pixels on each side of the bevel: an 18×22 button gives a 10×14
        // arrow.
        arrow.rect = b.rect.adjusted(4, 4, -4, -4);
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, opt.widget);
    }
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    DataSetModel& m = grid_->dataModel();
    const Column& c = m.column(index.column());
    QWidget* editor = nullptr;
    // All three list kinds get a combo box. Only a pick list accepts free text, and NoInsert keeps
    // typed text out of the list itself.
    if (c.kind == ColumnKind::Lookup || c.kind == ColumnKind::RowList || c.kind == ColumnKind::PickList) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(c.kind == ColumnKind::PickList);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // For a row list, choices() moves the dataset to this row first, so opening the editor can
        // post the record being edited.
        combo->addItems(m.choices(index));
        // The list shows at least one row even when the column's dropDownRows is zero or negative.
        combo->setMaxVisibleItems(std::max(1, c.dropDownRows));
        if (c.dropDownWidth > 0)
            combo->view()->setMinimumWidth(c.dropDownWidth);
        // Choosing in the list is an edit of the record, written at once; the editor stays
        // until Enter (post), Escape (cancel) or another cell.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            combo->setProperty(kUserChanged, true);
            emit const_cast<DataGridDelegate*>(this)->commitData(combo);
        });
        // Only an editable (pick-list) combo has a line edit. Typing in it marks the editor and
        // puts the record in Edit, like the plain editor below.
        if (QLineEdit* line = combo->lineEdit()) {
            connect(line, &QLineEdit::textEdited, &m, [&m, combo] {
                combo->setProperty(kUserChanged, true);
                m.beginEdit();
            });
        }
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // Text fields with a positive declared size cap what can be typed at that size.
        if (db::Field* f = m.fieldOf(index.column()); f && f->dataType() == db::FieldType::Text && f->size() > 0)
            line->setMaxLength(f->size());
        // The first change typed puts the record in Edit, as the navigator shows.
        connect(line, &QLineEdit::textEdited, &m, [&m, line] {
            line->setProperty(kUserChanged, true);
            m.beginEdit();
        });
        editor = line;
    }
    // Recorded even though the method is const: the members are mutable so that showsButton,
    // openDropDown and writePendingEdit can find this editor.
    editor_ = editor;
    editorIndex_ = index;
    return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The view hands the record's values again whenever its row changes (the first key
    // typed puts it in Edit): what the user typed or chose stays.
    if (editor->property(kUserChanged).toBool())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findText returns -1 when no item matches, which leaves the combo with no selection. A
        // non-editable combo then yields a null value in editorValue, and nothing is written.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
        // An editable combo still shows the stored text even when it is not in the list.
        if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    }
}

QVariant DataGridDelegate::editorValue(QWidget* editor, const QModelIndex&) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            return combo->currentText();
        // A non-editable combo with nothing selected gives a null value, which setModelData and
        // writePendingEdit both skip. That keeps the field from being overwritten with an empty
        // choice.
        return combo->currentIndex() < 0 ? QVariant() : QVariant(combo->currentText());
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant v = editorValue(editor, index);
    // Skipping a null value leaves the field as it was when the user chose nothing.
    if (!v.isNull())
        model->setData(index, v, Qt::EditRole);
}

void DataGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    // The editor fills the whole cell, including where the button is painted. That is why
    // showsButton hides the button on the editing cell.
    editor->setGeometry(option.rect);
}

void DataGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the tracked editor clears the tracking. Destroying some other, older editor leaves the
    // current one recorded.
    if (editor == editor_) {
        editor_ = nullptr;
        editorIndex_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool DataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    DataSetModel& m = grid_->dataModel();
    const auto type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    const QPoint at = mouse ? static_cast<QMouseEvent*>(event)->position().toPoint() : QPoint();
    const bool left = mouse && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;

    // Check-box cells never reach the base delegate's check handling; toggling goes through the
    // model's toggleCheck, which writes the column's checked or unchecked value.
    if (m.column(index.column()).kind == ColumnKind::CheckBox) {
        if (!m.isEditable(index))
            return false;
        // The toggle happens on release only. Consuming the press and double click keeps the view
        // from selecting anew or opening an editor on the cell.
        if (left && option.rect.contains(at)) {
            if (type == QEvent::MouseButtonRelease)
                m.toggleCheck(index);
            return true;  // a press or double click does nothing else
        }
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select) {
                m.toggleCheck(index);
                return true;
            }
        }
        return false;
    }

    // A press that moved the dataset to this row does not count as a button click on release: the
    // button was not painted when the press happened. The action runs on release, and the press is
    // consumed as well.
    if (left && showsButton(index) && buttonRect(option.rect).contains(at) && !grid_->pressMovedRow()) {
        if (type == QEvent::MouseButtonRelease) {
            if (m.hasEllipsis(index))
                m.pressEllipsis(index);
            else
                grid_->openDropDown(index);
        }
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// --- grid -----------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    // The model and delegate are children of the grid, so Qt deletes them along with it.
    model_ = new DataSetModel(this);
    delegate_ = new DataGridDelegate(this);
    setModel(model_);
    // Item views submit their model whenever the current row changes; here that would post
    // a record being inserted as soon as the grid catches up with it. The grid moves the
    // dataset itself, which posts when it should.
    const bool disconnected =
        disconnect(selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), model_, SLOT(submit()));
    Q_ASSERT(disconnected);
    (void)disconnected;
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, the first key typed in a cell opens its editor; the edit override then
    // refuses any row but the current one.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(20);
    // Fixed row height through the header's default section size, with sections allowed down to 1
    // pixel.
    setRowHeight(22);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The view follows first, so listeners of the grid's signal see the new row already current.
    connect(model_, &DataSetModel::currentRowChanged, this, [this](int row) {
        followDataSet(row);
        emit currentRowChanged(row);
    });
    connect(model_, &DataSetModel::stateChanged, this, [this] {
        // Posted or cancelled elsewhere: what an editor still shows is stale.
        if (!model_->isEditing())
            closeOpenEditor();
        viewport()->update();
    });
    // A model reset rebuilds the header's sections, so the columns' widths are applied again.
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnWidths);
    // The model calls this before its dataset updates the record. It writes the open editor's
    // value, but only when that editor sits on the current record's row; an editor left on another
    // row is ignored.
    model_->writePendingEdit = [this] {
        QWidget* editor = delegate_->openEditor();
        const QModelIndex index = delegate_->openEditorIndex();
        if (!editor || !index.isValid() || index.row() != model_->currentRow())
            return;
        const QVariant v = delegate_->editorValue(editor, index);
        if (!v.isNull())
            model_->writeCell(index, v);
    };
}

DataGrid::~DataGrid()
{
    // The model outlives this body as a child and is deleted later by QObject. Clearing the
    // callback keeps it from calling into the grid while the grid is being torn down.
    model_->writePendingEdit = nullptr;
}

void DataGrid::setDataSet(db::DataSet* dataSet)
{
    model_->setDataSet(dataSet);
}

void DataGrid::setColumns(std::vector<Column> columns)
{
    // Widths are applied here too, besides on modelReset, so they follow the column list just set.
    model_->setColumns(std::move(columns));
    applyColumnWidths();
}

void DataGrid::applyColumnWidths()
{
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, model_->column(c).width);
}

void DataGrid::setReadOnly(bool on)
{
    // Asked again with the state it has (a data change re-applies it), the grid keeps the
    // editor the user is typing in.
    if (on == model_->isReadOnly())
        return;
    // The editor is closed before the switch, so no editor stays open on a cell that has just
    // become read-only.
    closeOpenEditor();
    model_->setReadOnly(on);
    viewport()->update();
}

void DataGrid::setRowHeight(int pixels)
{
    verticalHeader()->setDefaultSectionSize(pixels);
}

void DataGrid::setTitleHeight(int pixels)
{
    horizontalHeader()->setFixedHeight(pixels);
}

QRect DataGrid::buttonRect(const QModelIndex& index) const
{
    return DataGridDelegate::buttonRect(visualRect(index));
}

bool DataGrid::openDropDown(const QModelIndex& index)
{
    // The dataset must reach the row first. A refused post returns false, and the view is left
    // where it is.
    if (!model_->hasDropDown(index) || !model_->setCurrentRow(index.row()))
        return false;
    setCurrentIndex(index);
    // An already open editor is reused. Otherwise AllEditTriggers gets past the view's trigger
    // check, and the edit override accepts the row because it is now current.
    if (!delegate_->openEditor() && !edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(delegate_->openEditor()))
        combo->showPopup();
    return true;
}

void DataGrid::closeOpenEditor()
{
    // NoHint closes without committing, so text typed but never committed is dropped.
    if (QWidget* editor = delegate_->openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::followDataSet(int row)
{
    // A row of -1 (empty or inactive dataset) or one past the view's rows is ignored.
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex current = currentIndex();
    // The same row needs no move, only a repaint for the row marker and the button.
    if (current.isValid() && current.row() == row) {
        viewport()->update();
        return;
    }
    closeOpenEditor();
    // following_ tells currentChanged that this move comes from the dataset and must not be sent
    // back to it.
    following_ = true;
    // A click on another row lands in the column clicked: following the record in the
    // column of before would scroll the grid sideways under the pointer.
    const int column = pressColumn_ >= 0 ? pressColumn_ : current.isValid() ? current.column() : 0;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    following_ = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A move that did not come from the dataset (code calling setCurrentIndex) moves it.
    if (!following_ && !model_->changingRows() && current.isValid() && current.row() != model_->currentRow()
        && !model_->setCurrentRow(current.row())) {
        // When the dataset refuses the move, the view is put back on the dataset's row after the
        // current change has finished, through the event queue rather than from inside it.
        QMetaObject::invokeMethod(
            this, [this] { followDataSet(model_->currentRow()); }, Qt::QueuedConnection);
    }
    QTableView::currentChanged(current, previous);
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    // Another row is reached by moving the dataset first; a refused post keeps the row.
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press outside any cell gives an invalid index. That counts as no move, and the view
    // handles it normally.
    pressMovedRow_ = index.isValid() && index.row() != model_->currentRow();
    // pressColumn_ is set only while setCurrentRow runs, which is when followDataSet can read it.
    // It is reset right after.
    pressColumn_ = index.column();
    const bool moved = !pressMovedRow_ || model_->setCurrentRow(index.row());
    pressColumn_ = -1;
    // A refused move consumes the press, so the view neither changes its selection nor starts
    // editing. pressMovedRow_ keeps its value for editorEvent to check on release.
    if (!moved) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging does not change rows.
    if (event->buttons() != Qt::NoButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Moving with a button held over another row is swallowed, so a drag cannot move the
        // selection there. Moves within the current row pass on.
        if (index.isValid() && index.row() != model_->currentRow())
            return;
    }
    QTableView::mouseMoveEvent(event);
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    // Keys that change the row move the dataset first. If it refuses, the cursor stays on the
    // current index. Moves within the row go through unchanged.
    if (target.isValid() && target.row() != model_->currentRow() && !model_->setCurrentRow(target.row()))
        return currentIndex();
    return target;
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the current record is edited.
    if (index.isValid() && index.row() != model_->currentRow())
        return false;
    // An invalid index goes on to the base class unchecked.
    return QTableView::edit(index, trigger, event);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys an open editor lets through: Enter and Escape are its delegate's business.
    const bool editorOpen = delegate_->openEditor() != nullptr;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key is consumed with the editor still open, so it does not reach the base view's
            // key handling.
            if (editorOpen) {
                event->accept();
                return;
            }
            if (model_->isEditing()) {
                model_->post();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            // With an editor open, Escape goes on to the base view instead.
            if (!editorOpen && model_->isEditing()) {
                model_->cancel();
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace varen::widgets
