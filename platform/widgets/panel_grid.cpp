/*
 * PanelGrid shows a dataset's rows, through a read-only DataSetModel, as a page of touch panels in
 * columns by rows, with up and down buttons to turn pages. PanelPager holds only numbers and maps
 * panels to rows: page size, rows known, whether more can be read, and the page's first row. Model
 * resets, inserted or removed rows and data changes redraw the panels. A change of current row
 * turns to that row's page. Turning a page first reads its rows and moves the current record onto
 * it; touching a panel makes its row current.
 */
#include "platform/widgets/panel_grid.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varen::widgets {

// --- pager ----------------------------------------------------------------------

void PanelPager::setPageSize(int size)
{
    // At least 1, so the divisions in clamp and showRow never divide by zero.
    pageSize_ = std::max(1, size);
    clamp();
}

void PanelPager::setRows(int count, bool more)
{
    // A negative count is taken as no rows.
    rows_ = std::max(0, count);
    more_ = more;
    clamp();
}

void PanelPager::clamp()
{
    // Pages start on a multiple of the page size; the last one may be partly empty.
    first_ = first_ / pageSize_ * pageSize_;
    // With nothing more to read, a page starting at or past the last row falls back to the last
    // row's page. For 23 rows, pages of 10 and a first row of 30, that is 22 / 10 * 10 = 20; no
    // rows gives 0. While more can be read, the page stays for rows still to come.
    if (!more_ && first_ >= rows_)
        first_ = rows_ == 0 ? 0 : (rows_ - 1) / pageSize_ * pageSize_;
}

int PanelPager::rowOfPanel(int panel) const
{
    // -1 for a panel off the page, or for one past the rows known, such as the empty end of a last
    // page.
    if (panel < 0 || panel >= pageSize_)
        return -1;
    const int row = first_ + panel;
    return row < rows_ ? row : -1;
}

int PanelPager::panelOfRow(int row) const
{
    // The reverse mapping: -1 when the row is not on this page.
    if (row < first_ || row >= first_ + pageSize_ || row >= rows_)
        return -1;
    return row - first_;
}

bool PanelPager::pageUp()
{
    if (!canPageUp())
        return false;
    first_ = std::max(0, first_ - pageSize_);
    return true;
}

bool PanelPager::pageDown()
{
    if (!canPageDown())
        return false;
    // clamp pulls the page back if it now starts past every row and nothing more can be read.
    first_ += pageSize_;
    clamp();
    return true;
}

void PanelPager::showRow(int row)
{
    if (row < 0)
        return;
    // Row 17 with pages of 8 gives a page starting at 16.
    first_ = row / pageSize_ * pageSize_;
    clamp();
}

// --- panel ----------------------------------------------------------------------

TouchPanel::TouchPanel(QWidget* parent) : QAbstractButton(parent)
{
    // A touch does not take keyboard focus away from where it is.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);  // touches arrive as clicks
}

void TouchPanel::setSelected(bool on)
{
    if (on == selected_)
        return;
    selected_ = on;
    update();
}

void TouchPanel::setColors(const QColor& panel, const QColor& selected)
{
    panel_ = panel;
    selectedColor_ = selected;
    update();
}

QSize TouchPanel::sizeHint() const
{
    // Only a hint: PanelGrid fixes each panel's size through setPanelSize.
    return {256, 38};
}

void TouchPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so the 2 px border drawn below stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (!isEnabled()) {
        // An empty panel: only its place.
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        p.drawRoundedRect(r, 6, 6);
        return;
    }
    // Selection wins over being pressed; a pressed panel is darkened to 115 %.
    const QColor fill = selected_ ? selectedColor_ : (isDown() ? panel_.darker(115) : panel_);
    p.setPen(QPen(selected_ ? selectedColor_.darker(130) : panel_.darker(150), 2));
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(selected_ ? QColor(Qt::white) : QColor(Qt::black));
    const QRect textRect = rect().adjusted(8, 1, -8, -1);
    // A label too long for one line wraps on two, in a smaller type only if it must: it
    // keeps its meaning where an ellipsis would cut it.
    p.setFont(fittedFont(font(), textRect, text(), Qt::AlignVCenter | Qt::AlignLeft));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
}

