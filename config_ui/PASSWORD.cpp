/*
 * Builds the service password dialog in code: a masked entry with OK and Cancel wired to accept
 * and reject, a fixed-size layout, and centring on the opener's screen when shown. The check
 * builds the expected text from the clock given at construction, so the dialog and a test can fix
 * the day independently of the system date.
 */
#include "config_ui/PASSWORD.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace varen {

namespace {

// Reverses a copy of the digits; "0987" becomes "7890".
QString aLEnvers(QString chiffres)
{
    std::reverse(chiffres.begin(), chiffres.end());
    return chiffres;
}

}  // namespace

// A null clock is replaced with one reading QDate::currentDate, so aujourdHui_ is always callable
// when mdpValideB runs.
TFPassword::TFPassword(Horloge aujourdHui, QWidget* parent)
    : QDialog(parent), aujourdHui_(aujourdHui ? std::move(aujourdHui) : Horloge([] { return QDate::currentDate(); }))
{
    setObjectName(QStringLiteral("FPassword"));
    setWindowTitle(QStringLiteral("Mot de Passe"));

    auto* libelle = new QLabel(QStringLiteral("Entrer mot de passe:"), this);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    // Every style masks, but with its own character; the dialog shows "*".
    Password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    libelle->setBuddy(Password);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Without this, Enter in the entry could trigger Cancel instead of the default OK.
    BtnCancel->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnCancel);
    auto* tout = new QVBoxLayout(this);
    tout->addWidget(libelle);
    tout->addWidget(Password);
    tout->addLayout(boutons);
    // A dialog frame: the size its contents need, not resizable.
    Password->setMinimumWidth(220);
    // SetFixedSize sizes the dialog to its layout's size hint and stops the user resizing it.
    tout->setSizeConstraint(QLayout::SetFixedSize);
    Password->setFocus();
}

TFPassword::~TFPassword() = default;

QString TFPassword::motDePasseDuJour(const QDate& jour)
{
    // Each part is zero-padded before it is reversed: month 5 becomes "05", then "50"; day 1
    // becomes "01", then "10".
    return aLEnvers(QStringLiteral("%1").arg(jour.year(), 4, 10, QLatin1Char('0')))
           + aLEnvers(QStringLiteral("%1").arg(jour.month(), 2, 10, QLatin1Char('0')))
           + aLEnvers(QStringLiteral("%1").arg(jour.day(), 2, 10, QLatin1Char('0')));
}

bool TFPassword::mdpValideB(const QString& mdpAVerifier) const
{
    return mdpAVerifier == motDePasseDuJour(aujourdHui_());
}

void TFPassword::showEvent(QShowEvent* event)
{
    // In the middle of the screen, whoever opened it.
    QScreen* ecran = parentWidget() ? parentWidget()->window()->screen() : screen();
    // screen() may give null, in which case the dialog keeps its position.
    if (ecran)
        move(ecran->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

}  // namespace varen
