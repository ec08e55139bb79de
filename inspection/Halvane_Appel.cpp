#include "inspection/Halvane_Appel.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ISConsignes.h"
#include "inspection/ISIncidents.h"
#include "inspection/ISLesions.h"
#include "inspection/ISNotif.h"
#include "inspection/IS_post_mod.h"
#include "platform/codepage.h"
#include "platform/db/status.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>

namespace varen::insp {

namespace {

// The host's window set by Form_Insp_DLLXEH: it owns the library's windows for the rest
// of the process, as the host expects.
std::atomic<quintptr> proprietaire{0};

void message(const QString& texte)
{
    platform::dialogs().message(texte, platform::MsgButtons::Ok, platform::MsgKind::Error);
}

QString texteErreur(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const Exception*>(&e))
        return v->message();
    return QString::fromLocal8Bit(e.what());
}

void valider(TFConnexion_mod& connexion)
{
    if (connexion.IBTransaction1.active())
        connexion.IBTransaction1.commit();
}

void annuler(TFConnexion_mod& connexion)
{
    if (connexion.IBTransaction1.active())
        connexion.IBTransaction1.rollback();
}

// Whether the animal has lesion rows and incident rows on its carcass, in one statement.
std::pair<bool, bool> lesionsEtIncidents(AppelInspection& appel)
{
    TFConnexion_mod& m = *appel.FConnexion_mod;
    db::Query q(&m.IBDatabase1, &m.IBTransaction1);
    const QString compte = QStringLiteral("COUNT(*)");
    q.sql() << QStringLiteral("SELECT ") + lignesAnimal(compte, "CARCASSE_LESIONS") + u','
            << lignesAnimal(compte, "CARCASSE_INCIDENTS") << "FROM RDB$DATABASE";
    lierAnimal(q, appel.contexte);
    q.open();
    return {q.field(0).asInteger() > 0, q.field(1).asInteger() > 0};
}

// Shows the mode's form modally; how it was closed changes nothing of what follows.
template <typename Formulaire>
void montrer(AppelInspection& appel)
{
    Formulaire formulaire(appel);
    formulaire.exec();
}

// The mode's work; true when the call's work is to be committed.
bool travailDuMode(AppelInspection& appel)
{
    const QString& mode = appel.contexte.ModeInsp;
    if (mode == QLatin1String("L")) {
        montrer<TFISLesions>(appel);
        MajCarcasseInsp(appel);
        return true;
    }
    if (mode == QLatin1String("I") || mode == QLatin1String("IP")) {
        montrer<TFISIncidents>(appel);
        MajCarcasseInsp(appel);
        return true;
    }
    if (mode == QLatin1String("C")) {
        if (!ConsigneAnimal(appel, QStringLiteral("C"), QString()))
            return false;
        MajCarcasseInsp(appel);
        return true;
    }
    if (mode == QLatin1String("N")) {
        montrer<TFISNotif>(appel);
        return true;
    }
    return false;
}

}  // namespace

QString texteCourt(const unsigned char* chaine)
{
    if (!chaine)
        return {};
    return platform::fromAnsi(QByteArray(reinterpret_cast<const char*>(chaine + 1), chaine[0]));
}

bool ExisteLesion(AppelInspection& appel)
{
    return lesionsEtIncidents(appel).first;
}

bool ExisteIncident(AppelInspection& appel)
{
    return lesionsEtIncidents(appel).second;
}

void MajCarcasseInsp(AppelInspection& appel)
{
    try {
        appel.DM->ecrireResume();
    } catch (const std::exception& e) {
        // What was recorded stays; the inspector learns that the summary did not follow.
        message(QStringLiteral("La fiche d'inspection de la carcasse n'a pas pu être mise à jour : ") + texteErreur(e));
    }
}

void inspecter(const ContexteInspection& contexte)
{
    AppelInspection appel(contexte);
    try {
        TFConnexion_mod& connexion = appel.connecter();
        // The connection module has told the user why; there is nothing to inspect on.
        if (appel.ArretConnexion || !connexion.IBDatabase1.connected()) {
            appel.libererConnexion();
            return;
        }
        appel.DM = std::make_unique<TDM>(appel);
        if (travailDuMode(appel))
            valider(connexion);
        else
            annuler(connexion);
    } catch (const std::exception& e) {
        message(QStringLiteral("Erreur pendant l'inspection : ") + texteErreur(e)
                + QStringLiteral("\nLe travail de cet appel est annulé."));
        if (appel.FConnexion_mod) {
            try {
                annuler(*appel.FConnexion_mod);
            } catch (...) {
            }
        }
    }
    appel.DM.reset();
    try {
        if (appel.FConnexion_mod && appel.FConnexion_mod->IBDatabase1.connected())
            appel.FConnexion_mod->IBDatabase1.disconnect();
    } catch (const std::exception& e) {
        message(QStringLiteral("Erreur à la déconnexion : ") + texteErreur(e));
    }
    appel.FConnexion_mod.reset();
}

void setFenetreProprietaire(quintptr id)
{
    proprietaire = id;
}

quintptr fenetreProprietaire()
{
    return proprietaire;
}

void appliquerProprietaire(QWidget& fenetre)
{
    const quintptr id = proprietaire;
    if (id == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // One stand-in for the host's window, made again only when the host names another.
    static QPointer<QWindow> hote;
    if (!hote || hote->winId() != WId(id)) {
        delete hote;
        hote = QWindow::fromWinId(WId(id));
    }
    fenetre.winId();  // makes the native window the owner is given to
    if (QWindow* propre = fenetre.windowHandle(); propre && hote)
        propre->setTransientParent(hote);
}

ProprietaireFenetres::ProprietaireFenetres()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

ProprietaireFenetres::~ProprietaireFenetres()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ProprietaireFenetres::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::Show)
        if (auto* w = qobject_cast<QWidget*>(objet); w && w->isWindow() && !w->parentWidget())
            appliquerProprietaire(*w);
    return false;
}

}  // namespace varen::insp
