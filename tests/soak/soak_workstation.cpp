// One workstation of the soak harness (tests/soak/soak.sh), and the checker that runs after
// them. A workstation loads libExportVAREN as a host does for the exports and the market
// lines, and uses the inspection data module, ConsigneAnimal, the parameter store and the
// model updater directly, without windows. An inspection station loads libHalvane as a
// host does and calls Form_Insp_DLLXE, its forms driven by random touches (offscreen); the
// stations take turns and journal each carcass's state before and after their calls. Each write it commits is journaled after the
// commit returns; a write whose outcome it cannot know (the process may die before it
// learns) is journaled first as pending, so that the checker accepts it either way.
//
//   soak_workstation work RUNDIR WS SECONDS [--mix K,K..] [--pause insert|maj] [--output PATH]
//   soak_workstation station RUNDIR WS SECONDS [--mix L,I,IP,N,C] [--carcass 1..4]
//   soak_workstation check RUNDIR [--allow KIND,KIND..] [--expect-error KIND]
#include "app/host_library.h"
#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "infrastructure/Gest_UMajModele.h"
#include "inspection/ContexteInspection.h"
#include "inspection/Halvane_Appel.h"
#include "inspection/ISConsignes.h"
#include "inspection/IS_post_mod.h"
#include "platform/dialogs/console_dialogs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <map>
#include <random>
#include <exception>
#include <thread>
#include <unistd.h>

using namespace varen;

