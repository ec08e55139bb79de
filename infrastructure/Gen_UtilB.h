#pragma once
// The product suite's general-purpose data module: checks against the database's
// system catalogue, generic one-row look-ups, the site identity record (INFABAT) and
// the workstation identifier. Works on the connection module's database and main
// transaction; errors of the checks and look-ups reach the caller.
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QString>
#include <vector>

namespace varen {

class TFConnexion_mod;

class TDMB {
public:
    // On the call's connection module: the datasets use its IBDatabase1 and
    // IBTransaction1. Without one, every check and look-up raises.
    explicit TDMB(TFConnexion_mod* connexion);
    ~TDMB();
    TDMB(const TDMB&) = delete;
    TDMB& operator=(const TDMB&) = delete;

    // Schema checks. Names are upper-cased before use; each check runs a query of its
    // own in IBTransaction1.
    bool CHECKTABLE(const QString& TableName);
    bool CHECKFIELD(const QString& TableName, const QString& FieldName);
    bool CHECKTRIGGER(const QString& Triggername);  // active triggers only
    bool CHECKPROCEDURE(const QString& ProcedureName);  // user procedures only
    bool CHECKINDEX(const QString& IndexName);
    // The name of the table's primary key constraint, empty when it has none.
    QString CHECKPRIMARYKEY(const QString& TableName);
    bool CHECKGENERATEUR(const QString& GenName);  // user generators only

    // True when a row of the table has the value in the field; ibqRGL stays open on the
    // first such row for the caller to read. Table and field names must be plain
    // identifiers (they become part of the statement): anything else raises
    // EDatabaseError without touching the database.
    bool RGL(const QString& strNomTable, const QString& strNomChamp, const QString& strValeurChamp);
    bool RGLI(const QString& strNomTable, const QString& strNomChamp, int intValeurChamp);

    // Reopens the site identity record IBQ_INFABAT.
    void LectInfAbat();

    // The racial type of a calf from its sire's and dam's types: "1", else "2", else
    // "3" when either parent has it, else the type of breed "39" (empty without one).
    QString CalculerTypeRacial(const QString& TRaceP, const QString& TRaceM);

    // "%" when the parameters are shared by all workstations (mode row "S"), else the
    // computer name in upper case.
    QString GetNomPc();

    // A field IBQ_INFABAT declares: name, kind, size in characters (0: any) and whether
    // a value is required. Opening the query checks the columns against them.
    struct ChampDeclare {
        const char* nom;
        db::FieldType type;
        int taille;
        bool requis;
    };
    static const std::vector<ChampDeclare>& ChampsInfAbat();

    // Components, in the order of the data module.
    db::Query ibqRGL;
    db::Query IBQ_INFABAT;
    db::Query IBQ_Temp;

    // ==== Rights per menu, mail settings, complementary messages, display flags ====
    // (Gen_UtilB_Droits.cpp)

    // ==== Slaughter number counters, grading classes, centrally managed fields ====
    // (Gen_UtilB_Compteurs.cpp)

    // ==== Form and grid helpers, presentation store ====
    // (Gen_UtilB_Presentation.cpp)

private:
    bool lookup(const char* operation, const QString& table, const QString& champ, const db::Value& valeur);
    TFConnexion_mod& module();

    TFConnexion_mod* connexion_;
};

}  // namespace varen
