#pragma once
// The definition module, the editor's side: the dataset of one definition's lines with
// its events and checks, the table and field catalogues its drop-downs offer, the
// duplicate checks of "Enregistrer", the reference definition "DETAIL" with its
// built-in defaults, and definition script files. It works on the run side's database,
// transaction and settings (TDM). No widgets: messages go through platform::dialogs().
#include "platform/db/dataset.h"
#include "platform/db/sql_script.h"
#include "platform/errors.h"

#include <QString>
#include <functional>

namespace varen {

namespace exportation {
class TDM;
}

// A line refused before post: its message has already been shown; the editor keeps the
// row in edit mode and shows nothing more.
VAREN_DECLARE_EXCEPTION(ERefusLigne, Exception)

// The message the format letter check refuses with.
inline const char* const kMessageFormat = "Format (A)lphabetique, (D)ate, (F)loat, (N)umerique ou ?";
// A line saved or deleted that is no longer in the database as it was read (another
// workstation changed or removed it).
inline const char* const kMessageLigneModifiee =
    "Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez la définition.";

class TDM_Edition {
public:
    explicit TDM_Edition(exportation::TDM& dm);
    ~TDM_Edition();
    TDM_Edition(const TDM_Edition&) = delete;
    TDM_Edition& operator=(const TDM_Edition&) = delete;

    // The relations the TABLE column offers, as the IN list of IBQ_ListeTable.
    QString ListeTables;

    // Look-ups.
    // The position a new line of NFic gets: 1 in an empty definition, else 5 past the
    // highest position below 5000.
    int RechPosition(const QString& NFic);
    void RechercheLib(const QString& Table, const QString& Champ, QString& Lib, QString& TypeA);
    QString RechTypeChamp(const QString& NTable, const QString& NChamp);
    // Two lines of Nomf at one output position (EXPD_POSITION >= 1): true when there are.
    bool VerifExpOrdre(const QString& Nomf);
    // Two lines of Nomf at one sort rank (EXPD_TRI >= 1): true when there are.
    bool VerifExpOrder(const QString& Nomf);
    // Points DSO_Champ at the field list of NTable (with the pseudo-fields).
    void Charge_Champ(const QString& NTable);

    // Writers.
    void CreeTable(const QString& Nfic);
    bool AjoutExp(const QString& Nomf, const QString& Table, const QString& Champ, const QString& NLib);
    // The built-in defaults of the reference definition; false when the pair is not listed.
    bool RechExport(const QString& Table, const QString& Champ, int& Posi1, QString& Edit1, int& Long1, int& Tri1,
                    QString& Masq1) const;
    // Writes the definition open in DSE_ExportDetail as a script file (Windows-1252, CR LF).
    void ExportP(const QString& NFic);
    // Runs a definition file (FichierParametrage.h): checked whole first, then all of it
    // or nothing, committed once at the end. False when it was refused or failed, the
    // reason shown as a message, or given in erreur when asked for there.
    bool ImportP(const QString& NFic, QString* erreur = nullptr);

    // Editor state the events read: the code open in the editor and whether the maker's
    // password has been given. The data-change rule sets the two outputs and tells the
    // editor through onEtatGrille.
    QString nomFicCourant;
    bool motPasseFabricant = false;
    bool grilleLectureSeule = false;
    bool boutonSupprimerVisible = true;
    std::function<void(bool lectureSeule)> onEtatGrille;

    // Datasets. DSE_ExportDetail's onNewRecord, beforePost and afterOpen (which sets the
    // EXPD_FORMAT check) belong to this module; the editor chains rather than replaces them.
    db::EditDataSet DSE_ExportDetail;
    db::DataSource DSO_ExportDetail;
    db::Query IBQ_MaxPosition;
    db::Query IBU_Insert;
    db::Query IBQ_ListFichier;
    db::Query IBQ_ListeTable;
    db::Query IBQ_LstChampA;
    db::Query IBQ_LstChampP;
    db::DataSource DSO_Champ;
    db::Query IBQ_DCTables;
    db::Query IBQ_Decrit;
    db::Query IBQ_TypeChamp;
    db::Query IBQ_VerifOrdre;
    db::Query IBQ_VerifOrder;
    db::Query IBQ_ReqPrinc;
    db::SqlScript IBScript1;

private:
    exportation::TDM& dm_;
    void initDatasets();
    void DSE_ExportDetailNewRecord(db::DataSet& d);
    void DSE_ExportDetailBeforePost(db::DataSet& d);
    void DSO_ExportDetailDataChange();
    void commitRetaining();
};

}  // namespace varen
