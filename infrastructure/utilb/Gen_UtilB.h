#pragma once
// The product suite's general-purpose data module: checks against the database's
// system catalogue, generic one-row look-ups, the site identity record (INFABAT) and
// the workstation identifier; user rights per menu item, mail settings and
// complementary messages; slaughter number counters, grading classes and centrally
// managed fields; form and grid helpers and the per-user presentation store. No path of
// the two libraries calls the latter groups: they are the module's interface for the
// suite's other programs. Works on the connection module's database and main
// transaction; errors of the checks and look-ups reach the caller.
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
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
    //
    // Menus are Qt's: the items of a menu are the actions of a QMenuBar or QMenu (the
    // first level), an item's children are the actions of its submenu (QAction::menu()).
    // An item's Tag is the integer property "Tag" the host sets on the action
    // (setProperty("Tag", 12)); a missing or non-integer property counts as 0. Its menu
    // code is the Tag in decimal with one "0" in front when that text has an odd length
    // (5 gives "05", 102 gives "0102"). Menus are walked to four levels; deeper items are
    // ignored.
    //
    // A button's click handler is the menu action it performs. The host declares it with
    // LierBouton (which also connects the button's clicked signal to the action's
    // trigger); a QToolButton's default action counts as well. Rights then follow the
    // action: a button performs what the menu item does, and may do so only when the
    // item is enabled.

    // One tagged menu item recorded by CreDroitProg.
    struct RecordProg {
        QString NomProg;  // program, without ".EXE"
        QString Numero;  // menu code
        QString Libelle;  // caption without "&", trimmed
    };
    // The items recorded by the last CreDroitProg, from the first entry; unused entries
    // have an empty program. Holds 200 entries from creation and grows when a menu has
    // more tagged items, so that none is lost.
    std::vector<RecordProg> ListeProg = std::vector<RecordProg>(200);

    // Mail settings read by RechInfoMail.
    struct InfoMail {
        QString Hote;  // SMTP server
        int Port = 0;
        QString Utilisateur;
        QString MotDePasse;
        bool TLS = false;
    };
    InfoMail ParamMail;

    // Display flags of the ACTIF column and check boxes (AffichageActif); the host sets
    // them, both false until it does.
    bool ActifVisible = false;  // shown
    bool ActifModifiable = false;  // may be changed

    // Rights of each user (DROIT_PROG), one row per user, program and menu code.
    db::EditDataSet DSE_DROIT_PROG;  // one row: :PUTIL, :PPROG, :PCODE
    db::Query IBQ_DROIT_PROG;  // the rows of :PUTIL and :PPROG, for hosts that list them

    // Records the tagged items of the menu in ListeProg (children visited only under
    // tagged items), then gives every user of UTILISER a right "O" on every recorded item
    // that has none yet, and commits IBTransaction1 keeping it open. Every ".EXE" (upper
    // case) is removed from Prog; with nothing left, no right is written. A row that cannot be written is reported ("Erreur Maj
    // DROIT_PROG : " and the reason) and skipped.
    void CreDroitProg(const QString& Prog, const QWidget* Menu);
    // True when the user has the right "O" on the program's menu code (Prog as stored,
    // without ".EXE").
    bool RechDroitProg(const QString& Util, const QString& Prog, const QString& Numero);
    // Disables the tagged, enabled items (children visited only under them) on which the
    // user has no right in DROIT_PROG. Every ".EXE" is removed from Prog.
    void AffMenuDroitUtil(const QString& Util, const QString& Prog, const QWidget* Menu);
    // Whether the menu item Evt (searched to four levels) is enabled; false when the
    // menu does not hold it or Evt is null.
    bool AffBoutonDroitUtil(const QWidget* Menu, const QAction* Evt);
    // Every push button directly on CPanel is enabled exactly when its click handler is an
    // enabled item of the menu (AffBoutonDroitUtil): a button without one, or whose action
    // the menu does not hold, is disabled. Other kinds of buttons are left alone.
    void affDroitBouton(const QWidget* Menu, QWidget* CPanel);
    // Declares action as the button's click handler and connects the button to it.
    static void LierBouton(QAbstractButton* bouton, QAction* action);
    // The button's click handler: the action LierBouton gave it (or a tool button's
    // default action); null without one.
    static QAction* ClicBouton(const QAbstractButton* bouton);

    // Reads the first row of MAIL_PARAM into ParamMail; false (ParamMail unchanged) when
    // the table is empty.
    bool RechInfoMail();
    // The complementary messages of a carcass (date, slip, slaughter number) for the
    // processes of mode PMode: with "BE", "process : label" pairs joined by " / ", else
    // the labels one per line (CR LF). Empty without any.
    // Pdate is a day count since 30 December 1899, the fraction being the time of day.
    QString RechInfoMessComp(double Pdate, int PBon, int PTuerie, const QString& PMode);

    // Applies ActifVisible and ActifModifiable to a data grid's column on field "ACTIF"
    // (shown or hidden; editable only as allowed when the grid itself is not read-only;
    // red title while the column is read-only, window-text colour otherwise) or to a
    // data-aware check box (visible; enabled). Anything else is left alone.
    void AffichageActif(QObject* Obj);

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

    // Protects on a form the fields CENTRAL_FIELDS lists for NTable. Nothing happens
    // unless it lists at least one field of the table. Then every data-aware widget among
    // Fiche's children (at any depth) whose dataset deletes from NTable (its table is the
    // first word after FROM in the dataset's delete statement, lines starting with "--"
    // left out; compared in upper case) is treated by kind:
    // - a DataGrid that is not read-only, on an EditDataSet: each column on a central
    //   field becomes read-only with a silver (C0C0C0) background; a look-up column named
    //   (Column::lookupName) LIB_ARTOF, or ORGANEREF, is also locked when its list's result
    //   field is central in table ARTICLES_OF, respectively ORGANE. When a column was locked the grid swallows Insert and Ctrl+Delete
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
    // text) are left out, and so is every value named mot_passe (the database password). False with "Echec Creation Table INI_PRESENTATION" when the
    // table cannot be created; false with "Erreur Insertion INI_PRESENTATION : " + the
    // error when a row cannot be inserted, after the rows this copy inserted were rolled
    // back (to a savepoint: the transaction's other work stays; the table stays, empty).
    // True otherwise. A table that exists is left as it is, unless it is empty while the
    // store holds settings: the copy that left it so is then made again.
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

    // Rights per menu (Gen_UtilB_Droits.cpp): gives the DROIT_PROG datasets their
    // database, transaction and statements.
    void initDroits();

    // Counters and central fields: puts the components above on the call's database
    // once connexion_ is set (declared last so that it is).
    struct ComposantsCompteurs {
        explicit ComposantsCompteurs(TDMB& module);
    };
    ComposantsCompteurs composantsCompteurs_{*this};
};

}  // namespace varen
