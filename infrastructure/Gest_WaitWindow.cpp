/*
 * Builds the fixed 387x40 tool window of the wait notice, with a white boxed panel and a bold
 * centred label, and drives it from QtWaitNotice. afficher makes sure an application exists and
 * creates the window when none is held. It puts the text in both label and title, shows the window
 * and runs pending events so it paints during blocking work. fermer closes and deletes it.
 */
#include "infrastructure/Gest_WaitWindow.h"

#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace varen {

TFGest_Wait::TFGest_Wait(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FGest_Wait"));
    setWindowTitle(QStringLiteral("Attente"));
    setFixedSize(387, 40);
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, QColor(0xE1, 0xE1, 0xE1));
    setPalette(fond);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 387, 40);
    Panel1->setAutoFillBackground(true);
    QPalette blanc = Panel1->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    blanc.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(blanc);

    leLabel = new QLabel(Panel1);
    leLabel->setObjectName(QStringLiteral("leLabel"));
    QFont police(QStringLiteral("Tahoma"));
    police.setBold(true);
    leLabel->setFont(police);
    leLabel->setAlignment(Qt::AlignCenter);
    leLabel->setPalette(blanc);
    // Width 387 - 2*16 = 355 leaves 16-pixel margins; y 9 with height 22 leaves 9 pixels below,
    // centring it in 40.
    leLabel->setGeometry(16, 9, 387 - 2 * 16, 22);

    // Without a primary screen the window keeps its default position.
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        // The size is already fixed at 387x40 here, so moving the centre gives the top-left corner
        // directly.
        QRect cadre = geometry();
        cadre.moveCenter(ecran->availableGeometry().center());
        move(cadre.topLeft());
    }
}

QtWaitNotice::QtWaitNotice() = default;

QtWaitNotice::~QtWaitNotice()
{
    // At process exit the application may be gone already, and its widgets with it.
    if (QCoreApplication::instance())
        delete FGest_Wait.data();
}

void QtWaitNotice::afficher(const QString& text)
{
    // Widgets cannot be created before an application object exists.
    platform::ensureApplication();
    if (!FGest_Wait)
        FGest_Wait = new TFGest_Wait;
    FGest_Wait->leLabel->setText(text);
    FGest_Wait->setWindowTitle(text);
    FGest_Wait->show();
    // show does not block, so without this the window would not paint while the caller keeps
    // working.
    QCoreApplication::processEvents();
}

void QtWaitNotice::fermer()
{
    if (FGest_Wait) {
        FGest_Wait->close();
        delete FGest_Wait.data();
    }
    // fermer can run when no application exists, where processing events has nothing to work on.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace varen
