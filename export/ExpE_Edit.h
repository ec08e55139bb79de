#pragma once
// The export run: the weighings of a period written as ";"-separated lines of a
// Windows-1252 file (file mode), or as one "|"-separated string for one weighing
// (string mode). Progress goes through platform::dialogs(); no widgets here.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace varen {

namespace platform {
class Progress;
}
namespace exportation {
class TDM;
}
struct DemandeExport;

// What a preview keeps of a run instead of a file: the first lines as the file would
// hold them, and each value with its failure when it failed. A value that fails (its
// script, a conversion) is kept empty with its message, and the run goes on, where the
// export writes it empty (script) or stops (conversion).
struct CelluleApercu {
    QString valeur;
    QString erreur;
};
struct ApercuExport {
    int lignesMax = 50;  // lines of the file, the header included
    QStringList titres;  // the definition's label of each value
    std::vector<std::vector<CelluleApercu>> lignes;  // the data lines
    QString texte;  // the lines as the file holds them (code page applied), CR LF ended
    bool tronque = false;  // more rows were there
};

class TFExpE_Edit {
public:
    // On the call's definition module.
    explicit TFExpE_Edit(exportation::TDM& dm);
    ~TFExpE_Edit();

    // Shows the window (caption "Exportation : ") before any run; a run that shows its
    // progress and finds it hidden shows it itself. It goes with the object.
    void montrer();

    // One run of the request. String mode when its noPesee is not blank: the result holds
    // the header or the values; file mode otherwise: the file is created or emptied and
    // the result is empty. Conversion and file errors reach the caller; a query that fails
    // to open is shown ("Erreur : " and the message) and ends the run (with an empty
    // result in string mode, its error raised again otherwise).
    QString Edition(const DemandeExport& demande);

    // Whether the run shows its progress window (only the file export shows it).
    bool afficher = true;
    // Runs the statement the definition means, every join of the FROM clause kept, instead
    // of leaving out those that cannot change the result (the tests compare the two).
    bool jointuresEntieres = false;
    // Lines written to the file by the last run, header included.
    int lignesEcrites = 0;
    // When set, the run is a preview: no file is written (file mode otherwise), the lines
    // go here, and the run stops at apercu->lignesMax lines without reading further rows.
    ApercuExport* apercu = nullptr;

private:
    exportation::TDM& dm_;
    std::unique_ptr<platform::Progress> fenetre_;
};

}  // namespace varen
