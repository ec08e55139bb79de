/*
 * Sets up and serves the definition editor's data on EXPORTDETAIL. The constructor calls
 * initDatasets, which binds every query to the TDM's database and transaction, gives
 * DSE_ExportDetail writes keyed on name and position, its events and the EXPD_FORMAT check, and
 * builds the catalogue queries behind the TABLE and CHAMP drop-downs. The look-ups serve the
 * editor and the writers: AjoutExp takes its label and format from DECRIT and its position,
 * length, sort rank and mask from kDefauts through RechExport, and CreeTable feeds AjoutExp every
 * column of the main query. ExportP and ImportP write and run definition scripts. The events read
 * nomFicCourant and motPasseFabricant, which the editor must set before it inserts lines or moves
 * the current row.
 */
#include "config_ui/ExpE_ModEdition.h"

#include "config_ui/FichierParametrage.h"

#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "platform/ansi_text_file.h"
#include "platform/codepage.h"
#include "platform/db/database.h"
#include "platform/db/edit_statements.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regional/date_time.h"

#include <QFile>

namespace varen {

namespace {

// Field names that are not columns. IBQ_LstChampP offers all nine, for PESEE only. Any line whose
// field is one of them is posted with format letter A.
const QStringList kPseudoChamps = {
    QStringLiteral("CHAMP_VIDE"),    QStringLiteral("CHAMP_FIXE"),          QStringLiteral("CLASSEMENT_FORMATE"),
    QStringLiteral("COULEUR"),       QStringLiteral("CONFORMATION"),        QStringLiteral("TIERS_CONFORMATION"),
    QStringLiteral("ENGRAISSEMENT"), QStringLiteral("TIERS_ENGRAISSEMENT"), QStringLiteral("DSD")};

// The three list tables, which IBQ_ListeTable adds through UNION whether or not they exist as
// relations. Lines on them are posted with format A and with the table name as their label.
bool estListe(const QString& table)
{
    return table == QLatin1String("LISTE_ANTEMORTEM") || table == QLatin1String("LISTE_INCIDENT")
           || table == QLatin1String("LISTE_LESION");
}

// One built-in default of the reference definition DETAIL. longueur and tri become EXPD_LONGUEUR
// and EXPD_TRI, where 0 is written as NULL. Only the first three rows carry a sort rank (1 to 3).
struct Defaut {
    const char* table;
    const char* champ;
    int longueur;
    const char* masque;
    // Sort rank; rows 2 to 4 of kDefauts are the only ones above 0.
    int tri;
};

// Position = rank in this table (1-based).
const Defaut kDefauts[] = {
    {"INFABAT", "CEE", 12, "cadre", 0},
    {"PESEE", "NO_BON", 10, "cadreAvecZeros", 1},
    {"PESEE", "NO_TUERIE", 10, "cadreAvecZeros", 2},
    {"PESEE", "NO_PESEE", 12, "cadre", 3},
    {"PESEE", "ACHAT", 10, "cadre", 0},
    {"BONENTRE", "DATEENTREE", 10, "", 0},
    {"BONENTRE", "HEURE", 5, "cadre", 0},
    {"BONENTRE", "FOURNISSEUR", 8, "cadre", 0},
    {"BONENTRE", "USAGER", 8, "cadre", 0},
    {"BONENTRE", "BON_APPORT", 5, "cadreAvecZeros", 0},
    {"BONENTRE", "VEHICULE", 10, "cadre", 0},
    {"LOTENTRE", "ARTICLE", 6, "cadre", 0},
    {"LOTENTRE", "CATEGORIE", 5, "cadre", 0},
    {"ARTICLES", "LIBELLE", 20, "cadre", 0},
    {"ARTICLES", "ESPECE", 5, "cadre", 0},
    {"PESEE", "SEXE", 1, "cadre", 0},
    {"LOTENTRE", "RACE", 5, "cadre", 0},
    {"DAB", "RACE_PERE", 5, "cadre", 0},
    {"DAB", "RACE_MERE", 5, "cadre", 0},
    {"LOTENTRE", "TYPERACIAL", 5, "cadre", 0},
    {"PESEE", "CHEPTEL", 8, "cadre", 0},
    {"LOTENTRE", "CHEPTEL_EDITION", 8, "cadre", 0},
    {"LOTENTRE", "CHEPTEL_DETENTEUR", 8, "cadre", 0},
    {"LOTENTRE", "PAYS_NAISSANCE", 8, "cadre", 0},
    {"LOTENTRE", "PAYS_ELEVAGE", 8, "cadre", 0},
    {"LOTENTRE", "NO_LOGE", 5, "cadre", 0},
    {"LOTENTRE", "BORDEREAU", 10, "cadreAvecZeros", 0},
    {"LOTENTRE", "OBSERVATION", 30, "cadre", 0},
    {"DAB", "NO_TRAVAIL", 5, "cadre", 0},
    {"PESEE", "NO_IDF", 12, "cadre", 0},
    {"DETENTRE", "NOBOUCLE3", 10, "cadre", 0},
    {"DAB", "DATE_NAISSANCE", 10, "", 0},
    {"DAB", "DATE_EDITION", 10, "", 0},
    {"DAB", "DATE_VALIDITE", 10, "", 0},
    {"PESEE", "BASCULE", 2, "cadre", 0},
    {"PESEE", "DATEPESEE", 10, "", 0},
    {"PESEE", "HEURE", 5, "cadre", 0},
    {"PESEE", "ORDRE", 3, "cadreAvecZeros", 0},
    {"PESEE", "CLASSEMENT", 5, "cadre", 0},
    {"PESEE", "MAIGRE", 6, "000.00", 0},
    {"PESEE", "PH", 6, "000.00", 0},
    {"PESEE", "POIDS_FROID", 6, "000.00", 0},
    {"PESEE", "POIDS_CHAUD", 6, "000.00", 0},
    {"PESEE", "TARE", 6, "000.00", 0},
    {"PESEE", "RESSUAGE", 6, "00.000", 0},
    {"PESEE", "REFACTION", 6, "000.00", 0},
    {"PESEE", "NOMBRE", 6, "000.00", 0},
    {"PESEE", "POIDSFISCAL", 6, "000.00", 0},
    {"PESEE", "TYPE_ABATTAGE", 5, "cadre", 0},
    {"PESEE", "CONSIGNE", 1, "cadre", 0},
    {"CONSIGNE", "POIDS_SAISIE", 6, "000.00", 0},
    {"CONSIGNE", "MOTIF", 5, "cadre", 0},
    {"MOTIFS", "LIBELLE", 20, "cadre", 0},
    {"CONSIGNE", "REMARQUE1", 20, "cadre", 0},
    {"CONSIGNE", "REMARQUE2", 20, "cadre", 0},
    {"PESEE", "OBSPESEE", 30, "cadre", 0},
    {"CONSIGNE", "DATE_SORTIE", 10, "", 0},
    {"PESEE", "FRAPCORRECT", 1, "cadre", 0},
    {"PESEE", "AJEUN", 1, "cadre", 0},
    {"PESEE", "REF_DEST", 6, "00.000", 0},
    {"DAB", "AGEMOIS", 5, "cadreAvecZeros", 0},
    {"DAB", "TESTESB", 1, "", 0},
    {"LOTENTRE", "NO_LOT", 10, "cadreAvecZeros", 0},
    {"PESEE", "OBSERVP", 30, "cadre", 0},
    {"PESEE", "NO_SEM", 3, "cadre", 0},
    {"PESEE", "CLAS_MAC", 6, "cadre", 0},
    {"DAB", "DATE_ARRIVEE", 10, "", 0},
    {"PESEE", "OBS_CERTIF", 255, "cadre", 0},
    {"BONENTRE", "OBS_BON", 30, "cadre", 0},
    {"BON_ABAT", "NOM", 30, "cadre", 0},
    {"BON_ABAT", "ADR1", 30, "cadre", 0},
    {"BON_ABAT", "ADR2", 30, "cadre", 0},
    {"BON_ABAT", "CPOST", 5, "cadre", 0},
    {"BON_ABAT", "VILLE", 30, "cadre", 0},
    {"LOTENTRE", "CERTIFEXPL", 30, "cadre", 0},
    {"PESEE", "CLASSIFICATEUR", 5, "cadre", 0},
    {"PESEE", "PESEUR", 5, "cadre", 0},
    {"PESEE", "GRAS1", 6, "000.00", 0},
    {"PESEE", "GRAS2", 6, "000.00", 0},
    {"PESEE", "VIANDE", 6, "000.00", 0},
    {"DAB", "FORCAGE", 1, "cadre", 0},
    {"PESEE", "INTERCOSTALE", 2, "cadre", 0},
    {"PESEE", "FRAPPE", 8, "cadre", 0},
    {"LOTENTRE", "NOMBRE", 5, "cadreAvecZeros", 0},
    {"PESEE", "DESTIN", 2, "cadre", 0},
    {"PESEE", "NOBOUCLE3", 30, "cadre", 0},
    {"LOTENTRE", "PROPRETE", 1, "", 0},
    {"LOTENTRE", "CCCVALIDE", 255, "cadre", 0},  // only with NouvCCC
    {"DAB", "MRS", 1, "cadre", 0},
};

// Every column the inserts write and the updates and deletes compare, so a line changed elsewhere
// since it was read fails to match.
const QStringList kColonnes = {
    QStringLiteral("EXPD_NOMFIC"),    QStringLiteral("EXPD_POSITION"), QStringLiteral("EXPD_TABLE"),
    QStringLiteral("EXPD_CHAMP"),     QStringLiteral("EXPD_LIBELLE"),  QStringLiteral("EXPD_EXPORT"),
    QStringLiteral("EXPD_TRI"),       QStringLiteral("EXPD_FORMAT"),   QStringLiteral("EXPD_MASQUE"),
    QStringLiteral("EXPD_DEBUT"),     QStringLiteral("EXPD_LONGUEUR"), QStringLiteral("EXPD_CRITERE"),
    QStringLiteral("EXPD_EXPRESSION")};

}  // namespace

TDM_Edition::TDM_Edition(exportation::TDM& dm) : dm_(dm)
{
    // Spliced as text into IBQ_ListeTable's WHERE clause, so it must be set before initDatasets
    // runs.
    ListeTables = QStringLiteral(
        "(\"PESEE\",\"INFABAT\",\"BONENTRE\",\"LOTENTRE\",\"ARTICLES\",\"CATEGORIE\",\"USAGERS\",\"FOURNI\","
        "\"CATEFOURNI\",\"DAB\",\"DETENTRE\",\"PAYS\",\"ELEVEURS\",\"PAYS\",\"RACES\",\"PROPRETE\",\"ARTICLES\","
        "\"BON_ABAT\",\"CAMIONS\",\"CHAUFFEUR\",\"TRANSPORT\",\"PESEUR\",\"CLASSIFI\",\"TECHNIC\",\"UTILISER\","
        "\"COM_ABATT\",\"CARCASSE_INSP\",\"CONSIGNE\",\"MOTIFS\",\"EXP_SPECIF\")");
    initDatasets();
}

TDM_Edition::~TDM_Edition() = default;

void TDM_Edition::initDatasets()
{
    // Each query gets the TDM's base. It also gets the TDM's transaction when there is one, and
    // otherwise keeps the transaction it already has.
    db::DataSet* tous[] = {&DSE_ExportDetail, &IBQ_MaxPosition, &IBU_Insert,   &IBQ_ListFichier, &IBQ_ListeTable,
                           &IBQ_LstChampA,    &IBQ_LstChampP,   &IBQ_DCTables, &IBQ_Decrit,      &IBQ_TypeChamp,
                           &IBQ_VerifOrdre,   &IBQ_VerifOrder,  &IBQ_ReqPrinc};
    for (db::DataSet* d : tous) {
        d->setDatabase(dm_.base);
        if (dm_.transaction)
            d->setTransaction(dm_.transaction);
    }
    IBScript1.setDatabase(dm_.base);
    // Without a TDM transaction the script shares DSE_ExportDetail's, so a script and the grid's
    // edits commit together.
    IBScript1.setTransaction(dm_.transaction ? dm_.transaction : DSE_ExportDetail.transaction());
    IBScript1.setTerminator(QStringLiteral(";"));

    DSE_ExportDetail.setName(QStringLiteral("DSE_ExportDetail"));
    // Ordering by position makes the grid list the lines in output order. :PNOMFIC picks the
    // definition.
    DSE_ExportDetail.sql() << "SELECT * FROM  EXPORTDETAIL"
                           << "WHERE EXPD_NOMFIC = :PNOMFIC"
                           << "ORDER BY EXPD_POSITION";
    // The row is located by its old key and must still hold every value read: a line
    // another workstation changed or removed since is then found nowhere, and the data
    // layer refuses the save instead of overwriting that work (or losing this one).
    const db::EditStatements ecritures =
        db::EditStatements(QStringLiteral("EXPORTDETAIL"),
                           {QStringLiteral("EXPD_NOMFIC"), QStringLiteral("EXPD_POSITION")}, kColonnes)
            .requireUnchanged(kColonnes)
            .setRowGoneMessage(QString::fromUtf8(kMessageLigneModifiee));
    // Installs the generated insert, update and delete on the dataset. The same insert text is
    // reused for IBU_Insert below.
    ecritures.applyTo(DSE_ExportDetail);
    // After a post the single row is read back by its key, so values the database changed show in
    // the grid.
    DSE_ExportDetail.refreshSql() << "SELECT * FROM EXPORTDETAIL"
                                  << "WHERE EXPD_NOMFIC = :EXPD_NOMFIC AND EXPD_POSITION = :EXPD_POSITION";
    DSE_ExportDetail.onNewRecord = [this](db::DataSet& d) { DSE_ExportDetailNewRecord(d); };
    DSE_ExportDetail.beforePost = [this](db::DataSet& d) { DSE_ExportDetailBeforePost(d); };
    // The field object exists only once the dataset is open. The validator is therefore attached
    // on each open, not once.
    DSE_ExportDetail.afterOpen = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("EXPD_FORMAT")).onValidate = [](db::Field&, const db::Value& v) {
            const QString s = v.toString();
            // Only the first character counts, and it is case-sensitive. "Date" passes through D,
            // while "d" or "X" throw kMessageFormat. An empty format is accepted.
            if (!s.isEmpty() && !QStringLiteral("?ADFN").contains(s[0]))
                throw Exception(QString::fromUtf8(kMessageFormat));
        };
    };
    DSO_ExportDetail.setDataSet(&DSE_ExportDetail);
    // Only whole-record changes re-run the rule. These come with no field: open, scroll, post. A
    // field edit passes its field, so it leaves the grid's mode alone.
    DSO_ExportDetail.onDataChange = [this](db::DataSource&, db::Field* changed) {
        if (!changed)
            DSO_ExportDetailDataChange();
    };

    // Positions of 5000 and above are ignored, so lines parked there do not push later lines'
    // positions past them.
    IBQ_MaxPosition.sql() << "SELECT max (EXPD_POSITION) FROM EXPORTDETAIL"
                          << "WHERE EXPD_NOMFIC = :PNOMFIC"
                          << "AND EXPD_POSITION < 5000";
    // The single-line insert writes exactly the columns the grid's insert writes.
    IBU_Insert.sql() = ecritures.insertSql();
    IBQ_ListFichier.sql() << "SELECT DISTINCT(EXPD_NOMFIC) FROM EXPORTDETAIL"
                          << "ORDER BY 1";
    // System relation names are blank-padded, so TRIM makes them comparable with the drop-down
    // values.
    IBQ_ListeTable.sql() << "SELECT DISTINCT(TRIM(RDB$RELATION_NAME)) NOMTABLE FROM RDB$RELATIONS"
                         << QStringLiteral("WHERE RDB$RELATION_NAME IN ") + ListeTables << "AND RDB$FLAGS >=1"
                         << "UNION SELECT 'LISTE_ANTEMORTEM' FROM RDB$DATABASE"
                         << "UNION SELECT 'LISTE_INCIDENT' FROM RDB$DATABASE"
                         << "UNION SELECT 'LISTE_LESION' FROM RDB$DATABASE"
                         << "ORDER BY 1";
    // Builds a field list: the real fields of :PTABLE plus one constant row per pseudo-field. The
    // CAST to VARCHAR(31) gives every UNION branch one type, and ORDER BY 1 sorts the merged list.
    auto champs = [](db::Query& q, const QStringList& pseudo) {
        q.sql() << "SELECT CAST(TRIM(RDB$FIELD_NAME) AS VARCHAR(31)) NOMCHAMP FROM RDB$RELATION_FIELDS"
                << "WHERE RDB$RELATION_NAME = :PTABLE";
        for (const QString& p : pseudo)
            q.sql() << QStringLiteral("UNION SELECT CAST('%1' AS VARCHAR(31)) FROM RDB$DATABASE").arg(p);
        q.sql() << "ORDER BY 1";
    };
    // Tables other than PESEE offer only the empty and fixed pseudo-fields.
    champs(IBQ_LstChampA, {QStringLiteral("CHAMP_VIDE"), QStringLiteral("CHAMP_FIXE")});
    champs(IBQ_LstChampP, kPseudoChamps);
    DSO_Champ.setDataSet(&IBQ_LstChampA);
    // POSCHAMP turns the zero-based catalogue position into a one-based one. ExportP reads only
    // NOMCHAMP, in this declared order.
    IBQ_DCTables.sql() << "SELECT TRIM(RDB$FIELD_NAME) NOMCHAMP, RDB$FIELD_POSITION + 1 POSCHAMP"
                       << "FROM RDB$RELATION_FIELDS"
                       << "WHERE RDB$RELATION_NAME = :PTABLE"
                       << "ORDER BY RDB$FIELD_POSITION";
    IBQ_Decrit.sql() << "SELECT * FROM  DECRIT"
                     << "WHERE DETABLE = :PTABLE"
                     << "AND   DECHAMP = :PCHAMP";
    // Resolves the field's domain type to its catalogue name (for example DOUBLE). RechercheLib
    // uses it to tell floating columns apart.
    IBQ_TypeChamp.sql() << "SELECT TRIM(T.RDB$TYPE_NAME) TYPECH FROM RDB$RELATION_FIELDS R"
                        << "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                        << "JOIN RDB$TYPES T ON T.RDB$TYPE = F.RDB$FIELD_TYPE AND T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'"
                        << "WHERE R.RDB$RELATION_NAME = :PTABLE"
                        << "AND R.RDB$FIELD_NAME = :PCHAMP";
    // One row per position used by two or more lines. Positions below 1 are excluded, so any
    // number of unplaced lines may sit at 0.
    IBQ_VerifOrdre.sql() << "SELECT EXPD_POSITION FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_POSITION >= 1"
                         << "GROUP BY 1 HAVING COUNT(*)>=2";
    IBQ_VerifOrder.sql() << "SELECT EXPD_TRI FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TRI >= 1"
                         << "GROUP BY 1 HAVING COUNT(*)>=2";

    // FIRST 1, because CreeTable reads only the columns' origins and no data. The FROM clause must
    // declare :PDATEDEB and :PDATEFIN, which CreeTable sets.
    IBQ_ReqPrinc.sql() << "SELECT FIRST 1 PESEE.*, INFABAT.*, BONENTRE.*, LOTENTRE.*, ARTICLES.*, USAGERS.*,"
                       << "FOURNI.*, DAB.*, DETENTRE.*, ARTICLES_OF.*, BON_ABAT.*, CAMIONS.*, CHAUFFEUR.*,"
                       << "TRANSPORT.*, PESEUR.*, CLASSIFI.*, TECHNIC.*, UTILISER.*, CARCASSE_INSP.*, CONSIGNE.*,"
                       << "CATEGORIE.LIBELLE, PAYS.LIBELLE, ELEVEURS.NOM, RACES.LIBELLE, PROPRETE.LIBELLE,"
                       << "MOTIFS.LIBELLE";
    IBQ_ReqPrinc.sql() << clauseFrom(false);
}