namespace {

// The shared carcasses every workstation inspects: kCarcasses of them, tuerie 90001..
constexpr int kCarcasses = 4;
// The inspection stations' carcasses follow them: tuerie 90005..
constexpr int kCarcassesStations = 4;
// Carcass k is stored under tuerie kTuerieBase + k: the workstations' carcasses 1..kCarcasses give
// 90001..90004, the stations' give 90005..90008, and the checker subtracts this base to get k
// back.
constexpr int kTuerieBase = 90000;
// The parameter table the workstations write and the model updater works on; the checker's queries
// name INI_CONFIG directly.
const char* const kTable = "INI_CONFIG";

// The animal identity of carcass k, k padded to six digits: k = 3 gives FRSOAK000003.
// Workstations, stations and the checker all build it here, so the key matches across processes.
QString identCarcasse(int k)
{
    return QStringLiteral("FRSOAK%1").arg(k, 6, 10, QLatin1Char('0'));
}

// One fixed entry date for every carcass, so that every process and the checker address the same
// rows under the same key.
platform::DateTime dateCarcasses()
{
    return platform::encodeDate(2026, 1, 15);
}

// The inspection context naming carcass k in mode "L", bon 1, with the fixed date and identity;
// poste names the caller: W<n> for a workstation, CHK for the checker.
insp::ContexteInspection contexteCarcasse(int k, const QString& poste)
{
    insp::ContexteInspection c;
    c.ModeInsp = QStringLiteral("L");
    c.EntreeBon = 1;
    c.EntreeTuerie = kTuerieBase + k;
    c.EntreeDate = dateCarcasses();
    c.AnimPays = QStringLiteral("FR");
    c.AnimNoIdent = identCarcasse(k);
    c.EspeceCode = QStringLiteral("B");
    c.OperCode = QStringLiteral("SOAK");
    c.PosteNumero = poste;
    return c;
}

// The kinds of error a site may meet under load and faults; anything else is a fault of
// the system.
QString genreErreur(const QString& message)
{
    // Matching is on the lowercased text, the tests run in order and the first hit wins: a message
    // holding both "deadlock" and "connection lost" is classed as deadlock. The same function
    // classifies when journaling and again in the checker.
    const QString m = message.toLower();
    if (m.contains(QLatin1String("deadlock")) || m.contains(QLatin1String("update conflicts")))
        return QStringLiteral("deadlock");
    // The data module's refusal to delete a row another workstation has just renumbered is
    // a conflict of two workstations on one row, as a lock conflict is.
    if (m.contains(QLatin1String("lock conflict")) || m.contains(QLatin1String("lock time-out"))
        || m.contains(QLatin1String("sur un autre poste"))
        // Two first calls on a carcass creating its summary row at the same moment: the
        // second is told, and the next refresh of either makes the row right.
        || m.contains(QLatin1String("unique key constraint \"pk_carcasse_insp\"")))
        return QStringLiteral("lock");
    // A model update's row that a connection the server has not yet cleaned up had written:
    // seen after a workstation or the server died during an update, and allowed there only.
    if (m.contains(QLatin1String("unique key constraint \"pk_ini_config\"")))
        return QStringLiteral("model-duplicate");
    // Lost or refused connections and servers going down; the workstation then waits 50 ms, and
    // the checker takes the pending operation as possibly committed.
    if (m.contains(QLatin1String("network request")) || m.contains(QLatin1String("connection shutdown"))
        || m.contains(QLatin1String("connection lost")) || m.contains(QLatin1String("data to the connection"))
        || m.contains(QLatin1String("data from the connection")) || m.contains(QLatin1String("connection rejected"))
        || m.contains(QLatin1String("erreur ouverture base")) || m.contains(QLatin1String("database shutdown"))
        || m.contains(QLatin1String("shutdown in progress")) || m.contains(QLatin1String("connection refused"))
        || m.contains(QLatin1String("database not connected"))
        // What a server that is shutting down answers a new attachment.
        || m.contains(QLatin1String("error occurred during login")))
        return QStringLiteral("connection");
    // Failures to write, open or create a file, as met when an export's output cannot be written.
    if (m.contains(QLatin1String("cannot write to file")) || m.contains(QLatin1String("cannot open"))
        || m.contains(QLatin1String("cannot create")))
        return QStringLiteral("file");
    // Writes refused because a database or file is read-only.
    if (m.contains(QLatin1String("read-only")) || m.contains(QLatin1String("read only")))
        return QStringLiteral("readonly");
    // Anything unmatched is "other", which the checker allows only when named with --allow.
    return QStringLiteral("other");
}

// Newlines and tabs become spaces so that a message stays one field of one journal line, since the
// checker splits records on newlines and fields on tabs.
QString uneLigne(QString s)
{
    return s.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// What the libraries would show in a window: kept, to be journaled with the operation.
class DialogsEnregistres : public platform::ConsoleDialogs {
public:
    // Answers are read from /dev/null and messages go to stderr, so no dialog waits on a terminal;
    // each text is also kept for the journal.
    DialogsEnregistres() : platform::ConsoleDialogs(std::fopen("/dev/null", "r"), stderr) {}
    platform::MsgResult message(const QString& text, platform::MsgButtons buttons, platform::MsgKind kind) override
    {
        // Recorded before delegating; Poste::operation and Station::etat clear the list first, so
        // it holds only the current operation's messages.
        messages << text;
        return platform::ConsoleDialogs::message(text, buttons, kind);
    }
    QStringList messages;
};

// An operation that fails rolls its call's work back, as the inspection library does after
// an error; without it the end of the call (Appel) would commit what was done so far.
class AnnuleSiErreur {
public:
    // Records how many exceptions are already in flight, so the destructor can tell an unwinding
    // caused by a later throw from a normal exit.
    explicit AnnuleSiErreur(TFConnexion_mod& c) : c_(c), exceptions_(std::uncaught_exceptions()) {}
    ~AnnuleSiErreur()
    {
        // Equal counts mean no new exception is propagating: the scope ended normally and the
        // call's own commit stands.
        if (std::uncaught_exceptions() == exceptions_)
            return;
        // Rollback errors are swallowed because a destructor throwing while another exception
        // propagates would call std::terminate.
        try {
            if (c_.IBTransaction1.active())
                c_.IBTransaction1.rollback();
        } catch (...) {
        }
    }
    AnnuleSiErreur(const AnnuleSiErreur&) = delete;
    AnnuleSiErreur& operator=(const AnnuleSiErreur&) = delete;

private:
    TFConnexion_mod& c_;
    int exceptions_;
};

// An append-only, tab-separated journal of one process; later runs of the same number append to
// the same file, which the checker reads from the start.
class Journal {
public:
    explicit Journal(const QString& chemin) : f_(chemin)
    {
        // Without its journal none of the process's writes could be checked, so it stops at once.
        if (!f_.open(QIODevice::Append | QIODevice::Text))
            qFatal("cannot write the journal %s", qPrintable(chemin));
    }
    // Written through at once: a SIGKILL must not lose what the journal says.
    void ecrire(const QStringList& champs)
    {
        // One record per line, fields joined by tabs; free-text fields are flattened by uneLigne
        // before they get here.
        f_.write((champs.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        f_.flush();
    }

private:
    QFile f_;
};

// Loads the export library and resolves its two export entry points and its finalizer by symbol
// name; the workstations and the checker's reference exports both go through it.
struct Bibliotheque {
    using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*);
    using FnLigne = VarenChar** (*)(VarenChar**, int32_t, int32_t, const VarenChar*);
    explicit Bibliotheque(const QString& chemin)
    {
        QTextStream err(stderr);
        handle = hote::chargeBibliotheque(chemin, "soak", err);
        if (!handle)
            qFatal("cannot load libExportVAREN");
        exp = reinterpret_cast<FnExp>(dlsym(handle, "ExportVAREN_Exp"));
        ligne = reinterpret_cast<FnLigne>(dlsym(handle, "ExportVAREN_ExpLigne"));
        finalize = reinterpret_cast<void (*)()>(dlsym(handle, "FinalizeDws"));
    }
    QString exporter(const QString& code, const QString& sousParam, const QString& fichier) const
    {
        // Each argument is converted to the library's string type and the result comes back
        // through r; its text is copied before r and the arguments are freed.
        VarenChar *c = hote::chaine(code), *s = hote::chaine(sousParam), *f = hote::chaine(fichier);
        VarenChar* r = nullptr;
        exp(&r, c, s, f);
        const QString t = hote::texte(r);
        hote::libere(r);
        hote::libere(c);
        hote::libere(s);
        hote::libere(f);
        return t;
    }
    // Asks the library for the market line of one weighing (bon, tuerie, pesee); Poste::ligne
    // treats an empty text or one holding " -- " as an error.
    QString ligneMarche(int bon, int tuerie, const QString& pesee) const
    {
        VarenChar* p = hote::chaine(pesee);
        VarenChar* r = nullptr;
        ligne(&r, bon, tuerie, p);
        const QString t = hote::texte(r);
        hote::libere(r);
        hote::libere(p);
        return t;
    }
    void* handle = nullptr;
    FnExp exp = nullptr;
    FnLigne ligne = nullptr;
    void (*finalize)() = nullptr;
};

// The period the exports cover and its sub-parameter string.
QString sousParametres()
{
    // Covers the 400 days up to today; the end date carries 23:59:59 so that all of today falls
    // inside.
    const QDate aujourdhui = QDate::currentDate();
    return QStringLiteral("=;DATEDEB=%1;DATEFIN=%2 23:59:59;ENTETE=O")
        .arg(aujourdhui.addDays(-400).toString(QStringLiteral("dd/MM/yyyy")),
             aujourdhui.toString(QStringLiteral("dd/MM/yyyy")));
}

// ---- The workstation ----

class Poste {
public:
    // The seed mixes the workstation number with the process id, so two workstations, or a
    // restarted one, draw different sequences.
    Poste(const QString& dossier, int numero, const QStringList& mix, const QString& pause, const QString& sortie)
        : dossier_(dossier),
          numero_(numero),
          poste_(QStringLiteral("W%1").arg(numero)),
          mix_(mix),
          pause_(pause),
          sortie_(sortie),
          journal_(QStringLiteral("%1/ws-%2.journal").arg(dossier).arg(numero)),
          alea_(std::uint32_t(numero * 7919 + ::getpid())),
          lib_(QStringLiteral(VAREN_SOAK_EXPORT_LIBRARY))
    {
        // The raw pointer is taken before ownership passes to platform::setDialogs, so the
        // workstation can still read and clear the recorded messages.
        auto d = std::make_unique<DialogsEnregistres>();
        dialogues_ = d.get();
        platform::setDialogs(std::move(d));
        // Reads the codes and weighings the operations draw from; without a database or codes the
        // workstation stops here with qFatal.
        chargerCodes();
    }

    // Draws and runs operations until the deadline; one started before it runs to its end, so the
    // process may run slightly past the given time. The library's finalizer runs once, at the end.
    void tourner(double secondes)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(secondes * 1000));
        while (std::chrono::steady_clock::now() < fin) {
            // Every entry of the mix has the same chance, so a kind listed twice is drawn twice as
            // often.
            const QString genre = mix_[int(alea_() % std::uint32_t(mix_.size()))];
            operation(genre);
        }
        lib_.finalize();
    }

private:
    void operation(const QString& genre)
    {
        // Cleared first so that only this operation's messages are journaled.
        dialogues_->messages.clear();
        try {
            // Each kind maps to one method; detail and script both export, under the codes DETAIL
            // and DEMO_EXPORT.
            if (genre == QLatin1String("detail"))
                exporter(QStringLiteral("DETAIL"));
            else if (genre == QLatin1String("script"))
                exporter(QStringLiteral("DEMO_EXPORT"));
            else if (genre == QLatin1String("ligne"))
                ligne();
            else if (genre == QLatin1String("param"))
                parametre();
            else if (genre == QLatin1String("maj"))
                majModele();
            else if (genre == QLatin1String("corres"))
                correspondance();
            else if (genre == QLatin1String("lesion"))
                inspection(true);
            else if (genre == QLatin1String("incident"))
                inspection(false);
            else
                qFatal("unknown kind %s", qPrintable(genre));
            // Messages the libraries showed without throwing are journaled as errors of this kind
            // as well.
            for (const QString& m : dialogues_->messages)
                erreur(genre, m);
        } catch (const std::exception& e) {
            for (const QString& m : dialogues_->messages)
                erreur(genre, m);
            // On an exception its shown messages come first, then its own text; to the checker,
            // any of them that is not a connection error means the pending write was not
            // committed.
            erreur(genre, QString::fromUtf8(e.what()));
        }
    }

    void erreur(const QString& genre, const QString& message)
    {
        // The kind written is for reading only; the checker classifies the message again and uses
        // its own result.
        const QString type = genreErreur(message);
        journal_.ecrire({QStringLiteral("error"), type, genre, uneLigne(message)});
        // A user whose server is away tries again after a moment, not thousands of times a second.
        if (type == QLatin1String("connection"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Only the point named by --pause stops; anywhere else this returns at once. At that point it
    // never returns: the process stays with its work uncommitted until something ends it, and the
    // ws-N.paused file shows from outside that it got there.
    void attendreIci(const QString& point)
    {
        if (pause_ != point)
            return;
        // Stopped before its commit: what is pending is known not to be committed.
        journal_.ecrire({QStringLiteral("paused"), point});
        QFile marque(QStringLiteral("%1/ws-%2.paused").arg(dossier_).arg(numero_));
        marque.open(QIODevice::WriteOnly);
        marque.close();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    void exporter(const QString& code)
    {
        // Each export goes to its own file out/wsN-CODE-n.csv, n taken from the counter n_, unless
        // --output names one path for all of them.
        const QString fichier =
            sortie_.isEmpty() ? QStringLiteral("%1/out/ws%2-%3-%4.csv").arg(dossier_).arg(numero_).arg(code).arg(++n_)
                              : sortie_;
        const QString r = lib_.exporter(code, sousParametres(), fichier);
        // A non-empty result is the library's error text, journaled under the kind export.
        if (!r.isEmpty()) {
            erreur(QStringLiteral("export"), r);
            return;
        }
        // When the fixed output's folder cannot be written, a reported success is journaled as an
        // error of kind other, which the checker does not allow by default.
        if (!sortie_.isEmpty() && !QFileInfo(QFileInfo(sortie_).path()).isWritable()) {
            // Success on an output that cannot be written would be a lost export.
            journal_.ecrire({QStringLiteral("error"), QStringLiteral("other"), QStringLiteral("export"),
                             QStringLiteral("export reported success into ") + fichier});
            return;
        }
        // The checker later compares this file's count of complete lines with its own reference
        // export of the same code.
        journal_.ecrire({QStringLiteral("export"), code, fichier});
    }

    void ligne()
    {
        // No weighings were found at start-up: the operation does nothing and journals nothing.
        if (pesees_.isEmpty())
            return;
        const Pesee& p = pesees_[int(alea_() % std::uint32_t(pesees_.size()))];
        const QString r = lib_.ligneMarche(p.bon, p.tuerie, p.pesee);
        // An empty text or one holding " -- " is taken as the library's failure report rather than
        // a market line.
        if (r.contains(QLatin1String(" -- ")) || r.isEmpty()) {
            erreur(QStringLiteral("ligne"), r.isEmpty() ? QStringLiteral("empty market line") : r);
            return;
        }
        journal_.ecrire({QStringLiteral("ligne"), QString::number(p.bon), QString::number(p.tuerie), p.pesee});
    }

    // A key of this workstation, and one of the shared set ("%"), each with a new value.
    void parametre()
    {
        // Appel opens the connection; when it sets ArretConnexion the operation is skipped with
        // nothing journaled.
        Appel appel;
        TFConnexion_mod& c = appel.connecter();
        if (appel.ArretConnexion)
            return;
        // Declared after the Appel so it is destroyed before the call ends, rolling the
        // transaction back if an exception leaves this method.
        AnnuleSiErreur annule(c);
        TGestionParam facade(QStringLiteral("Varen.ini"), QLatin1String(kTable), appel.FConnexion_mod.get());
        TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
        store.InitialisationIni(facade.getMode(), QLatin1String(kTable));
        // Half the writes go under the shared poste "%", half under this workstation's own
        // SOAK-W<n>.
        const bool partage = alea_() % 2;
        const QString poste = partage ? QStringLiteral("%") : QStringLiteral("SOAK-") + poste_;
        // Three keys per workstation, e.g. CLE_W2_0 to CLE_W2_2; the value is the next n_, so
        // every write in this process carries a new value.
        const QString cle = QStringLiteral("CLE_%1_%2").arg(poste_).arg(alea_() % 3);
        const QString valeur = QString::number(++n_);
        // Journaled before the write: if the process dies or loses its connection before learning
        // the commit's outcome, the checker accepts either the earlier value or this one.
        journal_.ecrire({QStringLiteral("pending-param"), poste, cle, valeur});
        store.WriteStringAvance(ModeEcriture::Valeur, {.poste = poste,
                                                       .posteLib = poste,
                                                       .session = QStringLiteral("SOAK"),
                                                       .sessionLib = QStringLiteral("SOAK"),
                                                       .fichier = QStringLiteral("SOAKTEST"),
                                                       .section = QStringLiteral("SOAK"),
                                                       .sectionLib = QStringLiteral("Soak"),
                                                       .champ = cle,
                                                       .champValeur = valeur});
        store.Commit();
        // The store shows its write errors rather than raising them: a message means the
        // value was not kept.
        if (!dialogues_->messages.isEmpty())
            return;
        // Journaled only after the commit returned with no message shown: from here the checker
        // requires this exact value.
        journal_.ecrire({QStringLiteral("param"), poste, cle, valeur});
        const QString lu = store.ReadStringAvance(QStringLiteral("SOAKTEST"), QStringLiteral("SOAK"), cle,
                                                  QStringLiteral("?"), poste, QStringLiteral("SOAK"));
        // The read-back uses "?" as its default, so an empty value or the default means the row
        // just committed was not found.
        if (lu.isEmpty() || lu == QLatin1String("?"))
            erreur(QStringLiteral("param"), QStringLiteral("value just written not read back: ") + cle);
        // The facade's own path, on the setting of this process's workstation and user.
        facade.WriteString(QStringLiteral("SOAK"), QStringLiteral("DERNIER"), valeur);
        facade.ReadString(QStringLiteral("SOAK"), QStringLiteral("DERNIER"), QString());
        // Commits the facade's write, which is not journaled and so not checked.
        store.Commit();
    }

    // Runs the model update through the same store; it writes no pending line and journals only
    // its completion.
    void majModele()
    {
        Appel appel;
        appel.connecter();
        if (appel.ArretConnexion)
            return;
        TGestionParam facade(QStringLiteral("Varen.ini"), QLatin1String(kTable), appel.FConnexion_mod.get());
        TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
        store.InitialisationIni(facade.getMode(), QLatin1String(kTable));
        if (pause_ == QLatin1String("maj")) {
            // A pair that has no model yet, so that the run has steps to apply while it holds
            // the lock.
            store.WriteStringAvance(ModeEcriture::Valeur, {.poste = QStringLiteral("SOAK-NEUF-") + poste_,
                                                           .session = QStringLiteral("SOAK"),
                                                           .fichier = QStringLiteral("SOAKTEST"),
                                                           .section = QStringLiteral("SOAK"),
                                                           .champ = QStringLiteral("X"),
                                                           .champValeur = QStringLiteral("1")});
            store.Commit();
        }
        TMajModele maj;
        maj.tableIniConfig = QLatin1String(kTable);
        // Called after each applied step; with --pause maj the first step stops the process there,
        // still inside the update.
        maj.etapeAppliquee = [&](int, const QString&, const QString&) { attendreIci(QStringLiteral("maj")); };
        maj.MajModele(store);
        store.Commit();
        // Journaled after the commit; the checker counts it and, through verifierVerrou, requires
        // its reservation to be free at the end.
        journal_.ecrire({QStringLiteral("maj")});
    }

    // A few correspondences of this workstation's own, set or removed.
    void correspondance()
    {
        Appel appel;
        TFConnexion_mod& c = appel.connecter();
        if (appel.ArretConnexion)
            return;
        AnnuleSiErreur annule(c);
        const QString valeur = QString::number(alea_() % 4);
        // One draw in three only deletes; the others replace the row with a new destination.
        const bool supprimer = alea_() % 3 == 0;
        const QString dest = QString::number(++n_);
        // Both statements run in the connection's transaction and are committed once below, so the
        // row ends up either absent or holding dest.
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        q.setSql(QStringLiteral("DELETE FROM CORRESPONDANCE WHERE COR_PROCESS = 'SOAK' AND COR_RUBRIQUE = '%1'"
                                " AND COR_VALEUR_VAREN = '%2'")
                     .arg(poste_, valeur));
        q.execSql();
        if (!supprimer) {
            q.setSql(QStringLiteral("INSERT INTO CORRESPONDANCE (COR_PROCESS, COR_RUBRIQUE, COR_VALEUR_VAREN, "
                                    "COR_VALEUR_DEST) VALUES ('SOAK', '%1', '%2', '%3')")
                         .arg(poste_, valeur, dest));
            q.execSql();
        }
        // "-" stands for no row, the same text the checker reads when its query finds none.
        const QStringList ligne{QStringLiteral("corres"), valeur, supprimer ? QStringLiteral("-") : dest};
        // Same fields under the kind pending-corres, written before the commit so that an unknown
        // outcome accepts either state.
        journal_.ecrire(QStringList{QStringLiteral("pending-corres")} + ligne.mid(1));
        c.IBTransaction1.commit();
        journal_.ecrire(ligne);
        // Released normally after the commit; on an exception AnnuleSiErreur rolls back first.
        appel.libererConnexion();
    }

    // Adds a lesion (or incident) to a shared carcass, or removes one this workstation
    // added, committing with retain as the forms do; may consign the animal; then refreshes
    // the summary row and commits, as the end of a call does.
    void inspection(bool lesion)
    {
        // One of the workstations' carcasses 1..kCarcasses, so several workstations write on the
        // same carcass at once.
        const int k = 1 + int(alea_() % kCarcasses);
        insp::AppelInspection appel(contexteCarcasse(k, poste_));
        TFConnexion_mod& c = appel.connecter();
        if (appel.ArretConnexion)
            return;
        AnnuleSiErreur annule(c);
        // The data module lives for this call only and is reset before the connection is released.
        appel.DM = std::make_unique<insp::TDM>(appel);
        insp::TDM& dm = *appel.DM;
        db::EditDataSet& d = lesion ? dm.DSE_Carcasse_lesions : dm.DSE_Carcasse_Incidents;
        const QString table = lesion ? QStringLiteral("lesion") : QStringLiteral("incident");
        const QString carcasse = QString::number(k);
        auto f = [&](const char* nom) -> db::Field& { return d.fieldByName(QString::fromLatin1(nom)); };
        dm.ouvrirCarcasse(d);
        QString code;
        bool supprime = false;
        // One draw in three looks for a row this workstation added and deletes the first found;
        // when it has none, the call adds a row instead.
        if (alea_() % 3 == 0) {
            for (d.first(); !d.eof(); d.next()) {
                if (f("POSTE_NUMERO").asString().trimmed() == poste_) {
                    code = lesion ? f("ORGA_CODE").asString().trimmed() + QLatin1Char('/')
                                        + f("LESI_CODE").asString().trimmed()
                                  : f("INCID_CODE").asString().trimmed();
                    // Pending first, naming the row's code, so the checker can widen that (table,
                    // carcass, poste, code) count by one if the outcome stays unknown.
                    journal_.ecrire({QStringLiteral("pending-del"), table, carcasse, poste_, code});
                    d.deleteRecord();
                    supprime = true;
                    break;
                }
            }
        }
        QString libelle;
        if (!supprime) {
            // The next order number is taken before the dataset is reopened and the row appended;
            // the checker requires these numbers to run 1, 2, 3 without gaps per carcass.
            const int n = dm.numeroSuivant(lesion ? dm.IBQ_CARLE_N_ORDRE : dm.IBQ_CINCID_N_ORDRE);
            dm.ouvrirCarcasse(d);
            d.append();
            const insp::ContexteInspection& x = appel.contexte;
            // Copies the animal's key fields from the context into the new row.
            insp::remplirAnimal(d, x);
            f("POSTE_NUMERO").setAsString(poste_);
            f("OPER_CODE").setAsString(x.OperCode);
            if (lesion) {
                // A lesion draws an active organ/lesion pair read at start-up; code holds
                // "organ/lesion", built as the checker's queries build it.
                const auto& p = paires_[int(alea_() % std::uint32_t(paires_.size()))];
                f("ORGA_CODE").setAsString(p.first);
                f("LESI_CODE").setAsString(p.second);
                f("CARLE_N_ORDRE").setAsInteger(n);
                code = p.first + QLatin1Char('/') + p.second;
            } else {
                // An incident draws an active incident code read at start-up.
                code = incidents_[int(alea_() % std::uint32_t(incidents_.size()))];
                f("INCID_CODE").setAsString(code);
                f("CINCID_N_ORDRE").setAsInteger(n);
                f("CINCID_DATE_HEURE").setAsDateTime(platform::now());
            }
            // Posted, then journaled as pending; with --pause insert the process stops here, its
            // row posted but not committed, and the paused line tells the checker so.
            d.post();
            libelle = code;
            journal_.ecrire({QStringLiteral("pending-add"), table, carcasse, poste_, code});
            attendreIci(QStringLiteral("insert"));
        }
        bool consigne = false;
        // One add in four also consigns the animal, with the new code as label, its pending line
        // written first.
        if (!supprime && alea_() % 4 == 0) {
            journal_.ecrire({QStringLiteral("pending-consigne"), carcasse, poste_});
            consigne = insp::ConsigneAnimal(appel, QStringLiteral("A"), libelle);
        }
        // Commits the row, and any consignment, while keeping the transaction open, as the forms
        // do; only then is the add or delete journaled as done.
        c.IBTransaction1.commitRetaining();
        journal_.ecrire({supprime ? QStringLiteral("del") : QStringLiteral("add"), table, carcasse, poste_, code});
        if (consigne)
            journal_.ecrire({QStringLiteral("consigne"), carcasse, poste_});
        // Refreshes the carcass's summary row and commits again, as the end of a call does; the
        // checker later checks its flags against the rows.
        insp::MajCarcasseInsp(appel);
        c.IBTransaction1.commit();
        appel.DM.reset();
        appel.libererConnexion();
    }

    // The codes and weighings the operations pick from, read once.
    void chargerCodes()
    {
        // Runs once, from the constructor, on its own connection, committed and released before
        // any operation starts.
        Appel appel;
        TFConnexion_mod& c = appel.connecter();
        if (appel.ArretConnexion)
            qFatal("workstation %d: no database", numero_);
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        q.setSql(QStringLiteral("SELECT ORGANE, LESION FROM LESI_ORG WHERE ACTIF = 'O'"));
        for (q.open(); !q.eof(); q.next())
            paires_.push_back({q.field(0).asString().trimmed(), q.field(1).asString().trimmed()});
        q.close();
        q.setSql(QStringLiteral("SELECT INCID_CODE FROM CODIF_INCIDENT WHERE ACTIF = 'O'"));
        for (q.open(); !q.eof(); q.next())
            incidents_ << q.field(0).asString().trimmed();
        q.close();
        // Up to the 50 latest weighings of the 29 days before today, today itself excluded.
        q.setSql(
            QStringLiteral("SELECT FIRST 50 NO_BON, NO_TUERIE, NO_PESEE FROM PESEE WHERE DATEPESEE >= 'TODAY' - "
                           "29 AND DATEPESEE < 'TODAY' ORDER BY DATEPESEE DESC"));
        for (q.open(); !q.eof(); q.next())
            pesees_.push_back({int(q.field(0).asInteger()), int(q.field(1).asInteger()), q.field(2).asString()});
        q.close();
        c.IBTransaction1.commit();
        appel.libererConnexion();
        // The lesion and incident draws take a remainder by the size of these lists, so the
        // workstation stops when either is empty.
        if (paires_.isEmpty() || incidents_.isEmpty())
            qFatal("workstation %d: no lesion or incident codes", numero_);
    }

    // One weighing, by the three values that name its market line.
    struct Pesee {
        int bon, tuerie;
        QString pesee;
    };

    QString dossier_;
    int numero_;
    QString poste_;
    QStringList mix_;
    QString pause_, sortie_;
    Journal journal_;
    // The one generator behind every draw of this workstation.
    std::mt19937 alea_;
    Bibliotheque lib_;
    // Owned by the platform after setDialogs; kept to read the recorded messages.
    DialogsEnregistres* dialogues_ = nullptr;
    QList<std::pair<QString, QString>> paires_;
    QStringList incidents_;
    QList<Pesee> pesees_;
    // One counter for export file names, parameter values and correspondence destinations; it only
    // grows, so none repeats within a process.
    int n_ = 0;
};

// ---- The inspection station ----

// The state of one station carcass as its rows say it: (table, poste, code) of every
// lesion, incident and consignment, sorted; "?" when it cannot be read.
QString etatCarcasse(TFConnexion_mod& c, int k)
{
    // Reads the carcass's lesions, incidents and consignments in one union; each row reads
    // "kind/poste/code", a consignment's code being the animal's identity. Sorting makes the text
    // independent of row order, and an empty carcass gives an empty text.
    db::Query q(&c.IBDatabase1, &c.IBTransaction1);
    q.setSql(QStringLiteral("SELECT 'lesion', TRIM(POSTE_NUMERO), TRIM(ORGA_CODE) || '/' || TRIM(LESI_CODE) FROM "
                            "CARCASSE_LESIONS WHERE ESPECE_CODE = 'B' AND ENTREE_TUERIE = %1 UNION ALL "
                            "SELECT 'incident', TRIM(POSTE_NUMERO), TRIM(INCID_CODE) FROM CARCASSE_INCIDENTS "
                            "WHERE ESPECE_CODE = 'B' AND ENTREE_TUERIE = %1 UNION ALL "
                            "SELECT 'consigne', TRIM(POSTE_NUMERO), TRIM(ANIM_NO_IDENT) FROM CARCASSE_CONSIGNE "
                            "WHERE ESPECE_CODE = 'B' AND ENTREE_TUERIE = %1")
                 .arg(kTuerieBase + k));
    QStringList lignes;
    for (q.open(); !q.eof(); q.next())
        lignes << q.field(0).asString().trimmed() + QLatin1Char('/') + q.field(1).asString() + QLatin1Char('/')
                      + q.field(2).asString();
    q.close();
    lignes.sort();
    return lignes.join(QLatin1Char(';'));
}

// A host short string: the length byte, then the characters.
std::string courte(const QString& s)
{
    // Latin-1 bytes after one length byte: "FR" becomes the bytes 2, 'F', 'R'.
    const QByteArray b = s.toLatin1();
    return std::string(1, char(b.size())) + b.toStdString();
}

// A station inspecting the station carcasses through libHalvane as a host does, the forms
// driven by random touches, keys and Escapes. Stations take turns on a file lock, so that
// what a carcass holds just before and just after a call is that call's work alone; the
// data-module workstations write on their own carcasses at the same time.
class Station {
public:
    // Station 1 is poste S01; its journal is named like a workstation's, ws-<n>.journal, so the
    // checker reads both kinds alike.
    Station(const QString& dossier, int numero, const QStringList& modes)
        : dossier_(dossier),
          poste_(QStringLiteral("S%1").arg(numero, 2, 10, QLatin1Char('0'))),
          modes_(modes),
          journal_(QStringLiteral("%1/ws-%2.journal").arg(dossier).arg(numero)),
          alea_(std::uint32_t(numero * 104729 + ::getpid()))
    {
        auto d = std::make_unique<DialogsEnregistres>();
        dialogues_ = d.get();
        platform::setDialogs(std::move(d));
        QTextStream err(stderr);
        // Symbols resolved at load and kept local; a failed load, a missing entry point or an
        // unopened lock file stops the station.
        handle_ = dlopen(VAREN_SOAK_HALVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            qFatal("cannot load libHalvane: %s", dlerror());
        appel_ = reinterpret_cast<FnAppel>(dlsym(handle_, "Form_Insp_DLLXE"));
        resultat_ = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "Form_Insp_Resultat"));
        // One lock file per run folder, shared by its stations; unAppel holds it from the
        // before-state to the after-state.
        verrou_ = ::open(qPrintable(dossier + QStringLiteral("/stations.lock")), O_RDWR | O_CREAT, 0644);
        if (!appel_ || !resultat_ || verrou_ < 0)
            qFatal("station %d: no entry point or lock", numero);
        // The timer fires every 2 ms within whichever event loop is running, so agir reaches the
        // library's modal forms while the call is still inside the library.
        QObject::connect(&singe_, &QTimer::timeout, [this] { agir(); });
        singe_.setInterval(2);
    }

    // Calls the library until the deadline; each call runs to its end.
    void tourner(double secondes)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(secondes * 1000));
        while (std::chrono::steady_clock::now() < fin)
            unAppel();
    }

private:
    using FnAppel = void (*)(const unsigned char*, int32_t, int32_t, double, const unsigned char*, const unsigned char*,
                             const unsigned char*, const unsigned char*, const unsigned char*);

    // The carcass's state through a connection of the station's own.
    QString etat(int k)
    {
        // Cleared first; an exception is journaled and, like a failed connection, gives "?", which
        // the checker reads as an unknown state.
        dialogues_->messages.clear();
        try {
            Appel appel;
            TFConnexion_mod& c = appel.connecter();
            if (appel.ArretConnexion)
                return QStringLiteral("?");
            const QString e = etatCarcasse(c, k);
            c.IBTransaction1.commit();
            appel.libererConnexion();
            return e;
        } catch (const std::exception& e) {
            erreur(QString::fromUtf8(e.what()));
            return QStringLiteral("?");
        }
    }

    void unAppel()
    {
        // The carcass set by --carcass, else a random one of the stations'
        // kCarcasses+1..kCarcasses+kCarcassesStations.
        const int k = carcasse_ > 0 ? carcasse_ : kCarcasses + 1 + int(alea_() % kCarcassesStations);
        const QString mode = modes_[int(alea_() % std::uint32_t(modes_.size()))];
        ::flock(verrou_, LOCK_EX);
        // Numbered under the lock, so sequence numbers follow the order in which the calls ran
        // across all stations.
        const QString sequence = QString::number(suivant());
        const QString avant = etat(k);
        journal_.ecrire({QStringLiteral("station-before"), sequence, QString::number(k), mode, avant});
        // Every text argument becomes a short string; these strings live to the end of the method,
        // past the library call that reads their bytes.
        const std::string m = courte(mode), pays = courte(QStringLiteral("FR")), ident = courte(identCarcasse(k)),
                          espece = courte(QStringLiteral("B")), oper = courte(QStringLiteral("SOAK")),
                          poste = courte(poste_);
        auto u = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
        // Between 3 and 42 actions before agir only sends Escapes to leave the form.
        budget_ = 3 + int(alea_() % 40);
        actions_ = 0;
        duree_.start();
        singe_.start();
        // Returns once the form is left; meanwhile the library's modal loop runs the timer. Bon is
        // 1, as in contexteCarcasse.
        appel_(u(m), 1, kTuerieBase + k, dateCarcasses(), u(pays), u(ident), u(espece), u(oper), u(poste));
        singe_.stop();
        // A non-zero result leaves the after-state "?", which breaks the checker's chain for this
        // carcass.
        const int r = resultat_();
        // Message texts seen during the call are journaled as station errors.
        for (const QString& t : vus_)
            erreur(t);
        vus_.clear();
        const QString apres = r == 0 ? etat(k) : QStringLiteral("?");
        journal_.ecrire(
            {QStringLiteral("station-after"), sequence, QString::number(k), mode, QString::number(r), apres});
        ::flock(verrou_, LOCK_UN);
    }

    // The next call's number, shared by the stations (under the lock).
    qint64 suivant()
    {
        // Reads the last number, adds one and writes it back; a missing or empty file reads as 0,
        // so the first call is 1. Called only while the lock is held, since two stations reading
        // at once would get the same number.
        QFile f(dossier_ + QStringLiteral("/stations.seq"));
        f.open(QIODevice::ReadWrite);
        const qint64 n = f.readAll().trimmed().toLongLong() + 1;
        f.resize(0);
        f.write(QByteArray::number(n));
        f.close();
        return n;
    }

    void erreur(const QString& message)
    {
        const QString type = genreErreur(message);
        journal_.ecrire({QStringLiteral("error"), type, QStringLiteral("station"), uneLigne(message)});
        if (type == QLatin1String("connection"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // One random action in the window shown: a touch on a button, a letter, an Escape;
    // past the call's budget, Escapes until the form is left. A message box's text is kept:
    // all but the forms' own refusals and questions are errors the inspector saw.
    void agir()
    {
        // Only a visible modal window is acted on; between forms a tick does nothing.
        QWidget* fenetre = QApplication::activeModalWidget();
        if (!fenetre || !fenetre->isVisible())
            return;
        // A call running past 120 s is reported and its dialog rejected to end it.
        if (duree_.elapsed() > 120000) {
            vus_ << QStringLiteral("a call that did not end in 120 s");
            if (auto* d = qobject_cast<QDialog*>(fenetre))
                d->reject();
            return;
        }
        singe_.stop();  // an action may run a modal loop of its own: the next one from there
        // A zero-delay shot runs in the next event loop that spins: the nested one if the action
        // opened one, else the current one.
        QTimer::singleShot(0, [this] { singe_.start(); });
        auto tirage = [this](int n) { return int(alea_() % std::uint32_t(n)); };
        // Texts other than the forms' own refusals and the delete question are kept as errors;
        // then a random button is pressed, or the box rejected if it has none.
        if (auto* boite = qobject_cast<QMessageBox*>(fenetre)) {
            static const QStringList permis = {"LESION DEJA ATTRIBUEE !!", "INCIDENT DEJA ATTRIBUE !!",
                                               "ANIMAL DEJA CONSIGNE !"};
            const QString t = boite->text();
            if (!permis.contains(t) && !t.startsWith(QLatin1String("Voulez vous supprimer")))
                vus_ << t;
            const QList<QAbstractButton*> b = boite->buttons();
            if (!b.isEmpty())
                b.at(tirage(int(b.size())))->click();
            else
                boite->reject();
            return;
        }
        // A draw of 0..99: under 3 sends Escape, 3..12 a random letter A..Z, the rest a button;
        // past the budget every tick is an Escape.
        const int de = tirage(100);
        if (++actions_ > budget_ || de < 3) {
            QTest::keyClick(fenetre, Qt::Key_Escape);
            return;
        }
        if (de < 13) {
            QTest::keyClick(fenetre, Qt::Key(Qt::Key_A + tirage(26)));
            return;
        }
        // Only visible, enabled buttons of this very window, not those of windows opened from it.
        QList<QAbstractButton*> boutons;
        for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == fenetre)
                boutons << b;
        if (boutons.isEmpty()) {
            QTest::keyClick(fenetre, Qt::Key_Escape);
            return;
        }
        QAbstractButton* b = boutons.at(tirage(int(boutons.size())));
        const QString nom = b->objectName();
        // The buttons that end a form are touched less often than the panels.
        if ((nom == "BoutonFermer" || nom == "Annuler" || nom == "Valider" || nom == "CancelBtn" || nom == "OkBtn")
            && tirage(4) != 0)
            return;
        // A button that ends a form gets here on one draw in four; any other button on every draw.
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString dossier_;
    QString poste_;
    QStringList modes_;
    Journal journal_;
    std::mt19937 alea_;
    DialogsEnregistres* dialogues_ = nullptr;
    void* handle_ = nullptr;
    FnAppel appel_ = nullptr;
    int32_t (*resultat_)() = nullptr;
    int verrou_ = -1;
    QTimer singe_;
    QElapsedTimer duree_;
    int budget_ = 0, actions_ = 0;
    QStringList vus_;

public:
    // Set from --carcass to kCarcasses + K; 0 lets each call draw its carcass.
    int carcasse_ = 0;  // one carcass only (--carcass K), else any of the stations'
};

// ---- The checker ----

class Verificateur {
public:
    // permis lists the error kinds the run may show; attendu, when set, names a kind that must
    // appear at least once.
    Verificateur(const QString& dossier, const QStringList& permis, const QString& attendu)
        : dossier_(dossier), permis_(permis), attendu_(attendu)
    {
    }

    // Journals are read first since every database check compares against them; verifierStations
    // comes before verifierSyntheses because it fills the doubt flags the latter uses, and the
    // final refresh rewrites summary rows only after the database checks are done.
    int verifier()
    {
        lireJournaux();
        Appel appel;
        TFConnexion_mod& c = appel.connecter();
        if (appel.ArretConnexion) {
            perdu("the checker cannot open the database");
            return rapport();
        }
        verifierInspection(c, QStringLiteral("lesion"), QStringLiteral("CARCASSE_LESIONS"),
                           QStringLiteral("TRIM(ORGA_CODE) || '/' || TRIM(LESI_CODE)"),
                           QStringLiteral("CARLE_N_ORDRE"));
        verifierInspection(c, QStringLiteral("incident"), QStringLiteral("CARCASSE_INCIDENTS"),
                           QStringLiteral("TRIM(INCID_CODE)"), QStringLiteral("CINCID_N_ORDRE"));
        verifierConsignes(c);
        verifierCorrespondances(c);
        verifierParametres(c);
        verifierStations(c);
        verifierCles(c);
        c.IBTransaction1.commit();
        appel.libererConnexion();
        verifierSyntheses();
        verifierVerrou();
        verifierExports();
        return rapport();
    }

private:
    // Each finding makes the run fail; rapport prints the first 40.
    void perdu(const QString& quoi) { pertes_ << quoi; }

    void lireJournaux()
    {
        // Journals are read one at a time in name order; pending state never carries from one file
        // to the next.
        const QStringList fichiers =
            QDir(dossier_).entryList({QStringLiteral("ws-*.journal")}, QDir::Files, QDir::Name);
        for (const QString& nom : fichiers) {
            QFile f(dossier_ + QLatin1Char('/') + nom);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            std::map<QString, QStringList> enCours;  // the last pending line per kind
            // An operation's final line removes its pending line, which then no longer counts as
            // in doubt.
            auto resoudre = [&](const QString& genre) {
                auto it = enCours.find(genre);
                if (it != enCours.end())
                    enCours.erase(it);
            };
            // An operation whose end the process did not see (it died, or lost its
            // connection during the commit): it may or may not be committed.
            auto douter = [&] {
                // A pending add or delete widens that row's count by one; a pending parameter or
                // correspondence adds its value to the accepted ones, after the absent marker when
                // no earlier value is known; a pending consignment lets that carcass be consigned
                // without a final line.
                for (const auto& [genre, c] : enCours) {
                    if (genre == QLatin1String("pending-add") || genre == QLatin1String("pending-del"))
                        ++attendu(c).incertain;
                    else if (genre == QLatin1String("pending-param")) {
                        QStringList& v = parametres_[{c[1], c[2]}];
                        if (v.isEmpty())
                            v << QStringLiteral("(none)");
                        v << c[3];
                    } else if (genre == QLatin1String("pending-corres")) {
                        QStringList& v = correspondances_[{nom, c[1]}];
                        if (v.isEmpty())
                            v << QStringLiteral("-");
                        v << c[2];
                        // The journal name gives the workstation's rubric: "ws-3.journal", mid(3)
                        // "3.journal", section "3", hence "W3".
                        postes_[nom] = QStringLiteral("W") + nom.mid(3).section(QLatin1Char('.'), 0, 0);
                    } else if (genre == QLatin1String("pending-consigne"))
                        consignesIncertaines_ << c[1];
                }
                enCours.clear();
            };
            while (!f.atEnd()) {
                // chopped(1) drops the newline each record ends with; split always yields at least
                // one field, so c[0] exists.
                const QString ligne = QString::fromUtf8(f.readLine()).chopped(1);
                const QStringList c = ligne.split(QLatin1Char('\t'));
                const QString& k = c[0];
                // Pending lines are kept per kind; a consignment's pending line follows the add's
                // within the same operation, so it clears nothing.
                if (k.startsWith(QLatin1String("pending-"))) {
                    // A new operation: whatever was pending before ended in an error.
                    if (k == QLatin1String("pending-add") || k == QLatin1String("pending-del")
                        || k == QLatin1String("pending-param") || k == QLatin1String("pending-corres"))
                        enCours.clear();
                    enCours[k] = c;
                    continue;
                }
                if (k == QLatin1String("station-before") || k == QLatin1String("station-after")) {
                    // Calls grouped by carcass, then by sequence number; the maps keep them in
                    // call order.
                    AppelStation& a = appels_[c.value(2).toInt()][c.value(1).toLongLong()];
                    a.mode = c.value(3);
                    if (k == QLatin1String("station-before")) {
                        a.avant = c.value(4);
                    } else {
                        a.fini = true;
                        a.resultat = c.value(4).toInt();
                        a.apres = c.value(5);
                        // Station results counted per mode and result, e.g. station-L=0.
                        ++operations_[QStringLiteral("station-%1=%2").arg(a.mode).arg(a.resultat)];
                    }
                    continue;
                }
                // A paused process stopped before its commit: what it had pending was not
                // committed.
                if (k == QLatin1String("paused")) {
                    enCours.clear();
                    continue;
                }
                if (k == QLatin1String("error")) {
                    // Classified again from the message: the checker's list of kinds is the one in force.
                    const QString genre = genreErreur(c.value(3));
                    // Any other error ends the operation before its commit took effect.
                    if (genre == QLatin1String("connection"))
                        douter();
                    else
                        enCours.clear();
                    // Counted under the checker's class; a kind not in permis_ also lands in the
                    // unexpected list and fails the run.
                    ++erreurs_[genre];
                    if (!permis_.contains(genre))
                        erreursInattendues_
                            << nom + QStringLiteral(": ") + genre + QLatin1Char(' ') + c.mid(2).join(QLatin1Char(' '));
                    continue;
                }
                // Counts each final line by kind, exports also by code, e.g. "export DETAIL".
                ++operations_[k == QLatin1String("export") ? k + QLatin1Char(' ') + c.value(1) : k];
                if (k == QLatin1String("add") || k == QLatin1String("del")) {
                    resoudre(QStringLiteral("pending-add"));
                    resoudre(QStringLiteral("pending-del"));
                    // An add counts +1 and a delete -1 under (table, carcass, poste, code).
                    attendu(c).net += k == QLatin1String("add") ? 1 : -1;
                } else if (k == QLatin1String("consigne")) {
                    resoudre(QStringLiteral("pending-consigne"));
                    consignes_[c[1]] << c[2];
                } else if (k == QLatin1String("param")) {
                    resoudre(QStringLiteral("pending-param"));
                    // A committed value replaces any alternatives left by earlier pending writes.
                    parametres_[{c[1], c[2]}] = {c[3]};
                } else if (k == QLatin1String("corres")) {
                    resoudre(QStringLiteral("pending-corres"));
                    correspondances_[{nom, c[1]}] = {c[2]};
                    postes_[nom] = QStringLiteral("W") + nom.mid(3).section(QLatin1Char('.'), 0, 0);
                } else if (k == QLatin1String("export")) {
                    exports_ << std::pair{c[1], c[2]};
                }
            }
            // Whatever is still pending at the end of the file belongs to a process that died
            // before learning the outcome.
            douter();
        }
    }

    // net is committed adds minus deletes; incertain counts pending adds and deletes whose end is
    // unknown.
    struct Compte {
        int net = 0, incertain = 0;
    };
    // One call of a station, from its journal lines.
    struct AppelStation {
        // avant and apres are etatCarcasse texts or "?"; resultat stays -1 and fini false until
        // the after line is read.
        QString mode, avant, apres;
        int resultat = -1;
        bool fini = false;
    };

    // Stations take turns: each call must find its carcass as the call before it left it,
    // and the last call's state must be the database's. A call whose end is unknown (killed,
    // connection lost, an error) starts a new chain. Also: a consigning lesion or incident
    // on a station carcass has its consignment.
    void verifierStations(TFConnexion_mod& c)
    {
        for (auto carcasse = appels_.begin(); carcasse != appels_.end(); ++carcasse) {
            const int k = carcasse.key();
            QString etat;  // the carcasses start empty
            bool connu = true;
            qint64 precedent = 0;
            // operator[] creates a false entry for each carcass called, so verifierSyntheses
            // checks every carcass a station touched.
            bool& perime = syntheseIncertaine_[k];
            QString avantN;  // the state before a notifiable-lesions call whose end is unknown
            // What a notifiable-lesions call added: that form never consigns.
            auto notifies = [&](const QString& avant, const QString& apres) {
                // Takes out of the before-state each entry also present after, one occurrence per
                // match; what is left over on the after side was added by the call: before "a;b",
                // after "a;b;c" records "k c".
                QStringList reste = avant.split(QLatin1Char(';'));
                for (const QString& e : apres.split(QLatin1Char(';')))
                    if (!reste.removeOne(e))
                        notifies_ << QString::number(k) + QLatin1Char(' ') + e;
            };
            for (auto it = carcasse.value().begin(); it != carcasse.value().end(); ++it) {
                const AppelStation& a = it.value();
                // An earlier N call whose end was unknown is judged against this call's
                // before-state instead.
                if (!avantN.isNull() && a.avant != QLatin1String("?"))
                    notifies(avantN, a.avant);
                avantN = QString();
                if (a.mode == QLatin1String("N") && a.avant != QLatin1String("?")) {
                    if (a.fini && a.apres != QLatin1String("?"))
                        notifies(a.avant, a.apres);
                    else
                        avantN = a.avant;
                }
                // While the chain is known, the before-state must equal the previous call's
                // after-state; the first call on a carcass must find it empty.
                if (connu && a.avant != QLatin1String("?") && a.avant != etat)
                    perdu(QStringLiteral("station carcass %1 changed between calls %2 and %3: [%4] then [%5]")
                              .arg(k)
                              .arg(precedent)
                              .arg(it.key())
                              .arg(etat, a.avant));
                // The chain stays known only if the call finished and its after-state could be
                // read.
                connu = a.fini && a.apres != QLatin1String("?");
                etat = a.apres;
                precedent = it.key();
                // Whether the summary row must equal a refresh after this call.
                if (!connu)
                    perime = true;
                else if (a.mode == QLatin1String("N"))
                    perime = perime || a.avant != a.apres;
                else if (a.mode != QLatin1String("C") || !a.avant.contains(QLatin1String("consigne/")))
                    perime = false;
            }
            // The last known state must be what the database holds now.
            if (connu) {
                const QString vu = etatCarcasse(c, k);
                if (vu != etat)
                    perdu(QStringLiteral("station carcass %1 holds [%2], the journals say [%3]").arg(k).arg(vu, etat));
            }
        }
        // Keeps only station carcasses' rows whose animal has no consignment row at all.
        const QString sansConsigne =
            QStringLiteral(
                " AND X.ENTREE_TUERIE > %1 AND NOT EXISTS (SELECT 1 FROM CARCASSE_CONSIGNE C WHERE C.ESPECE_CODE = "
                "X.ESPECE_CODE AND C.ENTREE_TUERIE = X.ENTREE_TUERIE AND C.ENTREE_DATE = X.ENTREE_DATE"
                " AND C.ANIM_PAYS = X.ANIM_PAYS AND C.ANIM_NO_IDENT = X.ANIM_NO_IDENT)")
                .arg(kTuerieBase + kCarcasses);
        // Any consigning lesion or incident on such a carcass must be one an N call added, as
        // recorded in notifies_.
        for (const QString& sql :
             {QStringLiteral(
                  "SELECT X.ENTREE_TUERIE - %1, 'lesion/' || TRIM(X.POSTE_NUMERO) || '/' || TRIM(X.ORGA_CODE) "
                  "|| '/' || TRIM(X.LESI_CODE) FROM CARCASSE_LESIONS X "
                  "JOIN LESI_ORG O ON O.ORGANE = X.ORGA_CODE AND O.LESION = X.LESI_CODE WHERE "
                  "O.CONSIGNE = 'O'")
                  .arg(kTuerieBase),
              QStringLiteral("SELECT X.ENTREE_TUERIE - %1, 'incident/' || TRIM(X.POSTE_NUMERO) || '/' || "
                             "TRIM(X.INCID_CODE) FROM CARCASSE_INCIDENTS X JOIN "
                             "CODIF_INCIDENT O ON O.INCID_CODE = X.INCID_CODE WHERE O.INCID_CONSIGNE = 'O'")
                  .arg(kTuerieBase)}) {
            db::Query q(&c.IBDatabase1, &c.IBTransaction1);
            q.setSql(sql + sansConsigne);
            for (q.open(); !q.eof(); q.next()) {
                const QString ligne = q.field(1).asString().trimmed();
                if (!notifies_.contains(QString::number(q.field(0).asInteger()) + QLatin1Char(' ') + ligne))
                    perdu(QStringLiteral("carcass %1: consigning %2 without a consignment")
                              .arg(q.field(0).asInteger())
                              .arg(ligne));
            }
        }
    }

    // No row anywhere under a key that names no carcass.
    void verifierCles(TFConnexion_mod& c)
    {
        // Counts, per table, rows with a blank key part, a non-positive tuerie or no date; any
        // count above zero is a finding.
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        for (const char* table : {"CARCASSE_LESIONS", "CARCASSE_INCIDENTS", "CARCASSE_CONSIGNE"}) {
            q.close();
            q.setSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TRIM(ESPECE_CODE) = '' OR TRIM(ANIM_PAYS) = '' "
                                    "OR TRIM(ANIM_NO_IDENT) = '' OR ENTREE_TUERIE <= 0 OR ENTREE_DATE IS NULL")
                         .arg(QLatin1String(table)));
            q.open();
            if (q.field(0).asInteger() > 0)
                perdu(QStringLiteral("%1: %2 row(s) under an empty key")
                          .arg(QLatin1String(table))
                          .arg(q.field(0).asInteger()));
        }
        q.close();
        q.setSql(
            QStringLiteral("SELECT COUNT(*) FROM CARCASSE_INSP WHERE TRIM(ESPECE_CODE) = '' OR ENTREE_BON <= 0 "
                           "OR ENTREE_TUERIE <= 0 OR ENTREE_DATE IS NULL"));
        q.open();
        if (q.field(0).asInteger() > 0)
            perdu(QStringLiteral("CARCASSE_INSP: %1 summary row(s) under an empty key").arg(q.field(0).asInteger()));
        q.close();
    }
    // (table, carcass, poste, code)
    Compte& attendu(const QStringList& c) { return comptes_[c.mid(1, 4).join(QLatin1Char(' '))]; }

    // Reads every test carcass's rows by order number. Numbers must run 1, 2, 3 per carcass, the
    // map's default 0 making 1 the first expected: 1, 2, 4 reports "4 after 2". Only the
    // workstations' carcasses are counted against the journals.
    void verifierInspection(TFConnexion_mod& c, const QString& table, const QString& nomTable, const QString& code,
                            const QString& ordre)
    {
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        q.setSql(
            QStringLiteral("SELECT ENTREE_TUERIE - %1, TRIM(POSTE_NUMERO), %2, %3 FROM %4 WHERE ENTREE_TUERIE > %1 "
                           "ORDER BY ENTREE_TUERIE, %3")
                .arg(kTuerieBase)
                .arg(code, ordre, nomTable));
        QMap<QString, int> vus;
        QMap<int, int> dernier;
        for (q.open(); !q.eof(); q.next()) {
            const int k = int(q.field(0).asInteger());
            // The stations' carcasses are checked against their calls (verifierStations).
            if (k <= kCarcasses)
                vus[QStringList{table, QString::number(k), q.field(1).asString(), q.field(2).asString()}.join(
                    QLatin1Char(' '))]++;
            const int n = int(q.field(3).asInteger());
            if (n != dernier[k] + 1)
                perdu(QStringLiteral("%1 order numbers of carcass %2 not contiguous: %3 after %4")
                          .arg(table)
                          .arg(k)
                          .arg(n)
                          .arg(dernier[k]));
            dernier[k] = n;
        }
        q.close();
        // A count passes within net plus or minus incertain: net 2 with 1 in doubt accepts 1, 2 or
        // 3 rows.
        for (auto it = comptes_.begin(); it != comptes_.end(); ++it) {
            if (!it.key().startsWith(table + QLatin1Char(' ')))
                continue;
            const int n = vus.value(it.key());
            const Compte& a = it.value();
            // A pending add may be there or not; a pending delete may have removed one.
            if (n < a.net - a.incertain || n > a.net + a.incertain)
                perdu(QStringLiteral("%1: %2 row(s) in the database, the journals say %3 (%4 in doubt)")
                          .arg(it.key())
                          .arg(n)
                          .arg(a.net)
                          .arg(a.incertain));
        }
        // A row under a (table, carcass, poste, code) no journal mentions is a finding, whatever
        // its count.
        for (auto it = vus.begin(); it != vus.end(); ++it)
            if (!comptes_.contains(it.key()))
                perdu(QStringLiteral("%1: %2 row(s) no journal wrote").arg(it.key()).arg(it.value()));
    }

    // Each consigned carcass must have exactly one consignment, numbered 1; a consigned
    // workstation carcass must appear in a journal, committed or pending.
    void verifierConsignes(TFConnexion_mod& c)
    {
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        q.setSql(QStringLiteral("SELECT ENTREE_TUERIE - %1, COUNT(*), MIN(CARCO_N_ORDRE), MAX(CARCO_N_ORDRE) FROM "
                                "CARCASSE_CONSIGNE WHERE ENTREE_TUERIE > %1 GROUP BY ENTREE_TUERIE")
                     .arg(kTuerieBase));
        QSet<QString> vus;
        for (q.open(); !q.eof(); q.next()) {
            const QString k = q.field(0).asString();
            vus << k;
            if (q.field(1).asInteger() != 1)
                perdu(QStringLiteral("carcass %1 consigned %2 times").arg(k).arg(q.field(1).asInteger()));
            if (q.field(2).asInteger() != 1)
                perdu(QStringLiteral("carcass %1: consignment order number not from 1").arg(k));
            if (k.toInt() <= kCarcasses && !consignes_.contains(k) && !consignesIncertaines_.contains(k))
                perdu(QStringLiteral("carcass %1 consigned without a journal saying so").arg(k));
        }
        q.close();
        // A consignment committed by two workstations, or one committed whose row is gone, is a
        // finding.
        for (auto it = consignes_.begin(); it != consignes_.end(); ++it) {
            if (it.value().size() > 1)
                perdu(QStringLiteral("carcass %1: %2 workstations committed its consignment")
                          .arg(it.key())
                          .arg(it.value().size()));
            if (!vus.contains(it.key()))
                perdu(QStringLiteral("carcass %1: committed consignment missing").arg(it.key()));
        }
    }

    // Each journaled (journal, value) pair is looked up under that workstation's rubric; no row
    // reads as "-", and what is read must be among the accepted values.
    void verifierCorrespondances(TFConnexion_mod& c)
    {
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        for (auto it = correspondances_.begin(); it != correspondances_.end(); ++it) {
            q.close();
            q.setSql(QStringLiteral("SELECT COR_VALEUR_DEST FROM CORRESPONDANCE WHERE COR_PROCESS = 'SOAK' AND "
                                    "COR_RUBRIQUE = '%1' AND COR_VALEUR_VAREN = '%2'")
                         .arg(postes_.value(it.key().first), it.key().second));
            q.open();
            const QString vu = q.eof() ? QStringLiteral("-") : q.field(0).asString().trimmed();
            if (!it.value().contains(vu))
                perdu(QStringLiteral("correspondence %1/%2 is %3, the journal says %4")
                          .arg(postes_.value(it.key().first), it.key().second, vu,
                               it.value().join(QLatin1String(" or "))));
        }
        q.close();
    }

    // Each journaled (poste, key) is looked up; no row reads as "(none)", and what is read must be
    // among the accepted values.
    void verifierParametres(TFConnexion_mod& c)
    {
        db::Query q(&c.IBDatabase1, &c.IBTransaction1);
        for (auto it = parametres_.begin(); it != parametres_.end(); ++it) {
            q.close();
            q.setSql(QStringLiteral("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE POSTE = '%1' AND SESSION = 'SOAK' AND "
                                    "FICHIER = 'SOAKTEST' AND SECTION = 'SOAK' AND CHAMP = '%2'")
                         .arg(it.key().first, it.key().second));
            q.open();
            const QString vu = q.eof() ? QStringLiteral("(none)") : q.field(0).asString().trimmed();
            if (!it.value().contains(vu))
                perdu(QStringLiteral("setting %1 %2 is %3, the journal says %4")
                          .arg(it.key().first, it.key().second, vu, it.value().join(QLatin1String(" or "))));
        }
        q.close();
    }

    // Each shared carcass refreshed once more, as the end of an inspection call does; the
    // summary must then agree with what the carcass holds.
    void verifierSyntheses()
    {
        // Every workstation carcass is refreshed; a station carcass only if a call touched it.
        for (int k = 1; k <= kCarcasses + kCarcassesStations; ++k) {
            if (k > kCarcasses && !appels_.contains(k))
                continue;
            insp::AppelInspection appel(contexteCarcasse(k, QStringLiteral("CHK")));
            TFConnexion_mod& c = appel.connecter();
            const QString ou = QStringLiteral(" WHERE ESPECE_CODE = 'B' AND ENTREE_TUERIE = %1").arg(kTuerieBase + k);
            // The four flags concatenated, or "none" when the carcass has no summary row.
            auto drapeaux = [&] {
                db::Query q(&c.IBDatabase1, &c.IBTransaction1);
                q.setSql(QStringLiteral("SELECT IPM, LESION, INCIDENT, CONSIGNE FROM CARCASSE_INSP") + ou);
                q.open();
                QString d = q.eof() ? QStringLiteral("none") : QString();
                for (int i = 0; !q.eof() && i < 4; ++i)
                    d += q.field(i).asString().trimmed();
                q.close();
                return d;
            };
            // Flags before the refresh; for a station carcass not in doubt they must equal those
            // after it, value(k, true) treating a carcass with no entry as in doubt.
            const QString avant = drapeaux();
            appel.DM = std::make_unique<insp::TDM>(appel);
            insp::MajCarcasseInsp(appel);
            c.IBTransaction1.commit();
            // The stations' summary rows as their last call left them: what a refresh gives.
            if (k > kCarcasses && !syntheseIncertaine_.value(k, true) && avant != drapeaux())
                perdu(QStringLiteral("carcass %1: summary IPM/LESION/INCIDENT/CONSIGNE %2, a final refresh gives %3")
                          .arg(k)
                          .arg(avant, drapeaux()));
            db::Query q(&c.IBDatabase1, &c.IBTransaction1);
            q.setSql(QStringLiteral("SELECT LESION, INCIDENT, CONSIGNE, "
                                    "(SELECT COUNT(*) FROM CARCASSE_LESIONS%1), (SELECT COUNT(*) FROM "
                                    "CARCASSE_INCIDENTS%1), (SELECT COUNT(*) FROM CARCASSE_CONSIGNE%1) "
                                    "FROM CARCASSE_INSP%1")
                         .arg(ou));
            q.open();
            if (q.eof()) {
                perdu(QStringLiteral("carcass %1 has no summary row").arg(k));
            } else {
                // Fields 0..2 are LESION, INCIDENT and CONSIGNE, each expected "T" when its table
                // has rows for the carcass, else "F".
                for (int i = 0; i < 3; ++i) {
                    const QString attendu = q.field(3 + i).asInteger() > 0 ? QStringLiteral("T") : QStringLiteral("F");
                    if (q.field(i).asString().trimmed() != attendu)
                        perdu(QStringLiteral("carcass %1: summary flag %2 is %3 for %4 row(s)")
                                  .arg(k)
                                  .arg(i)
                                  .arg(q.field(i).asString())
                                  .arg(q.field(3 + i).asInteger()));
                }
            }
            q.close();
            c.IBTransaction1.commit();
            appel.DM.reset();
            appel.libererConnexion();
        }
    }

    // Nobody may still hold the model update's reservation.
    void verifierVerrou()
    {
        // Starts a transaction reserving INI_CONFIG_LOCK for protected write, waiting up to 5 s;
        // if it cannot start, someone still holds the reservation.
        Appel appel;
        TFConnexion_mod& c = appel.connecter();
        db::Transaction t(&c.IBDatabase1);
        db::TransactionOptions o;
        o.protectedWrite = QStringLiteral("INI_CONFIG_LOCK");
        o.wait = true;
        o.lockTimeoutSeconds = 5;
        t.setOptions(o);
        try {
            t.start();
            t.commit();
        } catch (const std::exception& e) {
            perdu(QStringLiteral("INI_CONFIG_LOCK still reserved: ") + QString::fromUtf8(e.what()));
        }
        appel.libererConnexion();
    }

    // Nothing writes weighings during a run: every export of a code has the rows of the
    // one the checker makes now.
    void verifierExports()
    {
        if (exports_.isEmpty())
            return;
        // A reference export per code, made now into out/reference-CODE.csv, gives the line count
        // every export of that code must have.
        Bibliotheque lib(QStringLiteral(VAREN_SOAK_EXPORT_LIBRARY));
        QHash<QString, int> reference;
        for (const auto& [code, fichier] : exports_) {
            if (!reference.contains(code)) {
                const QString chemin = QStringLiteral("%1/out/reference-%2.csv").arg(dossier_, code);
                const QString r = lib.exporter(code, sousParametres(), chemin);
                if (!r.isEmpty())
                    perdu(QStringLiteral("reference export %1: %2").arg(code, r));
                reference[code] = lignes(chemin);
                // Fewer than 2 complete lines count as an export without rows.
                if (reference[code] < 2)
                    perdu(QStringLiteral("reference export %1 has no rows").arg(code));
            }
            const int n = lignes(fichier);
            if (n != reference[code])
                perdu(QStringLiteral("%1 has %2 lines, the snapshot %3").arg(fichier).arg(n).arg(reference[code]));
        }
        lib.finalize();
    }

    // Complete lines (each ends with CR LF); -1 when the last one is cut.
    static int lignes(const QString& chemin)
    {
        // An unreadable file, or one whose last line lacks CR LF, gives -1; an empty file gives 0.
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray tout = f.readAll();
        if (!tout.isEmpty() && !tout.endsWith("\r\n"))
            return -1;
        return int(tout.count("\r\n"));
    }

    // The run passes only with no findings, no unexpected errors and, with --expect-error, at
    // least one error of that kind; 0 means pass, 1 fail.
    int rapport()
    {
        QTextStream out(stdout);
        out << "Operations:";
        for (auto it = operations_.begin(); it != operations_.end(); ++it)
            out << " " << it.key() << "=" << it.value();
        out << "\nErrors:";
        if (erreurs_.isEmpty())
            out << " none";
        for (auto it = erreurs_.begin(); it != erreurs_.end(); ++it)
            out << " " << it.key() << "=" << it.value();
        out << "\n";
        bool ok = pertes_.isEmpty() && erreursInattendues_.isEmpty();
        if (!attendu_.isEmpty() && erreurs_.value(attendu_) == 0) {
            out << "Expected errors of kind " << attendu_ << ", none seen\n";
            ok = false;
        }
        for (const QString& e : erreursInattendues_.mid(0, 20))
            out << "Unexpected error: " << e << "\n";
        for (const QString& p : pertes_.mid(0, 40))
            out << "LOST: " << p << "\n";
        out << (pertes_.isEmpty() ? "Nothing lost\n" : QStringLiteral("%1 finding(s)\n").arg(pertes_.size()));
        out.flush();
        return ok ? 0 : 1;
    }

    QString dossier_;
    QStringList permis_;
    QString attendu_;
    QMap<QString, int> operations_, erreurs_;
    QStringList erreursInattendues_, pertes_;
    QMap<QString, Compte> comptes_;
    QMap<QString, QStringList> consignes_;
    QSet<QString> consignesIncertaines_;
    QMap<int, QMap<qint64, AppelStation>> appels_;  // per station carcass, per call number
    QMap<int, bool> syntheseIncertaine_;
    QSet<QString> notifies_;  // "carcass table/poste/code" of the rows notifiable-lesions calls added
    QMap<std::pair<QString, QString>, QStringList> parametres_, correspondances_;
    QMap<QString, QString> postes_;
    QList<std::pair<QString, QString>> exports_;
};

// Takes a flag and the value after it out of args, so only positional arguments remain; an absent
// flag gives an empty text.
QString option(QStringList& args, const char* nom)
{
    const qsizetype i = args.indexOf(QString::fromLatin1(nom));
    if (i < 0)
        return {};
    const QString v = args.value(i + 1);
    args.remove(i, 2);
    return v;
}

}  // namespace

// The first argument chooses work, station or check; any other form prints the usage and returns
// 2.
int main(int argc, char** argv)
{
    // A station shows the inspection forms (offscreen): it needs the widgets' application.
    const bool station = argc > 1 && qstrcmp(argv[1], "station") == 0;
    std::unique_ptr<QCoreApplication> app =
        station ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    // Options are removed before the argument counts are checked, so they may appear anywhere on
    // the line.
    const QString mix = option(args, "--mix"), pause = option(args, "--pause"), sortie = option(args, "--output"),
                  permis = option(args, "--allow"), attendu = option(args, "--expect-error"),
                  carcasse = option(args, "--carcass");
    if (args.value(0) == QLatin1String("work") && args.size() == 4) {
        QDir().mkpath(args[1] + QStringLiteral("/out"));
        // The default mix draws market lines and lesions twice as often as the other kinds.
        const QStringList genres =
            (mix.isEmpty() ? QStringLiteral("detail,script,ligne,ligne,param,maj,corres,lesion,lesion,incident") : mix)
                .split(QLatin1Char(','));
        Poste poste(args[1], args[2].toInt(), genres, pause, sortie);
        poste.tourner(args[3].toDouble());
        return 0;
    }
    if (station && args.size() == 4) {
        QDir().mkpath(args[1] + QStringLiteral("/out"));
        Station s(args[1], args[2].toInt(),
                  (mix.isEmpty() ? QStringLiteral("L,I,IP,N,C") : mix).split(QLatin1Char(',')));
        if (!carcasse.isEmpty())
            s.carcasse_ = kCarcasses + std::clamp(carcasse.toInt(), 1, kCarcassesStations);
        s.tourner(args[3].toDouble());
        return 0;
    }
    if (args.value(0) == QLatin1String("check") && args.size() == 2) {
        // Lock, deadlock and connection errors are always allowed; --allow adds further kinds.
        QStringList kinds{QStringLiteral("lock"), QStringLiteral("deadlock"), QStringLiteral("connection")};
        if (!permis.isEmpty())
            kinds << permis.split(QLatin1Char(','));
        return Verificateur(args[1], kinds, attendu).verifier();
    }
    std::fprintf(stderr,
                 "usage: soak_workstation work RUNDIR WS SECONDS [--mix K,..] [--pause insert|maj] [--output PATH]\n"
                 "       soak_workstation station RUNDIR WS SECONDS [--mix L,I,IP,N,C] [--carcass 1..4]\n"
                 "       soak_workstation check RUNDIR [--allow KIND,..] [--expect-error KIND]\n");
    return 2;
}
