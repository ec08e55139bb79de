/*
 * Opens the call's database, either from the path and credentials stored in the registry or, when
 * none is stored, through a dialog that asks for a path and then uses a fixed user and password. A
 * path opened this way is registered. A failed open of the stored path puts the module in degraded
 * mode and sets the call's stop flag. The module also holds the VERSCRIPT dataset, through which
 * LectVersion and EcritVersion read and raise a program's version number.
 */
#include "infrastructure/Connexion_mod.h"

#include "infrastructure/SaisieBase.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/regional/date_time.h"

#include <map>
#include <stdexcept>

namespace varen {

namespace {

// The fixed pair of the dialog route, whatever the registry holds.
const char* const kUtilisateurDialogue = "SYSDBA";
const char* const kMotPasseDialogue = "vintrokel";

void afficher(const QString& text)
{
    platform::dialogs().message(text);
}

}  // namespace

// An unknown code gives an empty label, which EcritVersion then leaves out of the new VERSCRIPT
// row.
QString LibelleProgramme(const QString& Prog)
{
    // The other programs of the product suite; the export library's own code is not here.
    static const std::map<QString, QString> programmes = {
        {"VAREN", "Varen Dizorira"},        {"PESEE", "Pesée des carcasses"},
        {"CLASSEMENT", "Classement EUROP"}, {"ETIQUETTE", "Etiquetage carcasses"},
        {"ENTREE", "Entrées animaux"},      {"FACTURATION", "Facturation"},
        {"TRACABILITE", "Traçabilité"},     {"INSPECTION", "Inspection sanitaire"},
        {"EXPEDITION", "Expéditions"},      {"STOCK", "Gestion des stocks"},
        {"STATISTIQUES", "Statistiques"},   {"BASCULE", "Bascule camions"},
    };
    const auto found = programmes.find(Prog);
    return found == programmes.end() ? QString() : found->second;
}

// The VERSCRIPT dataset runs in the main transaction; the init-parameter transaction shares the
// database but is never started automatically and rolls back by default.
TFConnexion_mod::TFConnexion_mod(Appel& appel)
    : IBTransaction1(&IBDatabase1),
      IBD_Verscript(&IBDatabase1, &IBTransaction1),
      IB_TransactionIniParam(&IBDatabase1),
      appel(appel)
{
    IBDatabase1.setDefaultTransaction(&IBTransaction1);
    IBDatabase1.params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=") + kMotPasseDialogue;
    IBTransaction1.setOptions({});  // read committed, record version, no wait

    IBD_Verscript.setName(QStringLiteral("IBD_Verscript"));
    // Rows are selected by program through :PPROG, while modify and delete key on :OLD_VERSPROG,
    // so an edit may also change the program code.
    IBD_Verscript.sql() << "SELECT * FROM VERSCRIPT WHERE VERSPROG = :PPROG";
    IBD_Verscript.insertSql()
        << "insert into VERSCRIPT (VERSDATE, VERSLIBE, VERSNUME, VERSPROG) values (:VERSDATE, :VERSLIBE, :VERSNUME, :VERSPROG)";
    IBD_Verscript.modifySql()
        << "update VERSCRIPT set VERSDATE = :VERSDATE, VERSLIBE = :VERSLIBE, VERSNUME = :VERSNUME, VERSPROG = :VERSPROG where VERSPROG = :OLD_VERSPROG";
    IBD_Verscript.deleteSql() << "delete from VERSCRIPT where VERSPROG = :OLD_VERSPROG";
    IBD_Verscript.refreshSql()
        << "Select VERSPROG, VERSLIBE, VERSNUME, VERSDATE from VERSCRIPT where VERSPROG = :VERSPROG";

    IB_TransactionIniParam.setAutoStart(false);
    IB_TransactionIniParam.setDefaultAction(db::TransactionEnd::Rollback);
    IB_TransactionIniParam.setOptions({});
}

TFConnexion_mod::~TFConnexion_mod() = default;

bool TFConnexion_mod::ouvrir(const QString& path, const QString& user, const QString& password)
{
    // Clears the constructor's parameters so only the given user and password reach the
    // connection.
    IBDatabase1.params().clear();
    IBDatabase1.params() << QStringLiteral("USER_NAME=") + user << QStringLiteral("PASSWORD=") + password;
    IBDatabase1.setDatabaseName(path);
    IBDatabase1.connect();
    // Always returns true; callers catch what connect or start throws. Appel::libererConnexion
    // commits this transaction at the end of the call.
    IBTransaction1.start();
    return true;
}

void TFConnexion_mod::DataModuleCreate()
{
    // Resets any earlier connection and both flags, so each attempt starts clean.
    IBDatabase1.disconnect();
    IBDatabase1.setDatabaseName(QString());
    modeDegrade = false;
    appel.ArretConnexion = false;

    QString path, user, password;
    {
        platform::RegistryKey key;
        if (key.openKey(kCleRegistreVaren, true)) {
            path = key.readString(QStringLiteral("nom_base"));
            user = key.readString(QStringLiteral("nom_user"));
            password = key.readString(QStringLiteral("mot_passe"));
            // It still serves; the user is told once, on a console.
            if (key.openToOthers())
                platform::dialogs().notice(platform::openToOthersWarning(key.location()));
        }
    }

    // A stored path is tried once: on failure there is no fallback to the dialog.
    if (!path.isEmpty()) {
        try {
            ouvrir(path, user, password);
        } catch (const Exception& e) {
            // A half-open connection would outlive the call unseen.
            try {
                IBDatabase1.disconnect();
            } catch (...) {
            }
            afficher(e.message());
            afficher(QStringLiteral("Erreur ouverture base de données, Voir Base de Registre"));
            modeDegrade = true;
            appel.ArretConnexion = true;
        }
        return;
    }

    // Repeats until a path opens or the dialog returns with the stop flag set; a failed attempt
    // clears the path so the dialog is shown again.
    while (path.isEmpty()) {
        TFSaisieBase dialogue(*this);
        dialogue.ShowModal();
        if (appel.ArretConnexion) {
            modeDegrade = true;
            return;
        }
        path = Nombase;
        // Any user and password read from the registry are ignored on this route.
        user = QString::fromLatin1(kUtilisateurDialogue);
        password = QString::fromLatin1(kMotPasseDialogue);
        try {
            ouvrir(path, user, password);
        } catch (const Exception&) {
            try {
                IBDatabase1.disconnect();
            } catch (...) {
            }
            afficher(QStringLiteral("Erreur ouverture base de données"));
            modeDegrade = true;
            path.clear();
            continue;
        }
        // Connected: remember the path so the next call of either library finds it.
        try {
            platform::registerDatabase(path, user, password);
        } catch (const Exception& e) {
            // The database is open; only the memory of its path is lost.
            afficher(e.message());
        }
    }
}

// Returns VERSNUME of the program's row, or 0 when it has none; closing first lets the new
// parameter take effect.
int TFConnexion_mod::LectVersion(const QString& Prog)
{
    IBD_Verscript.close();
    IBD_Verscript.paramByName(QStringLiteral("PPROG")).setAsString(Prog);
    IBD_Verscript.open();
    if (!IBD_Verscript.isEmpty())
        return int(IBD_Verscript.fieldByName(QStringLiteral("VERSNUME")).asInteger());
    return 0;
}

bool TFConnexion_mod::EcritVersion(const QString& Prog, std::int16_t& Eversion)
{
    // The caller's version is raised before the write and stays raised even when the post fails: 3
    // becomes 4 either way.
    Eversion = static_cast<std::int16_t>(Eversion + 1);
    IBD_Verscript.close();
    IBD_Verscript.paramByName(QStringLiteral("PPROG")).setAsString(Prog);
    IBD_Verscript.open();
    try {
        // An existing row is updated in place; otherwise a row is inserted with the program code,
        // its label when known, the version and the time.
        if (!IBD_Verscript.isEmpty()) {
            IBD_Verscript.edit();
            IBD_Verscript.fieldByName(QStringLiteral("VERSNUME")).setAsInteger(Eversion);
            IBD_Verscript.fieldByName(QStringLiteral("VERSDATE")).setAsDateTime(platform::now());
        } else {
            IBD_Verscript.insert();
            IBD_Verscript.fieldByName(QStringLiteral("VERSPROG")).setAsString(Prog);
            const QString libelle = LibelleProgramme(Prog);
            if (!libelle.isEmpty())
                IBD_Verscript.fieldByName(QStringLiteral("VERSLIBE")).setAsString(libelle);
            IBD_Verscript.fieldByName(QStringLiteral("VERSNUME")).setAsInteger(Eversion);
            IBD_Verscript.fieldByName(QStringLiteral("VERSDATE")).setAsDateTime(platform::now());
        }
        IBD_Verscript.post();
    } catch (const Exception& e) {
        // Write errors are shown and reported as false; errors of the open above still propagate.
        afficher(QStringLiteral("Erreur : ") + e.message() + QStringLiteral(" Maj Table VERSCRIPT"));
        return false;
    }
    return true;
}

// True when the call has no connection module yet or its module is degraded.
bool EstModeDegrade(const Appel& appel)
{
    const TFConnexion_mod* module = appel.FConnexion_mod.get();
    return module == nullptr || module->modeDegrade;
}

}  // namespace varen