// ---- look-ups ----

int TDM_Edition::RechPosition(const QString& NFic)
{
    // Example: with lines at 1, 10 and 37 (and one at 6000) the next line gets 42. If nothing is
    // below 5000, or the maximum is 0, it gets 1.
    IBQ_MaxPosition.close();
    IBQ_MaxPosition.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_MaxPosition.open();
    const int maxi = IBQ_MaxPosition.eof() ? 0 : int(IBQ_MaxPosition.field(0).asInteger());
    IBQ_MaxPosition.close();
    return maxi == 0 ? 1 : maxi + 5;
}

// Both outputs are cleared first, so a pair absent from DECRIT yields an empty label and an empty
// letter. A DECRIT letter of N becomes F when the real column is DOUBLE or FLOAT.
void TDM_Edition::RechercheLib(const QString& Table, const QString& Champ, QString& Lib, QString& TypeA)
{
    IBQ_Decrit.close();
    IBQ_Decrit.paramByName(QStringLiteral("PTABLE")).setAsString(Table);
    IBQ_Decrit.paramByName(QStringLiteral("PCHAMP")).setAsString(Champ);
    IBQ_Decrit.open();
    Lib.clear();
    TypeA.clear();
    if (!IBQ_Decrit.eof()) {
        Lib = IBQ_Decrit.fieldByName(QStringLiteral("DELIBELLE")).asString().trimmed();
        TypeA = IBQ_Decrit.fieldByName(QStringLiteral("DETYPE")).asString().trimmed();
    }
    IBQ_Decrit.close();
    if (TypeA == QLatin1String("N")) {
        const QString t = RechTypeChamp(Table, Champ);
        if (t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT"))
            TypeA = QStringLiteral("F");
    }
}

// Empty when the pair is not a column of the table, as with pseudo-fields and list tables.
QString TDM_Edition::RechTypeChamp(const QString& NTable, const QString& NChamp)
{
    IBQ_TypeChamp.close();
    IBQ_TypeChamp.paramByName(QStringLiteral("PTABLE")).setAsString(NTable);
    IBQ_TypeChamp.paramByName(QStringLiteral("PCHAMP")).setAsString(NChamp);
    IBQ_TypeChamp.open();
    const QString t = IBQ_TypeChamp.eof() ? QString() : IBQ_TypeChamp.field(0).asString().trimmed();
    IBQ_TypeChamp.close();
    return t;
}

namespace {
// Any row returned by a duplicate query means a duplicate exists. The query is closed before
// returning.
bool auMoinsUneLigne(db::Query& q, const QString& Nomf)
{
    q.close();
    q.paramByName(QStringLiteral("PNOMFIC")).setAsString(Nomf);
    q.open();
    const bool r = !q.eof();
    q.close();
    return r;
}
}  // namespace

bool TDM_Edition::VerifExpOrdre(const QString& Nomf)
{
    return auMoinsUneLigne(IBQ_VerifOrdre, Nomf);
}

bool TDM_Edition::VerifExpOrder(const QString& Nomf)
{
    return auMoinsUneLigne(IBQ_VerifOrder, Nomf);
}

// The data source is switched before the query reopens, so the CHAMP drop-down follows whichever
// list belongs to NTable.
void TDM_Edition::Charge_Champ(const QString& NTable)
{
    db::Query& q = NTable == QLatin1String("PESEE") ? IBQ_LstChampP : IBQ_LstChampA;
    DSO_Champ.setDataSet(&q);
    q.close();
    q.paramByName(QStringLiteral("PTABLE")).setAsString(NTable);
    q.open();
}

// ---- writers ----

namespace {
// The place of LOTENTRE.CCCVALIDE among the defaults: exported only when the site runs the
// new version of the breeding charters (NOUVCCC).
constexpr int kPositionCCCValide = 88;
}  // namespace

// Scans kDefauts counting ranks; the first row matching both table and field wins. Example:
// PESEE.NO_TUERIE gives position 3, "O", length 10, sort 2 and "cadreAvecZeros". A row added
// before rank 88 would shift kPositionCCCValide's meaning.
bool TDM_Edition::RechExport(const QString& Table, const QString& Champ, int& Posi1, QString& Edit1, int& Long1,
                             int& Tri1, QString& Masq1) const
{
    int position = 0;
    for (const Defaut& d : kDefauts) {
        ++position;
        if (Table != QLatin1String(d.table) || Champ != QLatin1String(d.champ))
            continue;
        // Without NouvCCC the CCCVALIDE row is skipped. No other row matches that pair, so it ends
        // up not found.
        if (position == kPositionCCCValide && !dm_.NouvCCC)
            continue;
        Posi1 = position;
        Edit1 = QStringLiteral("O");
        Long1 = d.longueur;
        Tri1 = d.tri;
        Masq1 = QString::fromLatin1(d.masque);
        return true;
    }
    // Not found: position 0, export "N", no length, no sort rank and an empty mask.
    Posi1 = 0;
    Edit1 = QStringLiteral("N");
    Long1 = 0;
    Tri1 = 0;
    Masq1.clear();
    return false;
}

// Uses the TDM's transaction, or else the insert query's. Retaining keeps the transaction open so
// the grid's open datasets survive. Nothing happens when no transaction is active.
void TDM_Edition::commitRetaining()
{
    db::Transaction* t = dm_.transaction ? dm_.transaction : IBU_Insert.transaction();
    if (t && t->active())
        t->commitRetaining();
}

// When both table and field are given, RechercheLib overwrites NLib with DECRIT's label, which may
// be empty. NLib therefore survives only for lines lacking a table or field.
bool TDM_Edition::AjoutExp(const QString& Nomf, const QString& Table, const QString& Champ, const QString& NLib)
{
    QString libelle = NLib, type;
    if (!Table.isEmpty() && !Champ.isEmpty())
        RechercheLib(Table, Champ, libelle, type);
    int position = 0, longueur = 0, tri = 0;
    QString exporte, masque;
    RechExport(Table, Champ, position, exporte, longueur, tri, masque);
    // In DETAIL, pairs without a built-in default are skipped yet reported as success. Other
    // definitions receive them at position 0, not exported.
    if (Nomf == QLatin1String("DETAIL") && position == 0)
        return true;
    try {
        auto p = [&](const char* nom) -> db::Param& { return IBU_Insert.paramByName(QString::fromLatin1(nom)); };
        p("EXPD_NOMFIC").setAsString(Nomf);
        p("EXPD_POSITION").setAsInteger(position);
        p("EXPD_TABLE").setAsString(Table);
        p("EXPD_CHAMP").setAsString(Champ);
        p("EXPD_LIBELLE").setAsString(libelle);
        p("EXPD_EXPORT").setAsString(exporte);
        // A zero length or sort rank is stored as NULL, which keeps such lines out of the
        // duplicate sort check (EXPD_TRI >= 1).
        if (longueur == 0)
            p("EXPD_LONGUEUR").clear();
        else
            p("EXPD_LONGUEUR").setAsInteger(longueur);
        if (tri == 0)
            p("EXPD_TRI").clear();
        else
            p("EXPD_TRI").setAsInteger(tri);
        p("EXPD_FORMAT").setAsString(type);
        p("EXPD_MASQUE").setAsString(masque);
        // Each line is committed as soon as it is inserted. On failure the database message is
        // shown and false returned, while lines already added stay.
        IBU_Insert.execSql();
        commitRetaining();
    } catch (const Exception& e) {
        platform::dialogs().message(e.message() + QStringLiteral("  Erreur insertion EXPORTDETAIL"),
                                    platform::MsgButtons::Ok, platform::MsgKind::Error);
        return false;
    }
    return true;
}

// Only the reference definition DETAIL is built this way; any other name does nothing.
void TDM_Edition::CreeTable(const QString& Nfic)
{
    if (Nfic != QLatin1String("DETAIL"))
        return;
    IBQ_ReqPrinc.close();
    // The window runs from today minus 30 to today. Only the columns' origins are used, not the
    // rows.
    IBQ_ReqPrinc.paramByName(QStringLiteral("PDATEDEB")).setAsDateTime(platform::date() - 30);
    IBQ_ReqPrinc.paramByName(QStringLiteral("PDATEFIN")).setAsDateTime(platform::date());
    IBQ_ReqPrinc.open();
    QStringList origines;
    // Origins are copied before close because the field objects go with it.
    for (int i = 0; i < IBQ_ReqPrinc.fieldCount(); ++i)
        origines << IBQ_ReqPrinc.field(i).origin();
    IBQ_ReqPrinc.close();
    for (const QString& origine : origines) {
        QString table, champ;
        exportation::TDM::decoupe(origine, table, champ);
        // Each origin is split into table and field. AjoutExp keeps only the pairs listed in
        // kDefauts and offers the origin itself as a fallback label.
        AjoutExp(QStringLiteral("DETAIL"), table, champ, origine);
    }
}

// Column names come from the catalogue in declared order, so the script matches the table's own
// layout whatever the dataset's order.
void TDM_Edition::ExportP(const QString& NFic)
{
    IBQ_DCTables.close();
    IBQ_DCTables.paramByName(QStringLiteral("PTABLE")).setAsString(QStringLiteral("EXPORTDETAIL"));
    IBQ_DCTables.open();
    QStringList colonnes;
    for (; !IBQ_DCTables.eof(); IBQ_DCTables.next())
        colonnes << IBQ_DCTables.field(0).asString().trimmed();
    IBQ_DCTables.close();

    platform::AnsiTextFile fichier(NFic);
    const QString entete = QStringLiteral("INSERT INTO EXPORTDETAIL (") + colonnes.join(QStringLiteral(", ")) + u')';
    const int garde = DSE_ExportDetail.recNo();
    // Each line becomes an INSERT line followed by a VALUES line. Walking the dataset moves its
    // current row, which is put back afterwards when the record number was positive.
    for (DSE_ExportDetail.first(); !DSE_ExportDetail.eof(); DSE_ExportDetail.next()) {
        QString valeurs = QStringLiteral("              VALUES (");
        for (const QString& c : colonnes) {
            const db::Field& f = DSE_ExportDetail.fieldByName(c);
            if (f.isNull())
                valeurs += QStringLiteral("NULL");
            else
                valeurs += u'\'' + f.asString().trimmed().replace(u'\'', QStringLiteral("''")) + u'\'';
            valeurs += QStringLiteral(", ");
        }
        // Drops the trailing ", " after the last value.
        valeurs.chop(2);
        valeurs += QStringLiteral(");");
        fichier.writeLine(entete);
        fichier.writeLine(valeurs);
    }
    fichier.writeLine(QStringLiteral("COMMIT ;"));
    fichier.close();
    if (garde > 0)
        DSE_ExportDetail.setRecNo(garde);
}

// echec fills *erreur when the caller asked for the reason, and otherwise shows it. It always
// returns false.
bool TDM_Edition::ImportP(const QString& NFic, QString* erreur)
{
    auto echec = [&](const QString& texte) {
        if (erreur)
            *erreur = texte;
        else
            platform::dialogs().message(texte, platform::MsgButtons::Ok, platform::MsgKind::Error);
        return false;
    };
    QFile f(NFic);
    if (!f.open(QIODevice::ReadOnly))
        return echec(QStringLiteral("Erreur d'Analyse Script N° ") + f.errorString() + QStringLiteral("\nLigne : 0 "));
    // Read and checked whole before anything runs.
    const AnalyseParametrage analyse = analyserFichierParametrage(f.readAll());
    if (!analyse.valide()) {
        QString texte = QStringLiteral("Erreur d'Analyse Script N° ") + analyse.erreur;
        if (analyse.ligne > 0)
            texte += QStringLiteral("\nLigne : ") + QString::number(analyse.ligne) + u' ' + analyse.instruction;
        return echec(texte);
    }
    // Falls back to the database's default transaction when the TDM has none.
    db::Transaction* tr = dm_.transaction ? dm_.transaction : dm_.base->defaultTransaction();
    const InstructionParametrage* enCours = nullptr;
    try {
        // All or nothing: the file's COMMITs are not run as such, one commit follows the
        // last statement, and a failure undoes everything the file did (and only that).
        db::Savepoint avant(*tr);
        for (const InstructionParametrage& i : analyse.instructions) {
            // The file's COMMIT statements are skipped here; one commit follows the loop.
            if (i.genre == InstructionParametrage::Genre::Validation)
                continue;
            // Remembers the statement running, so an error can name its line and text.
            enCours = &i;
            db::Query q(dm_.base, tr);
            q.setSql(i.texte);
            q.execSql();
        }
        enCours = nullptr;
        // The savepoint is released only after the last statement succeeds, then everything is
        // committed at once.
        avant.release();
        tr->commitRetaining();
    } catch (const Exception& e) {
        // Database errors are reported as execution errors and any other exception as an analysis
        // error. Only the first line of the message is kept.
        QString texte = dynamic_cast<const EIBInterBaseError*>(&e) ? QStringLiteral("Erreur d'Execution Script N° ")
                                                                   : QStringLiteral("Erreur d'Analyse Script N° ");
        texte += e.message().section(u'\n', 0, 0);
        if (enCours)
            texte +=
                QStringLiteral("\nLigne : ") + QString::number(enCours->ligne) + u' ' + enCours->texte.simplified();
        return echec(texte);
    }
    return true;
}

// ---- events ----

void TDM_Edition::DSE_ExportDetailNewRecord(db::DataSet& d)
{
    // A new line takes the open definition's code, the next free position read from the database
    // (unsaved lines do not count), and export "N", so it is not exported until someone switches
    // it.
    d.fieldByName(QStringLiteral("EXPD_NOMFIC")).setAsString(nomFicCourant);
    d.fieldByName(QStringLiteral("EXPD_POSITION")).setAsInteger(RechPosition(nomFicCourant));
    d.fieldByName(QStringLiteral("EXPD_EXPORT")).setAsString(QStringLiteral("N"));
}

void TDM_Edition::DSE_ExportDetailBeforePost(db::DataSet& d)
{
    // Table and field are trimmed before lookup, since padded values would match neither DECRIT
    // nor the lists.
    auto champ = [&](const char* nom) -> db::Field& { return d.fieldByName(QString::fromLatin1(nom)); };
    const QString table = champ("EXPD_TABLE").asString().trimmed();
    const QString colonne = champ("EXPD_CHAMP").asString().trimmed();
    // On insert only, the DECRIT label fills an empty label, and the format is always replaced by
    // DECRIT's letter, even when that letter is empty. Edits keep the typed format.
    if (d.state() == db::DataSetState::Insert) {
        QString lib, type;
        RechercheLib(table, colonne, lib, type);
        if (champ("EXPD_LIBELLE").asString().trimmed().isEmpty())
            champ("EXPD_LIBELLE").setAsString(lib);
        champ("EXPD_FORMAT").setAsString(type);
    }
    // List tables override on every post, edits included: format A, and the table name as the
    // label.
    if (estListe(table)) {
        champ("EXPD_FORMAT").setAsString(QStringLiteral("A"));
        champ("EXPD_LIBELLE").setAsString(table);
    }
    // Pseudo-fields and CORRESPONDANCE( expressions always export as text.
    if (kPseudoChamps.contains(colonne)
        || champ("EXPD_EXPRESSION").asString().startsWith(QLatin1String("CORRESPONDANCE(")))
        champ("EXPD_FORMAT").setAsString(QStringLiteral("A"));
    // Shows the reason, then throws ERefusLigne, which aborts the post. The editor knows the
    // message was already shown.
    auto refuse = [](const QString& message) {
        platform::dialogs().message(message, platform::MsgButtons::Ok, platform::MsgKind::Warning);
        throw ERefusLigne(message);
    };
    db::Field& debut = champ("EXPD_DEBUT");
    db::Field& longueur = champ("EXPD_LONGUEUR");
    // The "partie" mask needs both start and length, neither negative.
    if (champ("EXPD_MASQUE").asString().trimmed() == QLatin1String("partie")
        && (debut.isNull() || longueur.isNull() || debut.asInteger() < 0 || longueur.asInteger() < 0))
        refuse(QStringLiteral("Vous devez renseigner le début et la longueur de la chaine"));
    // Example: start 5 with length 3 is refused, while start 3 with length 5 passes. This holds
    // for every mask.
    if (longueur.asInteger() < debut.asInteger())
        refuse(QStringLiteral("Valeur de début et longueur incoherente "));
}

// With a closed or empty dataset the code is empty, so the grid is editable.
void TDM_Edition::DSO_ExportDetailDataChange()
{
    const QString code = DSE_ExportDetail.active() && !DSE_ExportDetail.isEmpty()
                             ? DSE_ExportDetail.fieldByName(QStringLiteral("EXPD_NOMFIC")).asString().trimmed()
                             : QString();
    // DETAIL is always read-only. MCH_NORM_N is read-only until the maker's password is given, and
    // every other definition is editable. The "-" button is shown exactly when the grid is
    // editable.
    grilleLectureSeule = code == QLatin1String("DETAIL") || (code == QLatin1String("MCH_NORM_N") && !motPasseFabricant);
    boutonSupprimerVisible = !grilleLectureSeule;
    if (onEtatGrille)
        onEtatGrille(grilleLectureSeule);
}

}  // namespace varen
