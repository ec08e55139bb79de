#pragma once
// The record navigator: first, prior, next, last, insert, delete, edit, post, cancel and
// refresh on one dataset. NavigatorLogic decides (which actions are possible now, what
// each does, the delete confirmation) and works on the dataset itself, so a grid or
// edits on the same dataset follow it; DbNavigator is its row of buttons, of which the
// caller chooses the visible ones, also while it runs (all but edit at first).
//
// Enabled states: nothing without an open dataset; first and prior not on the first
// row, next and last not on the last one (known once every row is read); insert,
// edit and delete as the dataset's statements allow (edit and delete need a record,
// edit not already editing); post and cancel only in Edit or Insert; refresh while open.
// Errors (a post refused by the dataset's checks...) are shown through
// platform::dialogs(); the dataset keeps its state.
#include "platform/db/dataset.h"

#include <QFlags>
#include <QObject>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>

class QToolButton;
class QAbstractButton;

namespace varen::widgets {

enum class NavButton : unsigned {
    First = 0x1,
    Prior = 0x2,
    Next = 0x4,
    Last = 0x8,
    Insert = 0x10,
    Delete = 0x20,
    Edit = 0x40,
    Post = 0x80,
    Cancel = 0x100,
    Refresh = 0x200,
};
Q_DECLARE_FLAGS(NavButtons, NavButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(NavButtons)

// Every button, in the order they are shown.
inline constexpr std::array<NavButton, 10> kAllNavButtons = {
    NavButton::First,  NavButton::Prior, NavButton::Next, NavButton::Last,   NavButton::Insert,
    NavButton::Delete, NavButton::Edit,  NavButton::Post, NavButton::Cancel, NavButton::Refresh};

class NavigatorLogic : public QObject {
    Q_OBJECT
public:
    explicit NavigatorLogic(QObject* parent = nullptr);
    ~NavigatorLogic() override;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return source_.dataSet(); }

    bool isEnabled(NavButton button) const;
    // Does what the button does; false when it was not possible, refused or failed.
    bool press(NavButton button);

    // Delete asks first (yes / no) with this question unless told not to; a callback, when
    // given, decides instead (true: delete).
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    void setDeleteQuestion(const QString& text) { deleteQuestion_ = text; }
    const QString& deleteQuestion() const { return deleteQuestion_; }
    void setDeleteConfirmation(std::function<bool(db::DataSet&)> decide) { decideDelete_ = std::move(decide); }

    // Refresh reopens the dataset and comes back to the current record, found by these
    // fields (see reopenKeepingRecord); a callback replaces that.
    void setKeyFields(QStringList fields) { keyFields_ = std::move(fields); }
    void setRefreshAction(std::function<void(db::DataSet&)> action) { refresh_ = std::move(action); }

signals:
    // The enabled states may have changed.
    void changed();

private:
    db::DataSource source_;
    bool confirmDelete_ = true;
    QString deleteQuestion_;
    std::function<bool(db::DataSet&)> decideDelete_;
    QStringList keyFields_;
    std::function<void(db::DataSet&)> refresh_;
};

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DbNavigator(QWidget* parent = nullptr);
    ~DbNavigator() override;

    NavigatorLogic& logic() { return logic_; }
    void setDataSet(db::DataSet* dataSet) { logic_.setDataSet(dataSet); }

    void setVisibleButtons(NavButtons buttons);
    NavButtons visibleButtons() const { return visible_; }
    // The button's widget (also when hidden); object names "first", "prior", ...
    QAbstractButton* button(NavButton which) const;
    void setButtonSize(QSize size);

signals:
    // After the button's action was done (not when refused or failed).
    void clicked(NavButton button);

private:
    void updateButtons();

    NavigatorLogic logic_;
    NavButtons visible_;
    std::array<QToolButton*, 10> buttons_{};
};

}  // namespace varen::widgets
