#pragma once
// What one export run is asked, read once from the entry point's arguments and handed by
// value to the run (TFExpE_Edit::Edition), which gives the query builder its filters and
// lot mode.
#include "export/ExpE_Requete.h"

#include <QString>

namespace varen {

struct DemandeExport {
    QString code;  // the definition (NFic)
    QString fichier;  // the output file (CHexp), file mode
    QString dateDeb, dateFin;  // the period, in the system's date and time notation
    // The host's filters; modeChaine is set from noPesee.
    FiltresExport filtres;
    bool entete = false;
    bool debug = false;
    bool modeLot = false;
    // String mode (one weighing, the result returned as a string) when noPesee is not blank.
    int noBon = 0, noTuerie = 0;
    QString noPesee;

    bool modeChaine() const { return !noPesee.trimmed().isEmpty(); }

    // ExportVAREN_Exp's request: the twelve keys of the sub-parameter string; lot mode
    // when the code ends in "_LOT" (case counts).
    static DemandeExport depuisSousParam(const QString& code, const QString& sousParam, const QString& fichier);
};

}  // namespace varen
