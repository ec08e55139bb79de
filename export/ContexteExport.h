#pragma once
// One call of the export library: the modules it creates, in the order of its entry
// point, owned here and torn down in reverse whatever happened. The entry points, the
// varen commands that work as hosts, the tests and the benchmarks each build one.
#include "infrastructure/Appel.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace varen {

namespace exportation {
class TDM;
}
class TDMB;
class TDM_Script;
class TFExpE_Edit;

// An expression evaluator with the script host's signature: tests put one in place of
// the script host for a call (TDM::traitementDws).
using ScriptEvaluator = std::function<QString(const QString& chaineInitale, int NoBon, int noTuerie,
                                              const QString& noPesee, const QString& scriptPrg, QString& erreurRetour)>;

class ContexteExport : public Appel {
public:
    ContexteExport();
    // Tears down what terminer() has not; errors have nobody left to tell.
    ~ContexteExport() override;

    // The start of an export or market-line call: the connection module (which locates
    // and opens the database) and the definition module DM. Scripts reach the
    // correspondences through the call's look-up (Appel::correspondances).
    void ouvrirSession();
    // The header call's start, up to the installer: the connection module; unless the
    // stop flag is set, the utility module and the installer DM_Script (which brings the
    // built-in definitions up to date). True when the call may go on.
    bool ouvrirInstallation();

    // The end of every call: the run window goes; the main transaction is committed when
    // active and the database disconnected (not when the call stopped on the stop flag:
    // the installer has rolled its work back, and the transaction is rolled back); then
    // the correspondence look-up, DM, the installer, the utility module and the connection
    // module go. Returns the first error of these steps as the entry points return errors
    // (texteErreur), empty when there was none.
    QString terminer(bool valider = true);

    // The modules of the call, null until made.
    std::unique_ptr<exportation::TDM> DM;
    std::unique_ptr<TFExpE_Edit> FExpE_Edit;
    std::unique_ptr<TDM_Script> DM_Script;
    std::unique_ptr<TDMB> DMB;
    // Put in place of the script host for this call; empty for the script host.
    ScriptEvaluator evaluateur;
};

// Runs one step of a teardown: its error, when it is the first, goes in erreur (as
// texteErreur gives it) and the teardown goes on.
void etapeFin(QString& erreur, const std::function<void()>& etape);

// The text an entry point returns for an error that ended its work: the class name,
// " -- " and the message.
QString texteErreur(const std::exception_ptr& erreur);

}  // namespace varen
