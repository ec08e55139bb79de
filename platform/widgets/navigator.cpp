/*
 * NavigatorLogic follows one dataset through a DataSource and emits changed when its rows change
 * or when a notification names no field. isEnabled works out every button's state from the
 * dataset's state, row count, position and statements. press checks that state again, runs the
 * action, shows any std::exception through DataSetModel::showError, and emits changed in every
 * case. DbNavigator makes one tool button per entry of kAllNavButtons, in that order, and reads
 * kTexts and buttons_ by the same position. It sets every enabled state again each time the logic
 * emits changed.
 */
#include "platform/widgets/navigator.h"

#include "platform/dialogs/dialogs.h"
#include "platform/widgets/dataset_model.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace varen::widgets {
namespace {

// A statement counts as given only when its joined lines hold more than white space, so an empty
// list or blank lines disable the button.
bool hasText(const QStringList& lines)
{
    return !lines.join(QString()).trimmed().isEmpty();
}

// The position found here is also the index into kTexts and buttons_. A value matching no single
// entry, such as two flags combined, falls back to 0, the first button.
int indexOf(NavButton b)
{
    for (size_t i = 0; i < kAllNavButtons.size(); ++i) {
        if (kAllNavButtons[i] == b)
            return int(i);
    }
    return 0;
}

// kTexts is indexed in step with kAllNavButtons, so its entries must keep that order.
struct ButtonText {
    const char* name;
    const char* hint;
};

// Object names for tests and style sheets; hints as the users read them.
const ButtonText kTexts[] = {
    {"first", "Premier enregistrement"},     {"prior", "Enregistrement précédent"},
    {"next", "Enregistrement suivant"},      {"last", "Dernier enregistrement"},
    {"insert", "Insérer un enregistrement"}, {"delete", "Supprimer l'enregistrement"},
    {"edit", "Modifier l'enregistrement"},   {"post", "Valider les modifications"},
    {"cancel", "Annuler les modifications"}, {"refresh", "Rafraîchir les données"},
};

// Drawn rather than taken from a theme: the same on every machine, readable when greyed.
QIcon buttonIcon(NavButton b)
{
    // Shapes are drawn on a 32 by 32 canvas centred at 16 and scaled to the button's icon size.
    constexpr int s = 32;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor arrows(0x1F, 0x3A, 0x93);
    // A triangle 12 wide from y 7 to 25 with its tip at mid-height. Pointing right, its base is at
    // x and its tip at x + 12; pointing left, the tip is at x.
    auto triangle = [&](bool right, qreal x) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, 7);
            path.lineTo(x + 12, 16);
            path.lineTo(x, 25);
        } else {
            path.moveTo(x + 12, 7);
            path.lineTo(x, 16);
            path.lineTo(x + 12, 25);
        }
        path.closeSubpath();
        p.fillPath(path, arrows);
    };
    // A stop bar 3 wide over the same height as the triangles. For First it spans 8 to 11 and
    // touches a left tip at 12; for Last a right tip at 21 touches the bar at 21.
    auto bar = [&](qreal x) { p.fillRect(QRectF(x, 7, 3, 18), arrows); };
    QPen pen;
    pen.setWidthF(4);
    pen.setCapStyle(Qt::RoundCap);
    switch (b) {
        case NavButton::First:
            bar(8);
            triangle(false, 12);
            break;
        case NavButton::Prior:
            triangle(false, 10);
            break;
        case NavButton::Next:
            triangle(true, 10);
            break;
        case NavButton::Last:
            triangle(true, 9);
            bar(21);
            break;
        case NavButton::Insert:
            pen.setColor(QColor(0x1E, 0x7B, 0x34));
            p.setPen(pen);
            p.drawLine(QPointF(16, 7), QPointF(16, 25));
            p.drawLine(QPointF(7, 16), QPointF(25, 16));
            break;
        case NavButton::Delete:
            pen.setColor(QColor(0xB0, 0x1E, 0x1E));
            p.setPen(pen);
            p.drawLine(QPointF(7, 16), QPointF(25, 16));
            break;
        case NavButton::Edit: {
            QPainterPath path;
            path.moveTo(7, 22);
            path.lineTo(16, 9);
            path.lineTo(25, 22);
            path.closeSubpath();
            p.fillPath(path, arrows);
            break;
        }
        case NavButton::Post:
            pen.setColor(QColor(0x1E, 0x7B, 0x34));
            p.setPen(pen);
            p.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(13, 23), QPointF(25, 9)}));
            break;
        case NavButton::Cancel:
            pen.setColor(QColor(0xB0, 0x1E, 0x1E));
            p.setPen(pen);
            p.drawLine(QPointF(9, 9), QPointF(23, 23));
            p.drawLine(QPointF(23, 9), QPointF(9, 23));
            break;
        case NavButton::Refresh: {
            pen.setColor(arrows);
            pen.setWidthF(3);
            p.setPen(pen);
            // Arc angles are in sixteenths of a degree: it starts at the top (90°) and sweeps 270°
            // counter-clockwise, leaving the top-right quarter open. The head drawn next sits on
            // the arc's start at (16, 8).
            p.drawArc(QRectF(8, 8, 16, 16), 90 * 16, 270 * 16);
            QPainterPath head;
            head.moveTo(15, 3);
            head.lineTo(22, 8);
            head.lineTo(15, 13);
            head.closeSubpath();
            p.fillPath(head, arrows);
            break;
        }
    }
    // The painter is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pixmap);
}

}  // namespace