// Sizes step down by 0.5 from the base font's own until the wrapped text fits the box. A font
// without a point size uses its pixel size, truncated to whole pixels. The floor is 6 pt or 8 px,
// or 60 % of the start if larger. From 12 pt the floor is 7.2: sizes 12, 11.5 … 7.5 are tried, and
// 7.5 is returned even if it does not fit, since 7.0 is below the floor.
QFont fittedFont(const QFont& base, const QRect& box, const QString& text, int flags)
{
    QFont f = base;
    const bool points = f.pointSizeF() > 0;
    const qreal start = points ? f.pointSizeF() : f.pixelSize();
    const qreal smallest = std::max<qreal>(points ? 6 : 8, start * 0.6);
    for (qreal size = start;; size -= 0.5) {
        if (points)
            f.setPointSizeF(size);
        else
            f.setPixelSize(int(size));
        const QRect need = QFontMetrics(f).boundingRect(box, flags | Qt::TextWordWrap, text);
        if ((need.height() <= box.height() && need.width() <= box.width()) || size - 0.5 < smallest)
            return f;
    }
}

// --- grid -----------------------------------------------------------------------

namespace {

QIcon arrowIcon(bool up)
{
    constexpr int s = 48;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (up) {
        path.moveTo(6, 34);
        path.lineTo(24, 12);
        path.lineTo(42, 34);
    } else {
        path.moveTo(6, 14);
        path.lineTo(24, 36);
        path.lineTo(42, 14);
    }
    path.closeSubpath();
    p.fillPath(path, QColor(0x1F, 0x3A, 0x93));
    p.end();
    return QIcon(pixmap);
}

}  // namespace

PanelGrid::PanelGrid(int columns, int rows, QWidget* parent)
    : QWidget(parent), model_(new DataSetModel(this)), columns_(std::max(1, columns)), rows_(std::max(1, rows))
{
    QFont f = font();
    f.setBold(true);
    // Bold, at 12 pt or more; the panels inherit this font.
    f.setPointSize(std::max(f.pointSize(), 12));
    setFont(f);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    layout_ = new QGridLayout;
    layout_->setSpacing(4);
    outer->addLayout(layout_);
    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("pageUp"));
    down_->setObjectName(QStringLiteral("pageDown"));
    up_->setToolTip(QStringLiteral("Page précédente"));
    down_->setToolTip(QStringLiteral("Page suivante"));
    up_->setIcon(arrowIcon(true));
    down_->setIcon(arrowIcon(false));
    for (QToolButton* b : {up_, down_}) {
        b->setIconSize(QSize(40, 40));
        b->setFocusPolicy(Qt::NoFocus);
        // Fixed width but expanding height, so the two arrows share the grid's height, each at
        // least 64 px square.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMinimumSize(64, 64);
        side->addWidget(b);
    }
    outer->addLayout(side);
    connect(up_, &QToolButton::clicked, this, &PanelGrid::pageUp);
    connect(down_, &QToolButton::clicked, this, &PanelGrid::pageDown);

    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Forgetting the followed row makes the next current-row report turn to its page, even if
        // the number is unchanged. The first page's rows are read before the redraw.
        followed_ = -1;
        readEnough();
        refresh();
    });
    // These only redraw; they read no further rows.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &PanelGrid::refresh);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &PanelGrid::refresh);
    connect(model_, &QAbstractItemModel::dataChanged, this, &PanelGrid::refresh);
    connect(model_, &DataSetModel::currentRowChanged, this, &PanelGrid::followCurrent);
    rebuild();
}

PanelGrid::~PanelGrid() = default;

QAbstractButton* PanelGrid::pageUpButton() const
{
    return up_;
}
QAbstractButton* PanelGrid::pageDownButton() const
{
    return down_;
}

void PanelGrid::setGridSize(int columns, int rows)
{
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
    rebuild();
}

void PanelGrid::setPanelSize(QSize size)
{
    panelSize_ = size;
    for (TouchPanel* p : panels_)
        p->setFixedSize(size);
}

void PanelGrid::setColors(const QColor& panel, const QColor& selected)
{
    panelColor_ = panel;
    selectedColor_ = selected;
    for (TouchPanel* p : panels_)
        p->setColors(panel, selected);
}

// Each field becomes a text column titled with its own name. The model is read-only so panels
// never write, and the dataset is set last, once the columns are in place.
void PanelGrid::setDataSet(db::DataSet* dataSet, const QStringList& fields, const QString& separator)
{
    separator_ = separator;
    std::vector<Column> columns;
    for (const QString& f : fields)
        columns.push_back(Column::text(f, f));
    model_->setColumns(std::move(columns));
    model_->setReadOnly(true);
    model_->setDataSet(dataSet);
}

void PanelGrid::setTextFunction(std::function<QString(const RecordView&)> text)
{
    text_ = std::move(text);
    refresh();
}

