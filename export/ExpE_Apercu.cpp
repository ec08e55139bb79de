/*
 * Builds a preview request and runs the export's own edition on it, with no window and no file,
 * gathering its lines into an ApercuExport. The TDM's Debug flag is put back on return, and when a
 * connected transaction exists the run takes place inside a savepoint held until return.
 */
#include "export/ExpE_Apercu.h"

#include "export/ExpE_Mod.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/regional/regional.h"

#include <optional>

namespace varen {

DemandeExport demandeApercu(const QString& code)
{
    DemandeExport d;
    d.code = code;
    // The last 7 days: from the date a week ago up to the current date and time.
    d.dateDeb = platform::dateToStr(platform::date() - 7);
    d.dateFin = platform::dateTimeToStr(platform::now());
    d.modeLot = code.endsWith(QLatin1String("_LOT"));
    return d;
}

ApercuExport apercuDefinition(exportation::TDM& dm, const DemandeExport& demande, int lignesMax)
{
    ApercuExport apercu;
    apercu.lignesMax = lignesMax;
    DemandeExport d = demande;
    // With noPesee cleared the request is not in string mode, so sortiePour hands the run the
    // preview sink instead of the string one.
    d.fichier.clear();
    d.noPesee.clear();
    // The statement in a message box is the export's business, not the preview's.
    const bool debug = dm.Debug;
    d.debug = false;
    // The destructor restores dm.Debug even when Edition throws, since preparer overwrites Debug
    // from the request.
    struct Retour {
        exportation::TDM& dm;
        bool debug;
        ~Retour() { dm.Debug = debug; }
    } retour{dm, debug};
    std::optional<db::Savepoint> essai;
    if (dm.transaction && dm.base && dm.base->connected())
        essai.emplace(*dm.transaction);
    TFExpE_Edit run(dm);
    run.afficher = false;
    run.apercu = &apercu;
    run.Edition(d);
    return apercu;
}

}  // namespace varen