// --- logic ----------------------------------------------------------------------

NavigatorLogic::NavigatorLogic(QObject* parent)
    : QObject(parent), deleteQuestion_(QStringLiteral("Supprimer l'enregistrement ?"))
{
    // A single field's value never enters isEnabled, so only notifications that name no field are
    // followed.
    source_.onDataChange = [this](db::DataSource&, db::Field* changed) {
        if (!changed)
            emit this->changed();
    };
    source_.onRowsChange = [this](db::DataSource&, const db::RowsChange&) { emit changed(); };
}

// The callbacks are cleared so that any notification source_ sends while it is destroyed, after
// this body runs, calls nothing on this object.
NavigatorLogic::~NavigatorLogic()
{
    source_.onDataChange = nullptr;
    source_.onRowsChange = nullptr;
}

void NavigatorLogic::setDataSet(db::DataSet* dataSet)
{
    source_.setDataSet(dataSet);
    // changed is emitted even for the same dataset or for null, which disables every button.
    emit changed();
}

bool NavigatorLogic::isEnabled(NavButton button) const
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return false;
    const bool inserting = ds->state() == db::DataSetState::Insert;
    const bool editing = inserting || ds->state() == db::DataSetState::Edit;
    // In Insert, the new row is not yet counted and its place is the insertion point, which is
    // 0-based; otherwise recNo is 1-based. With 5 records and an insertion at 2, rows is 6 and
    // current is 2, so nothing is at either end. Next and Last stay enabled on the last row read
    // until allFetched.
    const int rows = ds->recordCount() + (inserting ? 1 : 0);
    const int current = inserting ? ds->insertionPoint() : ds->recNo() - 1;
    const bool atFirst = current <= 0;
    const bool atLast = rows == 0 || (ds->allFetched() && current >= rows - 1);
    switch (button) {
        case NavButton::First:
        case NavButton::Prior:
            return !atFirst;
        case NavButton::Next:
        case NavButton::Last:
            return !atLast;
        case NavButton::Insert:
            return hasText(ds->insertSql());
        case NavButton::Delete:
            return hasText(ds->deleteSql()) && rows > 0;
        case NavButton::Edit:
            return hasText(ds->modifySql()) && !editing && rows > 0;
        case NavButton::Post:
        case NavButton::Cancel:
            return editing;
        case NavButton::Refresh:
            return true;
    }
    return false;
}

