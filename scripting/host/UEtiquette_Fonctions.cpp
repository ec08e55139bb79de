// The functions of the unit UEtiquette, in the order of their declaration.
#include "scripting/host/Correspondances.h"
#include "infrastructure/Appel.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/regional.h"
#include "scripting/engine/call.h"
#include "scripting/engine/runtime.h"
#include "platform/odbc/connection.h"
#include "scripting/host/FonctionsScript.h"
#include "scripting/host/UEtiquette.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace varen::script {

namespace {

// Joins the header and the database's message in the Oracle connection failure text.
const QString LFCR = QStringLiteral("\n\r");

// The empty value that every procedure below returns.
Value rien()
{
    return Value();
}

// The default transaction of the host's database, when it is active.
db::Transaction* transactionActive(TFP& h)
{
    // Each link is checked in turn: no database, no default transaction, or an inactive one all
    // give null, so the Firebird commit and rollback procedures then do nothing.
    if (!h.laBase || !h.laBase->defaultTransaction() || !h.laBase->defaultTransaction()->active())
        return nullptr;
    return h.laBase->defaultTransaction();
}

// Runs a database step; its failure is recorded with the database's own message.
template <class F>
void enregistrerEchec(Call& c, F&& etape)
{
    // Only the platform's Exception becomes a recorded failure; an exception of any other type
    // passes on to the caller unchanged.
    try {
        etape();
    } catch (const Exception& e) {
        echecEnregistre(c, e.message());
    }
}

}  // namespace

