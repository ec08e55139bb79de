/*
 * Builds a run request from the sub-parameter string, reading each field by its key through
 * TDM::getSousParam. ENTETE and DEBUG are on only when they are exactly "O".
 */
#include "export/ExpE_Demande.h"

#include "export/ExpE_Mod.h"

namespace varen {

DemandeExport DemandeExport::depuisSousParam(const QString& code, const QString& sousParam, const QString& fichier)
{
    auto p = [&](const char* cle) { return exportation::TDM::getSousParam(QLatin1String(cle), sousParam); };
    DemandeExport d;
    d.code = code;
    d.fichier = fichier;
    // The eight filter keys fill FiltresExport in its member order.
    d.filtres =
        FiltresExport{p("PUSAG"), p("PFOUR"), p("PELEV"), p("PART"), p("PFAM"), p("PESP"), p("PLOT"), p("PIDF")};
    d.dateDeb = p("DATEDEB");
    d.dateFin = p("DATEFIN");
    d.entete = p("ENTETE") == QLatin1String("O");
    d.debug = p("DEBUG") == QLatin1String("O");
    d.modeLot = code.size() >= 4 && code.right(4) == QLatin1String("_LOT");
    return d;
}

}  // namespace varen
