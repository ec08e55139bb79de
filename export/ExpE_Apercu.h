#pragma once
// The preview of a definition in its editor: the first lines of the export as the run
// writes them (TFExpE_Edit's own code, with no file), on the rows the export would read for
// the criteria asked, inside a savepoint rolled back at the end: whatever its scripts
// write goes, and the editor's pending lines, read as they are, stay.
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"

namespace varen {

namespace exportation {
class TDM;
}

// The criteria of a preview for a definition: the last 7 days up to now, no filter, no header.
DemandeExport demandeApercu(const QString& code);

// Runs the preview; the query's and the file's errors reach the caller, a value's failure
// goes into its cell.
ApercuExport apercuDefinition(exportation::TDM& dm, const DemandeExport& demande, int lignesMax = 50);

}  // namespace varen
