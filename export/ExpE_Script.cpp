/*
 * TDM_Script installs the built-in market-line definition when it is created. The constructor
 * gives the script its ";" terminator and text, binds it to the connection module's main database
 * and transaction, and calls DataModuleCreate. DataModuleCreate reads the version record, runs
 * etape1 when that level is 0, writes the version and commits, and rolls back if the stop flag got
 * set. etape1 widens the expression column and runs the script. Both report failures through the
 * module's shared ArretConnexion flag rather than by throwing.
 */
#include "export/ExpE_Script.h"

#include "export/ExpE_Mod.h"

#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "platform/db/dataset.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"

#include <memory>

namespace varen {

namespace {

// Every failure of the update is shown the same way: an error box with an OK button only.
void afficher(const QString& texte)
{
    platform::dialogs().message(texte, platform::MsgButtons::Ok, platform::MsgKind::Error);
}

}  // namespace

TDM_Script::TDM_Script(TFConnexion_mod* connexion, TDMB& dmb) : connexion_(connexion), dmb_(dmb)
{
    IBScript_MCH_NORM_N.setTerminator(QStringLiteral(";"));
    IBScript_MCH_NORM_N.setScript(QString::fromUtf8(kScriptMCH_NORM_N));
    // Without a connection module the script stays unbound, and DataModuleCreate then throws.
    if (connexion_) {
        IBScript_MCH_NORM_N.setDatabase(&connexion_->IBDatabase1);
        IBScript_MCH_NORM_N.setTransaction(&connexion_->IBTransaction1);
    }
    DataModuleCreate();
}

void TDM_Script::DataModuleCreate()
{
    if (!connexion_)
        throw EIBClientError(QStringLiteral("Pas de module de connexion"));
    TFConnexion_mod& c = *connexion_;
    bool& ArretConnexion = c.appel.ArretConnexion;
    try {
        // A version that cannot be read counts as level 0, so the installation is attempted.
        EVersion = std::int16_t(c.LectVersion(QString::fromLatin1(kProgExportVaren)));
    } catch (const Exception&) {
        EVersion = 0;
    }
    // Cleared first, so a flag left set by an earlier step does not stop the update before it
    // starts.
    ArretConnexion = false;
    while (EVersion <= 0 && !ArretConnexion) {
        // A negative level skips the installation but still writes the version record.
        if (EVersion == 0) {
            etape1();
            if (ArretConnexion)
                break;
        }
        bool ecrit = false;
        try {
            ecrit = c.EcritVersion(QString::fromLatin1(kProgExportVaren), EVersion);
        } catch (const Exception& e) {
            afficher(QStringLiteral("Erreur : ") + e.message() + QStringLiteral(" Maj Table VERSCRIPT"));
        }
        // A false return and a thrown error both stop the loop.
        if (!ecrit) {
            ArretConnexion = true;
            break;
        }
        try {
            c.IBTransaction1.commit();
            // A new transaction is started after the commit so that later work on the connection
            // has an active one.
            c.IBTransaction1.start();
        } catch (const Exception& e) {
            // Not in the loop's own steps, but an update that cannot be made durable must
            // not be reported as done.
            afficher(QStringLiteral("Erreur script mise à jour table exportdetail : ") + e.message());
            ArretConnexion = true;
            break;
        }
    }
    if (ArretConnexion) {
        try {
            // Only an active transaction is rolled back, because a failed commit may have left
            // none.
            if (c.IBTransaction1.active())
                c.IBTransaction1.rollback();
        } catch (const Exception& e) {
            afficher(e.message());
        }
    }
}

void TDM_Script::etape1()
{
    TFConnexion_mod& c = *connexion_;
    bool& ArretConnexion = c.appel.ArretConnexion;
    try {
        // Without EXPORTDETAIL the step returns without setting the stop flag, so the version is
        // still written.
        if (!dmb_.CHECKTABLE(QStringLiteral("EXPORTDETAIL")))
            return;
        db::Query alter(&c.IBDatabase1, &c.IBTransaction1);
        alter.setSql(QStringLiteral("ALTER TABLE EXPORTDETAIL ALTER EXPD_EXPRESSION TYPE VARCHAR(2048)"));
        alter.execSql();
        // Commits the widened column, keeping the transaction open, before the script's inserts
        // write expressions into it.
        c.IBTransaction1.commitRetaining();
    } catch (const Exception& e) {
        afficher(QStringLiteral("Erreur script mise à jour table exportdetail : ") + e.message());
        ArretConnexion = true;
        return;
    }
    // A script that fails sets the stop flag, so no version is written for it.
    if (!executerScriptAffiche(IBScript_MCH_NORM_N))
        ArretConnexion = true;
}

}  // namespace varen