// Each entry pairs a script-language declaration with its implementation, which reads the
// arguments by their position in that declaration.
void declarerFonctions(Unit& u)
{
    u.addFunction(QStringLiteral("function formatfloat(leFormat: String; laValeur: Float): String"),
                  &formatfloatScript);

    u.addFunction(QStringLiteral("procedure showmessage(laChaine: String; bloquant: Boolean = false)"), [](Call& c) {
        // Nothing here provides the blocking indicator: the modal box is the whole wait.
        platform::dialogs().message(platform::dateTimeToStr(platform::now()) + QStringLiteral(" : ") + c.string(0));
        platform::dialogs().processEvents();
        return rien();
    });

    u.addFunction(QStringLiteral("function formatdatetime(format: String; valeur: Float): String"),
                  [](Call& c) { return Value(platform::formatDateTime(c.string(0), c.dateTime(1))); });

    u.addFunction(QStringLiteral("procedure pause(Duration: Integer)"), [](Call& c) {
        const qint64 ms = c.integer(0);
        // Zero or a negative duration returns at once, without even checking the time limit.
        if (ms <= 0)
            return rien();
        // In short slices, so that the evaluation's time limit ends a pause that outlasts it.
        script::Runtime& rt = c.runtime();
        using horloge = std::chrono::steady_clock;
        const horloge::time_point fin = horloge::now() + std::chrono::milliseconds(ms);
        constexpr auto tranche = std::chrono::milliseconds(20);
        for (horloge::time_point maintenant = horloge::now(); maintenant < fin; maintenant = horloge::now()) {
            rt.checkDeadline();
            // The next wake-up is the nearest of the pause's end, 20 ms from now and the run's
            // deadline; a 50 ms pause with no limit sleeps 20, 20, then 10 ms.
            horloge::time_point reveil = std::min(fin, maintenant + tranche);
            if (rt.timeLimited())
                reveil = std::min(reveil, rt.deadline());
            std::this_thread::sleep_until(reveil);
        }
        // Checked once more after the loop, so a pause whose end coincides with the deadline still
        // stops the run.
        rt.checkDeadline();
        return rien();
    });

    u.addFunction(QStringLiteral("procedure setEtatScript(valeurEtat: Boolean)"), [](Call& c) {
        // Only stored on the host; nothing in these functions reads it back.
        hoteScript(c).etatScript = c.boolean(0);
        return rien();
    });

    u.addFunction(QStringLiteral("function now: Float"), [](Call&) { return Value(platform::now()); });

    u.addFunction(QStringLiteral("function connectBaseOracle(cheminBase: String): Boolean"), [](Call& c) {
        TFP& h = hoteScript(c);
        ado::Connection& cx = h.baseOracle();
        try {
            cx.connectionString = c.string(0);
            cx.loginPrompt = false;
            cx.commandTimeout = 2;
            cx.connectionTimeout = 2;
            // If the open fails, the failure is recorded with the Oracle header before the
            // message.
            cx.open();
        } catch (const Exception& e) {
            echecEnregistre(c, QStringLiteral("Probleme connection Oracle") + LFCR + e.message());
        }
        // The answer is the connection's state after the attempt, so a failed open gives false.
        return Value(cx.connected());
    });

    u.addFunction(QStringLiteral("procedure commitBaseOracle"), [](Call& c) {
        TFP& h = hoteScript(c);
        // A connection that was never made, or has no open transaction, is left alone.
        if (h.laBaseOracle && h.laBaseOracle->inTransaction())
            enregistrerEchec(c, [&] { h.laBaseOracle->commitTrans(); });
        return rien();
    });

    u.addFunction(QStringLiteral("procedure rollBackBaseOracle"), [](Call& c) {
        TFP& h = hoteScript(c);
        if (h.laBaseOracle && h.laBaseOracle->inTransaction())
            enregistrerEchec(c, [&] { h.laBaseOracle->rollbackTrans(); });
        return rien();
    });

    u.addFunction(
        QStringLiteral("function calc_Classement(classement: String; var Couleur, Conformation, T_Conformation,"
                       " Gras, T_Gras: String): Boolean"),
        [](Call& c) {
            // The five out-strings are copied to the var parameters 1 to 5 in declaration order
            // (Couleur first, T_Gras last), even when calc_Classement returns false.
            QString parts[5];
            const bool ok = calc_Classement(c.string(0), parts[0], parts[1], parts[2], parts[3], parts[4]);
            for (int i = 0; i < 5; ++i)
                c.setVar(i + 1, Value(parts[i]));
            return Value(ok);
        });

    u.addFunction(QStringLiteral("function stringReplace(source, old, new: String): String"), &stringReplaceScript);

    u.addFunction(QStringLiteral("procedure commitBaseFirebird"), [](Call& c) {
        if (db::Transaction* t = transactionActive(hoteScript(c)))
            enregistrerEchec(c, [&] { t->commitRetaining(); });
        return rien();
    });

    u.addFunction(QStringLiteral("procedure rollBackBaseFirebird"), [](Call& c) {
        if (db::Transaction* t = transactionActive(hoteScript(c)))
            enregistrerEchec(c, [&] { t->rollbackRetaining(); });
        return rien();
    });

    u.addFunction(QStringLiteral("function getClefCode128(Code: String): String"), &getClefCode128);

    u.addFunction(QStringLiteral("function cadre(source, aAjouter: String; nombre: Integer): String"), &cadre);

    u.addFunction(QStringLiteral("procedure fermerApplication"), [](Call&) -> Value {
        // All C streams are flushed first because _Exit ends the process without running
        // destructors or exit handlers, so no host is released.
        std::fflush(nullptr);
        std::_Exit(0);
    });

    u.addFunction(QStringLiteral("procedure raiseErreur(valeurErreur: String; codeErreur: String = '')"),
                  [](Call& c) -> Value { echecEnregistre(c, c.string(1) + QLatin1Char('>') + c.string(0)); });

    u.addFunction(QStringLiteral("procedure ProcessMessages"), [](Call&) {
        platform::dialogs().processEvents();
        return rien();
    });

    u.addFunction(QStringLiteral("function MilliSecondsBetween(ANow, AThen: Float): Integer"), &milliSecondsBetween);

    // strReplace is a second name for the same implementation as stringReplace.
    u.addFunction(QStringLiteral("function strReplace(source, old, new: String): String"), &stringReplaceScript);

    u.addFunction(
        QStringLiteral("function CORRESPONDANCE(process, rubrique, valeurVaren: String): String"),
        +[](Call& c, const QString& process, const QString& rubrique, const QString& valeurVaren) {
            // The look-up needs the database; the command line opens it only now.
            TFP& hote = hoteScript(c);
            // Called only so that the database is opened on demand; its returned pointer is not
            // used here.
            hote.baseFirebird();
            return getCorrespondance(hote.appel, process, rubrique, valeurVaren);
        });

    u.addFunction(QStringLiteral("function getDefaut(chaine, chaineparDefaut: String; cote: Boolean): String"),
                  &getDefaut);

    u.addFunction(QStringLiteral("function cvF(chaineFloat: String; sepFinal: String = '.'): String"), &cvF);

    u.addFunction(QStringLiteral("function getValeurFichierIni(fichier, section, champ, valeurDef: String): String"),
                  [](Call& c) {
                      QString resultat;
                      try {
                          // In database mode the facade reads through the connection module.
                          TFP& hote = hoteScript(c);
                          hote.baseFirebird();
                          // The parameter file is read through the call's connection module, which
                          // may be null when the call has none.
                          TGestionParam param(c.string(0), QStringLiteral("INI_CONFIG"),
                                              hote.appel.FConnexion_mod.get());
                          resultat = param.ReadString(c.string(1), c.string(2), c.string(3));
                      } catch (...) {
                          resultat.clear();
                      }
                      return Value(resultat);
                  });
}

}  // namespace varen::script
