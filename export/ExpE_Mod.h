#pragma once
// The export definition module, the run's side: the look-ups an export makes in a
// definition, the definition read once for a run, the inspection lists and the
// classification of a weighing, the settings the run needs, and the script seam. What
// only the editor uses (its dataset, its checks, the reference definition "DETAIL",
// definition script files) is TDM_Edition's, in config_ui/. No widgets: messages go
// through platform::dialogs().
#include "export/ExpE_Classement.h"
#include "export/ExpE_Definition.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_script.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace varen {

namespace db {
class Database;
class Transaction;
}  // namespace db

class ContexteExport;

// The export library's own namespace: the inspection library has a data module of the
// same name (insp::TDM).
namespace exportation {

class TDM {
public:
    // On the database and main transaction of the call's connection module. Reads
    // NOUVCCC, CLASTENG, MACH_CLAS and DUREE_MAX_EXPRESSION.
    explicit TDM(ContexteExport& appel);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Settings and switches.
    bool NouvCCC = false;
    bool Clasteng = true;
    bool Mach_clas = false;
    // [VAREN] DUREE_MAX_EXPRESSION: the longest an expression may run, in milliseconds;
    // 0 (the default) for no limit. Past it the expression fails and its value is empty.
    int DureeMaxExpression = 0;
    bool Debug = false;

    // Look-ups.
    bool RechercheFic(const QString& NFic);
    QString RechFormat(const QString& NFic, const QString& NTable, const QString& NChamp);
    // False when the line is missing or its format is empty: the caller applies no mask.
    bool RechMasque(const QString& NFic, const QString& NTable, const QString& NChamp, QChar& Ft, QString& Ms, int& Lg);
    QString RechExpression(const QString& NFic, int positionListe);
    // The value of the key nomParam in a sub-parameter string (first character the
    // key/value separator, second the item separator, then KEY, separator, VALUE items);
    // empty when absent. Keys are compared exactly, values taken as they stand.
    static QString getSousParam(const QString& nomParam, const QString& chaineParam);
    // Cuts s into the pieces between separators («A;;B» gives A, an empty piece, B).
    static void decoupe_ligne(const QString& s, const QString& separateur, QStringList& r);
    // The text of s before the first separator (all of s when there is none).
    static QString aGauche(const QString& s, const QString& separateur);

    // Splits "RELATION.COLUMN" at its first "." into trimmed parts.
    static void decoupe(const QString& origine, QString& table, QString& champ);

    // One definition line's script on one value: an empty script gives the value back
    // unchanged; otherwise the script host's traitementDws runs it, or the evaluator the
    // call put in its place (ContexteExport::evaluateur). messagesExecution, when given,
    // receives the engine's report of a run-time error (message, line and column).
    QString traitementDws(const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                          const QString& scriptPrg, QString& erreurRetour, QString* messagesExecution = nullptr);

    // Every line of NFic by position, read now.
    ExpDefinition lireDefinition(const QString& NFic);

    // Inspection lists and DSD numbers of the row the export query stands on.
    void RechAnte(db::DataSet& Source, QString& CodeA, QString& LibA);
    void RechIncident(db::DataSet& Source, QString& CodeI, QString& LibI);
    void RechLesion(db::DataSet& Source, QString& CodeL, QString& LibL);
    void RechDsd(db::DataSet& Source, QString& CodeD);
    // Parses the classification of one weighing (see ExpE_Classement.h); nothing when the
    // weighing is not found, and the caller keeps the parts it had.
    std::optional<PartiesClassement> VerifClassement(int NBon, int NTuerie, const QString& NPesee, bool Typef);

    // Datasets.
    db::Database* base;
    db::Transaction* transaction;
    db::Query IBQ_RechFormat2;
    db::Query IBQ_RechFormat;
    db::Query IBQ_RechMasque;
    db::Query IBQ_RechFic;
    db::Query IBQ_ExpReq;
    db::Query IBQ_Pesee;
    db::Query IBQ_Ante;
    db::Query IBQ_Incident;
    db::Query IBQ_Lesion;
    db::Query IBQ_Dsd;
    db::Query IBQ_LireDefinition;

private:
    ContexteExport& appel_;
    void initDatasets();
    void lireParametres();
    void listeInspection(db::Query& q, db::DataSet& Source, QString& codes, QString& libelles);
    bool lignePourChamp(const QString& NFic, const QString& NTable, const QString& NChamp, ExpLigne& ligne,
                        bool avecMasque);
};

}  // namespace exportation

// Runs a script of SQL statements. A parse or execution error is shown as the definition
// scripts' errors are ("Erreur d'Analyse Script N° " or "Erreur d'Execution Script N° ",
// the message, "Ligne : ", the line and the statement) and gives false.
bool executerScriptAffiche(db::SqlScript& script);

}  // namespace varen