void PanelGrid::rebuild()
{
    // Panels are deleted and created again, so object names and indexes restart at panel0.
    for (TouchPanel* p : panels_)
        delete p;
    panels_.clear();
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            auto* p = new TouchPanel(this);
            const int index = int(panels_.size());
            p->setObjectName(QStringLiteral("panel%1").arg(index));
            p->setFixedSize(panelSize_);
            p->setColors(panelColor_, selectedColor_);
            // The index is the panel's place on the page, not a row: rowOfPanel maps it when
            // touched, so one panel serves every page.
            connect(p, &TouchPanel::clicked, this, [this, index] { touched(index); });
            layout_->addWidget(p, r, c);
            panels_.push_back(p);
        }
    }
    // One page holds every panel; setting the size realigns the first row to a multiple of it.
    pager_.setPageSize(columns_ * rows_);
    readEnough();
    refresh();
}

void PanelGrid::readEnough()
{
    model_->fetchUpTo(pager_.rowsWanted());
    // The pager learns how many rows are known and whether more remain, after reading as far as it
    // asked.
    pager_.setRows(model_->rowCount(), model_->canFetchMore(QModelIndex()));
}

void PanelGrid::refresh()
{
    // Counts are brought up to date without reading more rows.
    pager_.setRows(model_->rowCount(), model_->canFetchMore(QModelIndex()));
    const int current = model_->currentRow();
    for (int i = 0; i < int(panels_.size()); ++i) {
        TouchPanel* p = panels_[size_t(i)];
        const int row = pager_.rowOfPanel(i);
        // A panel with no row is cleared, disabled and unselected, and draws as a dotted outline.
        if (row < 0) {
            p->setText(QString());
            p->setEnabled(false);
            p->setSelected(false);
            continue;
        }
        QString text;
        // A text function, when set, replaces the trimmed cells joined by the separator.
        if (text_) {
            text = text_(model_->record(row));
        } else {
            QStringList parts;
            for (int c = 0; c < model_->columnCount(); ++c)
                parts << model_->cellText(row, c).trimmed();
            text = parts.join(separator_);
        }
        p->setText(text);
        p->setToolTip(text);
        p->setEnabled(true);
        p->setSelected(row == current);
    }
    // Shown or hidden only when that changes: the grid refreshes at each batch of rows read,
    // and every setVisible call lays the widget out again.
    for (QToolButton* b : {up_, down_})
        if (b->isHidden() == pager_.needsPaging() || !b->testAttribute(Qt::WA_WState_ExplicitShowHide))
            b->setVisible(pager_.needsPaging());
    // The enabled states are cheap and set on every redraw.
    up_->setEnabled(pager_.canPageUp());
    down_->setEnabled(pager_.canPageDown());
}

void PanelGrid::followCurrent(int row)
{
    // Rows read or a record notified again report the same row: the page the user
    // turned to stays.
    if (row != followed_) {
        followed_ = row;
        if (row >= 0)
            pager_.showRow(row);
        // Rows for the page just turned to are read before the redraw.
        readEnough();
    }
    refresh();
}

void PanelGrid::pageUp()
{
    // Earlier pages' rows are already read, so nothing is fetched here.
    if (!pager_.pageUp())
        return;
    currentOnPage();
    refresh();
}

void PanelGrid::pageDown()
{
    if (!pager_.canPageDown())
        return;
    // The next page's rows are read before it shows.
    pager_.pageDown();
    readEnough();
    currentOnPage();
    refresh();
}

void PanelGrid::currentOnPage()
{
    // What a form shows as the choice, and what its add button records, is always a row
    // the user can see: the first panel of the page turned to becomes the current record.
    const int first = pager_.firstRow();
    // Nothing to do when the page starts past the rows known, or when the current row is already
    // on it.
    if (first >= model_->rowCount() || pager_.panelOfRow(model_->currentRow()) >= 0)
        return;
    if (!model_->setCurrentRow(first))
        pager_.showRow(model_->currentRow());  // the move was refused: back to the current row's page
}

void PanelGrid::touched(int panel)
{
    const int row = pager_.rowOfPanel(panel);
    // Found before the move, since after setCurrentRow the row is always current.
    const bool wasCurrent = row >= 0 && row == model_->currentRow();
    // A panel with no row, or a move the model refuses, emits nothing.
    if (row < 0 || !model_->setCurrentRow(row))
        return;
    emit panelTouched(row);
    // A listener can tell a touch that selects a row from a touch on the row already selected.
    if (wasCurrent)
        emit currentPanelTouched(row);
}

}  // namespace varen::widgets
