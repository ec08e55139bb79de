#pragma once
// The product suite's general-purpose data module: checks against the database's
// system catalogue, generic one-row look-ups, the site identity record (INFABAT) and
// the workstation identifier. Works on the connection module's database and main
// transaction; errors of the checks and look-ups reach the caller.
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <vector>

class QModelIndex;
class QObject;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace varen::widgets {
struct Column;
}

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

    // Protects on a form the fields CENTRAL_FIELDS lists for NTable. Nothing happens
    // unless it lists at least one field of the table. Then every data-aware widget among
    // Fiche's children (at any depth) whose dataset deletes from NTable (its table is the
    // first word after FROM in the dataset's delete statement, lines starting with "--"
    // left out; compared in upper case) is treated by kind:
    // - a DataGrid that is not read-only, on an EditDataSet: each column on a central
    //   field becomes read-only with a silver (C0C0C0) background; a look-up column whose
    //   list reads ARTICLES_OF or ORGANE is also locked when its result field is central
    //   in that table. When a column was locked the grid swallows Insert and Ctrl+Delete
    //   (InstallerBlocGrilleInsSup);
    // - a DbNavigator hides its Insert and Delete buttons;
    // - a DbLineEdit or DbCheckBox on a central field becomes read-only and silver.
    // The look-ups run in IBTransaction1; their errors reach the caller.
    void PropComposant(QWidget* Fiche, const QString& NTable);

    // A grid's key-down rule: Insert, and Delete with Ctrl held, are cancelled silently
    // (Key becomes 0; other keys are left alone). Sender is the widget that got the key.
    static void BlocGrilleInsSup(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // Makes the widget apply BlocGrilleInsSup to its key presses: an event filter owned
    // by the widget, installed once however often this is called.
    static void InstallerBlocGrilleInsSup(QWidget* Grille);
    static bool BlocGrilleInsSupInstalle(const QWidget* Grille);

    // Sorts on a click on a column title: the column's field (looked up by name in the
    // dataset sorted: Dataset when blDataset, else Query) orders the statement, descending
    // when blTriDec. A text field whose current value is an integer shorter than 10
    // characters is ordered as an integer (CAST(... AS INTEGER)); if the statement then
    // fails, the plain order is used. The last line holding "ORDER BY" is cut there and
    // the order appended, else the order is a new last line. The parameter values are
    // kept; the dataset is reopened and left on its first record. Nothing happens for a
    // missing dataset or field, an empty dataset, a calculated field or a field of
    // unknown or blob type. Errors of the plain order reach the caller.
    static void prcTriGrille(db::Query* Query, db::EditDataSet* Dataset, const widgets::Column& Colonne, bool blTriDec,
                             bool blDataset);
    // A record filter: Accept is whether the text of a field of the current record, in
    // field order, starts with Rech (compared in upper case; an empty Rech accepts all).
    static void prcFiltreGrille(db::DataSet& DataSet, bool& Accept, const QString& Rech);
    // For a grid delegate's paint: when Rech is not empty and the cell's text (the
    // index's display text) starts with it, whatever the case, clears the cell
    // (option.rect) and draws the text's first Rech.size() characters in bold red, the
    // rest right after them in option.font; returns whether it drew (false: the delegate
    // paints as usual).
    static bool PrcDrawFiltreGrille(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index,
                                    const QString& Rech);

    // Creates INI_PRESENTATION when CHECKTABLE says it is missing, commits and starts
    // IBTransaction1 again, then copies every value under the settings store key
    // "Software\Tessamont" (platform::readKeyTree) into it for this poste (GetNomPc) and
    // session (NomSessionWindows): application is the first key level under
    // "Software\Tessamont\", section the rest of the key path (the level itself for a key
    // one level deep), IP_CHAMP the value name, IP_VALEUR the text (integers in decimal,
    // several strings joined by ", "). Binary values (and other kinds that are not
    // text) are left out. False with "Echec Creation Table INI_PRESENTATION" when the
    // table cannot be created; false with "Erreur Insertion INI_PRESENTATION : " + the
    // error when a row cannot be inserted, after the rows this copy inserted were rolled
    // back (the table stays, empty). True otherwise, and at once when the table exists.
    bool CretabPresentation();

    // The tag texts through which each copied value travels.
    static const QString kBaliseClef;  // "$*BALISECLEF*$"
    static const QString kBaliseChamp;  // "$*BALISECHAMP*$"
    static const QString kBaliseValeur;  // "$*BALISEVALEUR*$"
    // "<" + Balise + ">" + Contenu + "</" + Balise + ">". In Contenu, "&" and "<" are
    // written "&amp;" and "&lt;", so that a content holding tag texts stays whole.
    static QString baliser(const QString& Balise, const QString& Contenu);
    // The content of the first Balise element of Texte, as baliser wrote it; empty when
    // Texte has no complete one.
    static QString extraireBalise(const QString& Texte, const QString& Balise);

    // The presentation store: settings by section and key in INI_PRESENTATION for the
    // poste, session and application that OuvrirPresentation chose. A path is
    // "Section\Key" (the key after the last "\"; sections may hold "\"). Booleans are
    // written "TRUE" / "FALSE" and read true from "TRUE", "YES", "Y", false from "FALSE",
    // "NO", "N" (any case), else the default. Each write posts at once and then commits
    // IBTransaction1 keeping it open, when it is active. Reading or writing before
    // OuvrirPresentation raises EDatabaseError; database errors reach the caller.
    class StockagePresentation {
    public:
        StockagePresentation(db::DataSource& source, db::Transaction* transaction);
        QString ReadString(const QString& Path, const QString& Default = QString());
        void WriteString(const QString& Path, const QString& Value);
        int ReadInteger(const QString& Path, int Default = 0);
        void WriteInteger(const QString& Path, int Value);
        bool ReadBoolean(const QString& Path, bool Default = false);
        void WriteBoolean(const QString& Path, bool Value);
        bool ValueStored(const QString& Path);
        void DeleteValue(const QString& Path);

    private:
        db::DataSet& ouvert();
        bool trouver(const QString& Path);

        db::DataSource& source_;
        db::Transaction* transaction_;
    };

    // Chooses what the presentation store reads and writes, and (re)opens IBD_Storage on
    // it: the host's application name as CretabPresentation writes it (the first key
    // level under "Software\Tessamont"), the poste (empty: GetNomPc()) and the session
    // (empty: NomSessionWindows()).
    void OuvrirPresentation(const QString& Application, const QString& Poste = QString(),
                            const QString& Session = QString());

    // Components of the presentation store (on IBDatabase1 and IBTransaction1).
    db::EditDataSet IBD_Storage{ibqRGL.database(), ibqRGL.transaction()};
    db::DataSource DSO_Storage{&IBD_Storage};
    StockagePresentation JvAppDBStorage1{DSO_Storage, ibqRGL.transaction()};

private:
    bool lookup(const char* operation, const QString& table, const QString& champ, const db::Value& valeur);
    TFConnexion_mod& module();

    TFConnexion_mod* connexion_;
};

}  // namespace varen