bool NavigatorLogic::press(NavButton button)
{
    db::DataSet* ds = dataSet();
    // Checked again, so a call from code or from a stale button does nothing while the button is
    // disabled. A null dataset is therefore never used.
    if (!isEnabled(button))
        return false;
    bool done = true;
    try {
        switch (button) {
            case NavButton::First:
                ds->first();
                break;
            case NavButton::Prior:
                ds->prior();
                break;
            case NavButton::Next:
                ds->next();
                break;
            case NavButton::Last:
                ds->last();
                break;
            case NavButton::Insert:
                ds->insert();
                break;
            case NavButton::Delete:
                // The callback wins over the dialog. With confirmDelete_ off and no callback, the
                // record is deleted without asking. A "No" leaves done false, so nothing is
                // deleted and press returns false.
                if (decideDelete_)
                    done = decideDelete_(*ds);
                else if (confirmDelete_)
                    done = platform::dialogs().message(deleteQuestion_, platform::MsgButtons::YesNoDefaultNo,
                                                       platform::MsgKind::Confirmation)
                           == platform::MsgResult::Yes;
                if (done)
                    ds->deleteRecord();
                break;
            case NavButton::Edit:
                ds->edit();
                break;
            case NavButton::Post:
                ds->post();
                break;
            case NavButton::Cancel:
                ds->cancel();
                break;
            case NavButton::Refresh:
                // A refresh callback replaces reopenKeepingRecord entirely; keyFields_ only
                // matters for the latter.
                if (refresh_)
                    refresh_(*ds);
                else
                    reopenKeepingRecord(*ds, keyFields_);
                break;
        }
    } catch (const std::exception& e) {
        // Exceptions not derived from std::exception are not caught here. A caught one makes press
        // return false, so DbNavigator emits no clicked.
        DataSetModel::showError(e);
        done = false;
    }
    // A move past the last row read learns that there is no more without any record
    // changing: look again.
    emit changed();
    return done;
}

// --- buttons --------------------------------------------------------------------

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    // With no margins or spacing, the buttons sit edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < kAllNavButtons.size(); ++i) {
        const NavButton which = kAllNavButtons[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kTexts[i].name));
        b->setToolTip(QString::fromUtf8(kTexts[i].hint));
        b->setIcon(buttonIcon(which));
        // A 16 px icon in a 28 by 25 button; setButtonSize later sizes icons from the height
        // instead.
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(false);
        b->setFixedSize(QSize(28, 25));
        layout->addWidget(b);
        // clicked reaches listeners only for actions that were done.
        connect(b, &QToolButton::clicked, this, [this, which] {
            if (logic_.press(which))
                emit clicked(which);
        });
        buttons_[i] = b;
    }
    layout->addStretch(1);
    // Connected once every button exists. setVisibleButtons then runs updateButtons for the first
    // time.
    connect(&logic_, &NavigatorLogic::changed, this, &DbNavigator::updateButtons);
    setVisibleButtons(NavButton::First | NavButton::Prior | NavButton::Next | NavButton::Last | NavButton::Insert
                      | NavButton::Delete | NavButton::Post | NavButton::Cancel | NavButton::Refresh);
}

DbNavigator::~DbNavigator() = default;

QAbstractButton* DbNavigator::button(NavButton which) const
{
    // Pass a single button: a combination of flags gives the first button.
    return buttons_[size_t(indexOf(which))];
}

void DbNavigator::setVisibleButtons(NavButtons buttons)
{
    visible_ = buttons;
    // Hidden buttons keep their widgets, and updateButtons still sets their enabled state, so a
    // button shown later already shows the right one.
    for (size_t i = 0; i < kAllNavButtons.size(); ++i)
        buttons_[i]->setVisible(buttons.testFlag(kAllNavButtons[i]));
    updateButtons();
}

void DbNavigator::setButtonSize(QSize size)
{
    for (QToolButton* b : buttons_) {
        b->setFixedSize(size);
        // The icon takes two thirds of the height, in integer division: 30 gives 20 px, 25 gives
        // 16 px.
        b->setIconSize(QSize(size.height() * 2 / 3, size.height() * 2 / 3));
    }
}

void DbNavigator::updateButtons()
{
    for (size_t i = 0; i < kAllNavButtons.size(); ++i)
        buttons_[i]->setEnabled(logic_.isEnabled(kAllNavButtons[i]));
}

}  // namespace varen::widgets
