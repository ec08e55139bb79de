#pragma once
// The product suite's general-purpose data module: checks against the database's
// system catalogue, generic one-row look-ups, the site identity record (INFABAT) and
// the workstation identifier. Works on the connection module's database and main
// transaction; errors of the checks and look-ups reach the caller.
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QDate>
#include <QString>
#include <functional>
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
    //
    // Counters: table GEST_ABAT holds one slaughter number counter per user list
    // (USAGER), species list (ESPECE) and station. A list is comma-separated and
    // matched element by element ("10" is found in "9,10,11" but not in "110"); "*"
    // stands for every user or species. The caller sets the fields below first.
    // Keys and categories are bound as parameters: one holding "%" or "_" counts only
    // where a list holds it as it is, and a text longer than its column matches nothing.

    // Search the counter of the slip's user and species first, then (user, "*"),
    // ("*", species) and ("*", "*"); without it, ("*", "*") only.
    bool Gere_AchatUE = false;
    // Counters per station: the station is the text of PfStation, else "*".
    bool Gere_AchatSt = false;
    bool Gere_AchatDf = false;  // kept for the callers; not read here
    // Bounds of the counter IniChronoAbat creates.
    int Min_Achat = 0;
    int Max_Achat = 0;
    int PfStation = 0;

    // Today's date for the counter resets; empty: the system date. Tests and hosts
    // that replay a day set it.
    std::function<QDate()> DateDuJour;

    // Finds the counter of entry slip NoBon and slaughter lot NoTuerie, leaves it
    // current in DSE_Gest_Abat and returns RazChronoAbat. An empty user or species
    // (slip or article not found, column null) skips the steps that name it. Empty
    // text when no counter matches at all.
    QString RechChronoAbat(int NoBon, int NoTuerie);
    // The number to use now from the current counter, by its MODE_RAZ:
    //   "A" ACHAT when DATE_MODIF is in the current year, else MINACHAT;
    //   "M" / "S" the same on the month / ISO week number only (the year is not compared);
    //   "J" / "Q" ACHAT unless today is after DATE_MODIF's day, else MINACHAT;
    //   any other mode: ACHAT.
    // "Q" then gives the day of the year on 3 digits followed by the number padded
    // with zeros to the length of MAXACHAT ("036042"). A counter never stamped (null
    // DATE_MODIF) starts again from MINACHAT. Empty text without a current counter;
    // EDatabaseError naming the counter when a number it needs is null or not numeric.
    QString RazChronoAbat();
    // Stores the number after NumAbat (for "Q", NumAbat without its day prefix) in the
    // current counter's ACHAT, back to MINACHAT past MAXACHAT, and posts; DATE_MODIF
    // is left as it is. Raises, with nothing written, without a current counter, when
    // NumAbat is not a number or the counter's bounds are not numeric.
    void MajChronoAbat(const QString& NumAbat);
    // Creates the ("*", "*", station) counter from Min_Achat and Max_Achat when the
    // station has none, and commits IBTransaction1 keeping it open.
    void IniChronoAbat();

    // Grading classes (table CLASSEMENT: class CODEC, category list CATEG). Both leave
    // ibqRGL open on the row found. Categories are trimmed; an empty one is no
    // category.
    // True when the class exists for the category, or for every category ("*").
    bool VerifClassementTable(const QString& Classement, const QString& categof);
    // True when another class row (not OldClassement / Oldcategof, the one being
    // edited) already holds the class for one of the categories of the list categof.
    bool VerifPresenceClassement(const QString& Classement, const QString& categof, const QString& OldClassement,
                                 const QString& Oldcategof);

    // Centrally managed fields (table CENTRAL_FIELDS): true when the table has one /
    // when the table's field is one.
    bool VerifCentralTB(const QString& NTable);
    bool VerifCentral(const QString& NTable, const QString& NChamp);

    // Components of the counters and central fields.
    db::EditDataSet DSE_Gest_Abat;
    db::Query IBQ_RechInfoChrono;
    db::Query IBQ_RechPeseeRazChrono;  // the weighings of a period; for the callers
    db::Query IBQ_RechChCentral;
    db::Query IBQ_RechTbCentral;

    // ==== Form and grid helpers, presentation store ====
    // (Gen_UtilB_Presentation.cpp)

private:
    bool lookup(const char* operation, const QString& table, const QString& champ, const db::Value& valeur);
    TFConnexion_mod& module();

    TFConnexion_mod* connexion_;

    // Counters and central fields: puts the components above on the call's database
    // once connexion_ is set (declared last so that it is).
    struct ComposantsCompteurs {
        explicit ComposantsCompteurs(TDMB& module);
    };
    ComposantsCompteurs composantsCompteurs_{*this};
};

}  // namespace varen
