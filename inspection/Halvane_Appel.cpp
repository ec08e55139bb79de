#include "inspection/Halvane_Appel.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ISConsignes.h"
#include "inspection/ISIncidents.h"
#include "inspection/ISLesions.h"
#include "inspection/ISNotif.h"
#include "inspection/IS_post_mod.h"
#include "platform/codepage.h"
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
// The values are bound, not pasted into the statement, and the date is the carcass's full
// date-time, as the forms write it.
std::pair<bool, bool> lesionsEtIncidents(AppelInspection& appel)
{
    const ContexteInspection& c = appel.contexte;
    TFConnexion_mod& m = *appel.FConnexion_mod;
    db::Query q(&m.IBDatabase1, &m.IBTransaction1);
    const QString condition = QStringLiteral(
        " WHERE ESPECE_CODE = :ESPECE AND ENTREE_TUERIE = :TUERIE AND ENTREE_DATE = :DATE"
        " AND ANIM_PAYS = :PAYS AND ANIM_NO_IDENT = :IDENT)");
    q.sql() << QStringLiteral("SELECT (SELECT COUNT(*) FROM CARCASSE_LESIONS") + condition + u','
            << QStringLiteral("(SELECT COUNT(*) FROM CARCASSE_INCIDENTS") + condition << "FROM RDB$DATABASE";
    q.paramByName(QStringLiteral("ESPECE")).setAsString(c.EspeceCode);
    q.paramByName(QStringLiteral("TUERIE")).setAsInteger(c.EntreeTuerie);
    q.paramByName(QStringLiteral("DATE")).setAsDateTime(c.EntreeDate);
    q.paramByName(QStringLiteral("PAYS")).setAsString(c.AnimPays);
    q.paramByName(QStringLiteral("IDENT")).setAsString(c.AnimNoIdent);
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
    const ContexteInspection& c = appel.contexte;
    TDM& dm = *appel.DM;
    db::EditDataSet& r = dm.DSE_Carcasse_INSP;
    auto champ = [&](const char* nom) -> db::Field& { return r.fieldByName(QString::fromLatin1(nom)); };
    const platform::DateTime aujourdhui = platform::date();
    auto drapeau = [&](const char* nom, const char* date, bool vrai) {
        champ(nom).setAsString(vrai ? QStringLiteral("T") : QStringLiteral("F"));
        champ(date).setAsDateTime(aujourdhui);
    };
    // Opens the row (a new one when the carcass has none) and fills it; true when new.
    auto preparer = [&] {
        r.close();
        r.paramByName(QStringLiteral("PESPECE")).setAsString(c.EspeceCode);
        r.paramByName(QStringLiteral("PBON")).setAsInteger(c.EntreeBon);
        r.paramByName(QStringLiteral("PTUERIE")).setAsInteger(c.EntreeTuerie);
        r.paramByName(QStringLiteral("PDATE")).setAsDateTime(c.EntreeDate);
        r.open();
        const bool nouvelle = r.isEmpty();
        if (nouvelle)
            r.append();
        else
            r.edit();
        champ("ESPECE_CODE").setAsString(c.EspeceCode);
        champ("ENTREE_BON").setAsInteger(c.EntreeBon);
        champ("ENTREE_TUERIE").setAsInteger(c.EntreeTuerie);
        champ("ENTREE_DATE").setAsDateTime(c.EntreeDate);
        drapeau("IPM", "IPM_DATEMOD", true);
        const auto [lesion, incident] = lesionsEtIncidents(appel);
        drapeau("LESION", "LESION_DATEMOD", lesion);
        drapeau("INCIDENT", "INCIDENT_DATEMOD", incident);
        drapeau("CONSIGNE", "CONSIGNE_DATEMOD", dm.ExisteConsigne());
        return nouvelle;
    };
    const bool nouvelle = preparer();
    try {
        r.post();
    } catch (const std::exception& e) {
        r.cancel();
        // Another workstation created the carcass's row since it was read: it is updated
        // instead, once.
        if (nouvelle && QString::fromUtf8(e.what()).contains(QLatin1String("PRIMARY or UNIQUE KEY"))) {
            try {
                if (!preparer()) {
                    r.post();
                    return;
                }
                r.cancel();
            } catch (const std::exception&) {
                r.cancel();
            }
        }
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
