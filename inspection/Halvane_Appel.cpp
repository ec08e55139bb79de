/*
 * Carries an inspection call from the host's raw values to the database. texteCourt and
 * courtLisible read the host's length-prefixed strings, and refusContexte lists why a context
 * cannot name a carcass. inspecter connects, builds the data module, runs the mode's work, then
 * commits or rolls back and tears down in a fixed order; any error shown on the way makes the
 * result Erreur. On X11, a host window set through setFenetreProprietaire becomes the transient
 * parent of parentless top-level windows as they are shown.
 */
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
#include "platform/regional/date_time.h"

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
    // An Exception supplies its own message; for any other exception, what() is decoded as local
    // 8-bit text.
    if (const auto* v = dynamic_cast<const Exception*>(&e))
        return v->message();
    return QString::fromLocal8Bit(e.what());
}

void valider(TFConnexion_mod& connexion)
{
    // Commit and rollback are skipped when no transaction is active.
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
    // Both counts come back as one row of the one-row system table, so a single round trip answers
    // both questions; lierAnimal gives the query the call's context.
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
    // Unknown modes fall through to false and roll back; refusContexte does not check them, so
    // they reach this point.
    if (mode == QLatin1String("L")) {
        montrer<TFISLesions>(appel);
        // MajCarcasseInsp reports its own failure, so the lesions still commit when only the
        // summary failed.
        MajCarcasseInsp(appel);
        return true;
    }
    if (mode == QLatin1String("I") || mode == QLatin1String("IP")) {
        montrer<TFISIncidents>(appel);
        MajCarcasseInsp(appel);
        return true;
    }
    if (mode == QLatin1String("C")) {
        // When ConsigneAnimal returns false, the call is rolled back and the summary is not
        // written.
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
    // The first byte is the length, and the bytes after it are converted from the ANSI code page:
    // bytes 3,'F','R','A' give "FRA". A null pointer gives an empty text.
    return platform::fromAnsi(QByteArray(reinterpret_cast<const char*>(chaine + 1), chaine[0]));
}

bool courtLisible(const unsigned char* chaine)
{
    // A null string counts as readable; for a required value, its empty text is caught later by
    // the emptiness check.
    if (!chaine)
        return true;
    for (int i = 1; i <= chaine[0]; ++i) {
        const unsigned char b = chaine[i];
        // Control bytes below 0x20, 0x7F, and the five listed bytes from 0x80 to 0x9F each make
        // the whole string unreadable.
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return false;
    }
    return true;
}

QStringList refusContexte(const ContexteInspection& c, const QStringList& illisibles)
{
    static const QStringList ecrivent = {QStringLiteral("L"), QStringLiteral("I"), QStringLiteral("IP"),
                                         QStringLiteral("C"), QStringLiteral("N")};
    QStringList refus;
    // Only the listed modes are checked; any other mode gets no refusal at all.
    if (!ecrivent.contains(c.ModeInsp))
        return refus;
    for (const QString& nom : illisibles)
        refus << QStringLiteral("%1 contient un caractère interdit.").arg(nom);
    // The widths are those of the columns the values go into.
    struct Texte {
        const char* nom;
        const QString& valeur;
        int largeur;
        bool requis;
    } textes[] = {
        {"L'espèce", c.EspeceCode, 1, true},           {"Le pays de naissance", c.AnimPays, 2, true},
        {"L'identification", c.AnimNoIdent, 12, true}, {"L'opérateur", c.OperCode, 8, false},
        {"Le poste", c.PosteNumero, 3, false},
    };
    for (const Texte& t : textes) {
        const QString nom = QString::fromUtf8(t.nom);
        // A value already reported as unreadable is not reported again.
        if (illisibles.contains(nom))
            continue;
        // Required values are tested trimmed and lengths untrimmed: a pays of "FRA" has 3
        // characters over a width of 2 and gives "dépasse 2 caractères", while an empty optional
        // value passes.
        if (t.requis && t.valeur.trimmed().isEmpty())
            refus << QStringLiteral("%1 est vide.").arg(nom);
        else if (t.valeur.size() > t.largeur)
            refus << QStringLiteral("%1 « %2 » dépasse %3 caractère%4.")
                         .arg(nom, t.valeur)
                         .arg(t.largeur)
                         .arg(t.largeur > 1 ? QStringLiteral("s") : QString());
    }
    if (c.EntreeBon <= 0)
        refus << QStringLiteral("Le numéro de bon %1 n'est pas valable.").arg(c.EntreeBon);
    if (c.EntreeTuerie <= 0)
        refus << QStringLiteral("Le numéro de tuerie %1 n'est pas valable.").arg(c.EntreeTuerie);
    // NaN fails both comparisons.
    static const platform::DateTime premier = platform::encodeDate(1900, 1, 1);
    static const platform::DateTime dernier = platform::encodeDate(2101, 1, 1);
    // The upper bound is excluded, so the whole year 2100 still passes.
    if (!(c.EntreeDate >= premier && c.EntreeDate < dernier))
        refus << QStringLiteral("La date d'entrée n'est pas une date entre 1900 et 2100.");
    return refus;
}

bool ExisteLesion(AppelInspection& appel)
{
    // Each of these two functions runs the combined query, so asking both runs it twice.
    return lesionsEtIncidents(appel).first;
}

bool ExisteIncident(AppelInspection& appel)
{
    return lesionsEtIncidents(appel).second;
}

void MajCarcasseInsp(AppelInspection& appel)
{
    try {
        // An error here marks the call as failed but leaves the transaction to the caller, so the
        // recorded rows can still be committed.
        appel.DM->ecrireResume();
    } catch (const std::exception& e) {
        appel.erreurMontree = true;
        // What was recorded stays; the inspector learns that the summary did not follow.
        message(QStringLiteral("La fiche d'inspection de la carcasse n'a pas pu être mise à jour : ") + texteErreur(e));
    }
}

ResultatAppel inspecter(const ContexteInspection& contexte)
{
    AppelInspection appel(contexte);
    ResultatAppel resultat = ResultatAppel::Fait;
    try {
        // A stopped or failed connection gives Refuse rather than Erreur, and returns before any
        // data module exists.
        TFConnexion_mod& connexion = appel.connecter();
        // The connection module has told the user why; there is nothing to inspect on.
        if (appel.ArretConnexion || !connexion.IBDatabase1.connected()) {
            appel.libererConnexion();
            return ResultatAppel::Refuse;
        }
        appel.DM = std::make_unique<TDM>(appel);
        if (travailDuMode(appel))
            valider(connexion);
        else
            annuler(connexion);
    } catch (const std::exception& e) {
        appel.erreurMontree = true;
        message(QStringLiteral("Erreur pendant l'inspection : ") + texteErreur(e)
                + QStringLiteral("\nLe travail de cet appel est annulé."));
        // The rollback is tried only when a connection module exists, and its own failure is
        // swallowed so that the first message stands.
        if (appel.FConnexion_mod) {
            try {
                annuler(*appel.FConnexion_mod);
            } catch (...) {
            }
        }
    }
    appel.DM.reset();
    try {
        // A failed disconnect is reported and makes the result Erreur.
        if (appel.FConnexion_mod && appel.FConnexion_mod->IBDatabase1.connected())
            appel.FConnexion_mod->IBDatabase1.disconnect();
    } catch (const std::exception& e) {
        appel.erreurMontree = true;
        message(QStringLiteral("Erreur à la déconnexion : ") + texteErreur(e));
    }
    appel.FConnexion_mod.reset();
    // Any error shown during the call makes the result Erreur, even when the work was committed.
    if (appel.erreurMontree)
        resultat = ResultatAppel::Erreur;
    return resultat;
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
    // Nothing is done without an owner or outside the xcb platform.
    if (id == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // One stand-in for the host's window, made again only when the host names another.
    static QPointer<QWindow> hote;
    // The cached foreign window is rebuilt when it is gone or names a different host window; the
    // old one is deleted first.
    if (!hote || hote->winId() != WId(id)) {
        delete hote;
        hote = QWindow::fromWinId(WId(id));
    }
    // Asking for winId creates the native window, so windowHandle returns a window that can be
    // given a parent.
    fenetre.winId();  // makes the native window the owner is given to
    if (QWindow* propre = fenetre.windowHandle(); propre && hote)
        propre->setTransientParent(hote);
}

ProprietaireFenetres::ProprietaireFenetres()
{
    // The filter is installed on the application object, so it sees the Show events of every
    // widget; with no application, nothing is installed.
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
    // Only top-level widgets without a parent widget get the owner; returning false lets every
    // event go on as usual.
    if (evenement->type() == QEvent::Show)
        if (auto* w = qobject_cast<QWidget*>(objet); w && w->isWindow() && !w->parentWidget())
            appliquerProprietaire(*w);
    return false;
}

}  // namespace varen::insp
