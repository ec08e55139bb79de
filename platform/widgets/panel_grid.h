#pragma once
// A grid of big touch panels for the inspection screens: columns × rows panels show one
// page of the rows of a dataset (left to right, then down), each with a text made from
// its row (fields joined, or a callback: code and label...). The panel of the current
// record is drawn in the selected colour; touching a panel makes its record current
// (through a DataSetModel, so a post refused there moves nothing) and emits
// panelTouched. When there are more rows than panels, two finger-sized buttons beside
// the panels page up and down; paging makes the first row of the new page the current
// record (the current record is always on the page shown), and a move of the dataset
// brings its page into view.
//
// PanelPager is the arithmetic of the pages, a plain class that tests drive alone.
#include "platform/widgets/dataset_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;
class QGridLayout;

namespace varen::widgets {

class PanelPager {
public:
    explicit PanelPager(int pageSize = 1) { setPageSize(pageSize); }
    void setPageSize(int size);
    int pageSize() const { return pageSize_; }
    // The rows known, and whether more remain to be read.
    void setRows(int count, bool more);
    int rows() const { return rows_; }
    int firstRow() const { return first_; }

    // The row a panel shows, -1 for an empty panel; the panel of a row, -1 off the page.
    int rowOfPanel(int panel) const;
    int panelOfRow(int row) const;
    bool needsPaging() const { return rows_ > pageSize_ || more_; }
    bool canPageUp() const { return first_ > 0; }
    bool canPageDown() const { return first_ + pageSize_ < rows_ || more_; }
    bool pageUp();
    bool pageDown();
    // Shows the page that holds the row.
    void showRow(int row);
    // Rows to read so that this page is full and the next one is known to exist.
    int rowsWanted() const { return first_ + pageSize_ + 1; }

private:
    void clamp();

    int pageSize_ = 1;
    int rows_ = 0;
    bool more_ = false;
    int first_ = 0;
};

// The base font, or a smaller one down to 60% of it, with which the text wrapped in the
// box fits it (the smallest tried when none does).
QFont fittedFont(const QFont& base, const QRect& box, const QString& text, int flags);

// One panel: a big rounded button with its text, wrapped on two lines when it must be.
class TouchPanel : public QAbstractButton {
    Q_OBJECT
public:
    explicit TouchPanel(QWidget* parent = nullptr);
    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void setColors(const QColor& panel, const QColor& selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    QColor panel_, selectedColor_;
};

class PanelGrid : public QWidget {
    Q_OBJECT
public:
    PanelGrid(int columns, int rows, QWidget* parent = nullptr);
    ~PanelGrid() override;

    void setGridSize(int columns, int rows);
    int gridColumns() const { return columns_; }
    int gridRows() const { return rows_; }
    void setPanelSize(QSize size);
    QSize panelSize() const { return panelSize_; }

    // The rows come from these fields of the dataset, joined by the separator.
    void setDataSet(db::DataSet* dataSet, const QStringList& fields, const QString& separator = QStringLiteral("  "));
    // Or from a callback on each row.
    void setTextFunction(std::function<QString(const RecordView&)> text);
    DataSetModel& dataModel() const { return *model_; }
    const PanelPager& pager() const { return pager_; }

    void setColors(const QColor& panel, const QColor& selected);

    int panelCount() const { return int(panels_.size()); }
    TouchPanel* panel(int index) const { return panels_.at(size_t(index)); }
    QAbstractButton* pageUpButton() const;
    QAbstractButton* pageDownButton() const;
    void pageUp();
    void pageDown();

signals:
    void panelTouched(int row);
    // The panel touched was the current record's already (a second touch on a choice).
    void currentPanelTouched(int row);

private:
    void rebuild();
    void readEnough();
    void refresh();
    void followCurrent(int row);
    void currentOnPage();
    void touched(int panel);

    DataSetModel* model_;
    PanelPager pager_;
    int columns_, rows_;
    QSize panelSize_{256, 38};
    QString separator_;
    std::function<QString(const RecordView&)> text_;
    QColor panelColor_{0xE6, 0xEC, 0xF5};
    QColor selectedColor_{0x1F, 0x3A, 0x93};
    std::vector<TouchPanel*> panels_;
    QGridLayout* layout_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int followed_ = -1;
};

}  // namespace varen::widgets
