#include "export/ExpE_Mod.h"

#include "export/ExpE_Classement.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Requete.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QFile>

namespace varen {

namespace {

const QStringList kPseudoChamps = {
    QStringLiteral("CHAMP_VIDE"),    QStringLiteral("CHAMP_FIXE"),          QStringLiteral("CLASSEMENT_FORMATE"),
    QStringLiteral("COULEUR"),       QStringLiteral("CONFORMATION"),        QStringLiteral("TIERS_CONFORMATION"),
    QStringLiteral("ENGRAISSEMENT"), QStringLiteral("TIERS_ENGRAISSEMENT"), QStringLiteral("DSD")};

bool estListe(const QString& table)
{
    return table == QLatin1String("LISTE_ANTEMORTEM") || table == QLatin1String("LISTE_INCIDENT")
           || table == QLatin1String("LISTE_LESION");
}

struct Defaut {
    const char* table;
    const char* champ;
    int longueur;
    const char* masque;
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

const QStringList kColonnes = {
    QStringLiteral("EXPD_NOMFIC"),    QStringLiteral("EXPD_POSITION"), QStringLiteral("EXPD_TABLE"),
    QStringLiteral("EXPD_CHAMP"),     QStringLiteral("EXPD_LIBELLE"),  QStringLiteral("EXPD_EXPORT"),
    QStringLiteral("EXPD_TRI"),       QStringLiteral("EXPD_FORMAT"),   QStringLiteral("EXPD_MASQUE"),
    QStringLiteral("EXPD_DEBUT"),     QStringLiteral("EXPD_LONGUEUR"), QStringLiteral("EXPD_CRITERE"),
    QStringLiteral("EXPD_EXPRESSION")};

QString listeParams(const QString& prefixe)
{
    QStringList l;
    for (const QString& c : kColonnes)
        l << prefixe + c;
    return l.join(QStringLiteral(", "));
}

// The server's text without the script runner's "Statement at line" tail.
QString premiereLigne(const QString& message)
{
    const int i = message.indexOf(QStringLiteral("\nStatement at line"));
    return i < 0 ? message : message.left(i);
}

}  // namespace

TDM::TDM(ContexteExport& appel)
    : base(appel.FConnexion_mod ? &appel.FConnexion_mod->IBDatabase1 : nullptr),
      transaction(appel.FConnexion_mod ? &appel.FConnexion_mod->IBTransaction1 : nullptr),
      appel_(appel)
{
    ListeTables = QStringLiteral(
        "(\"PESEE\",\"INFABAT\",\"BONENTRE\",\"LOTENTRE\",\"ARTICLES\",\"CATEGORIE\",\"USAGERS\",\"FOURNI\","
        "\"CATEFOURNI\",\"DAB\",\"DETENTRE\",\"PAYS\",\"ELEVEURS\",\"PAYS\",\"RACES\",\"PROPRETE\",\"ARTICLES\","
        "\"BON_ABAT\",\"CAMIONS\",\"CHAUFFEUR\",\"TRANSPORT\",\"PESEUR\",\"CLASSIFI\",\"TECHNIC\",\"UTILISER\","
        "\"COM_ABATT\",\"CARCASSE_INSP\",\"CONSIGNE\",\"MOTIFS\",\"EXP_SPECIF\")");
    initDatasets();
    lireParametres();
}

TDM::~TDM() = default;

void TDM::lireParametres()
{
    TGestionParam p(QStringLiteral("Varen.ini"), QStringLiteral("INI_CONFIG"), appel_.FConnexion_mod.get());
    auto vrai = [&](const char* section, const char* cle, const char* defaut) {
        return p.ReadString(QString::fromLatin1(section), QString::fromLatin1(cle), QString::fromLatin1(defaut))
                   .toUpper()
               == QLatin1String("VRAI");
    };
    NouvCCC = vrai("VAREN", "NOUVCCC", "FAUX");
    Clasteng = vrai("BORDEREAUX", "CLASTENG", "VRAI");
    Mach_clas = vrai("INIPESEE", "MACH_CLAS", "FAUX");
    if (!Mach_clas)
        Clasteng = true;
    // Off unless a site asks for it: an expression may legitimately take its time.
    bool ok = false;
    const int duree = p.ReadString(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), QStringLiteral("0"))
                          .trimmed()
                          .toInt(&ok);
    DureeMaxExpression = ok && duree > 0 ? duree : 0;
}

void TDM::initDatasets()
{
    db::DataSet* tous[] = {&DSE_ExportDetail, &IBQ_RechFormat2, &IBQ_RechFormat, &IBQ_RechMasque,    &IBQ_MaxPosition,
                           &IBU_Insert,       &IBQ_ListFichier, &IBQ_ListeTable, &IBQ_LstChampA,     &IBQ_LstChampP,
                           &IBQ_DCTables,     &IBQ_RechFic,     &IBQ_Decrit,     &IBQ_TypeChamp,     &IBQ_VerifOrdre,
                           &IBQ_VerifOrder,   &IBQ_ReqPrinc,    &IBQ_ExpReq,     &IBQ_Pesee,         &IBQ_Ante,
                           &IBQ_Incident,     &IBQ_Lesion,      &IBQ_Dsd,        &IBQ_LireDefinition};
    for (db::DataSet* d : tous) {
        d->setDatabase(base);
        if (transaction)
            d->setTransaction(transaction);
    }
    IBScript1.setDatabase(base);
    IBScript1.setTransaction(transaction ? transaction : DSE_ExportDetail.transaction());
    IBScript1.setTerminator(QStringLiteral(";"));

    DSE_ExportDetail.setName(QStringLiteral("DSE_ExportDetail"));
    DSE_ExportDetail.sql() << "SELECT * FROM  EXPORTDETAIL"
                           << "WHERE EXPD_NOMFIC = :PNOMFIC"
                           << "ORDER BY EXPD_POSITION";
    QStringList affectations;
    for (const QString& c : kColonnes)
        affectations << c + QStringLiteral(" = :") + c;
    DSE_ExportDetail.insertSql() << QStringLiteral("INSERT INTO EXPORTDETAIL (%1)").arg(kColonnes.join(", "))
                                 << QStringLiteral("VALUES (%1)").arg(listeParams(QStringLiteral(":")));
    DSE_ExportDetail.modifySql() << "UPDATE EXPORTDETAIL SET" << affectations.join(QStringLiteral(", "))
                                 << "WHERE EXPD_NOMFIC = :OLD_EXPD_NOMFIC AND EXPD_POSITION = :OLD_EXPD_POSITION";
    DSE_ExportDetail.deleteSql()
        << "DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = :OLD_EXPD_NOMFIC AND EXPD_POSITION = :OLD_EXPD_POSITION";
    DSE_ExportDetail.refreshSql() << "SELECT * FROM EXPORTDETAIL"
                                  << "WHERE EXPD_NOMFIC = :EXPD_NOMFIC AND EXPD_POSITION = :EXPD_POSITION";
    DSE_ExportDetail.onNewRecord = [this](db::DataSet& d) { DSE_ExportDetailNewRecord(d); };
    DSE_ExportDetail.beforePost = [this](db::DataSet& d) { DSE_ExportDetailBeforePost(d); };
    DSE_ExportDetail.afterOpen = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("EXPD_FORMAT")).onValidate = [](db::Field&, const db::Value& v) {
            const QString s = v.toString();
            if (!s.isEmpty() && !QStringLiteral("?ADFN").contains(s[0]))
                throw Exception(QString::fromUtf8(kMessageFormat));
        };
    };
    DSO_ExportDetail.setDataSet(&DSE_ExportDetail);
    DSO_ExportDetail.onDataChange = [this](db::DataSource&, db::Field* changed) {
        if (!changed)
            DSO_ExportDetailDataChange();
    };

    IBQ_RechFormat2.sql() << "SELECT EXPD_FORMAT, EXPD_EXPRESSION FROM EXPORTDETAIL"
                          << "WHERE EXPD_NOMFIC = :PNOMFIC"
                          << "AND EXPD_POSITION >= 1"
                          << "AND EXPD_EXPORT = 'O'"
                          << "ORDER BY EXPD_POSITION";
    IBQ_RechFormat.sql() << "SELECT EXPD_FORMAT, EXPD_EXPRESSION FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TABLE = :PTABLE"
                         << "AND EXPD_CHAMP = :PCHAMP";
    IBQ_RechMasque.sql() << "SELECT EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TABLE = :PTABLE"
                         << "AND EXPD_CHAMP = :PCHAMP";
    IBQ_MaxPosition.sql() << "SELECT max (EXPD_POSITION) FROM EXPORTDETAIL"
                          << "WHERE EXPD_NOMFIC = :PNOMFIC"
                          << "AND EXPD_POSITION < 5000";
    IBU_Insert.sql() << QStringLiteral("INSERT INTO EXPORTDETAIL (%1)").arg(kColonnes.join(", "))
                     << QStringLiteral("VALUES (%1)").arg(listeParams(QStringLiteral(":")));
    IBQ_ListFichier.sql() << "SELECT DISTINCT(EXPD_NOMFIC) FROM EXPORTDETAIL"
                          << "ORDER BY 1";
    IBQ_ListeTable.sql() << "SELECT DISTINCT(TRIM(RDB$RELATION_NAME)) NOMTABLE FROM RDB$RELATIONS"
                         << QStringLiteral("WHERE RDB$RELATION_NAME IN ") + ListeTables << "AND RDB$FLAGS >=1"
                         << "UNION SELECT 'LISTE_ANTEMORTEM' FROM RDB$DATABASE"
                         << "UNION SELECT 'LISTE_INCIDENT' FROM RDB$DATABASE"
                         << "UNION SELECT 'LISTE_LESION' FROM RDB$DATABASE"
                         << "ORDER BY 1";
    auto champs = [](db::Query& q, const QStringList& pseudo) {
        q.sql() << "SELECT CAST(TRIM(RDB$FIELD_NAME) AS VARCHAR(31)) NOMCHAMP FROM RDB$RELATION_FIELDS"
                << "WHERE RDB$RELATION_NAME = :PTABLE";
        for (const QString& p : pseudo)
            q.sql() << QStringLiteral("UNION SELECT CAST('%1' AS VARCHAR(31)) FROM RDB$DATABASE").arg(p);
        q.sql() << "ORDER BY 1";
    };
    champs(IBQ_LstChampA, {QStringLiteral("CHAMP_VIDE"), QStringLiteral("CHAMP_FIXE")});
    champs(IBQ_LstChampP, kPseudoChamps);
    DSO_Champ.setDataSet(&IBQ_LstChampA);
    IBQ_DCTables.sql() << "SELECT TRIM(RDB$FIELD_NAME) NOMCHAMP, RDB$FIELD_POSITION + 1 POSCHAMP"
                       << "FROM RDB$RELATION_FIELDS"
                       << "WHERE RDB$RELATION_NAME = :PTABLE"
                       << "ORDER BY RDB$FIELD_POSITION";
    IBQ_RechFic.sql() << "SELECT Distinct(EXPD_NOMFIC) FROM EXPORTDETAIL"
                      << "WHERE EXPD_NOMFIC = :PFIC";
    IBQ_Decrit.sql() << "SELECT * FROM  DECRIT"
                     << "WHERE DETABLE = :PTABLE"
                     << "AND   DECHAMP = :PCHAMP";
    IBQ_TypeChamp.sql() << "SELECT TRIM(T.RDB$TYPE_NAME) TYPECH FROM RDB$RELATION_FIELDS R"
                        << "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                        << "JOIN RDB$TYPES T ON T.RDB$TYPE = F.RDB$FIELD_TYPE AND T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'"
                        << "WHERE R.RDB$RELATION_NAME = :PTABLE"
                        << "AND R.RDB$FIELD_NAME = :PCHAMP";
    IBQ_VerifOrdre.sql() << "SELECT EXPD_POSITION FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_POSITION >= 1"
                         << "GROUP BY 1 HAVING COUNT(*)>=2";
    IBQ_VerifOrder.sql() << "SELECT EXPD_TRI FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TRI >= 1"
                         << "GROUP BY 1 HAVING COUNT(*)>=2";

    IBQ_ReqPrinc.sql() << "SELECT FIRST 1 PESEE.*, INFABAT.*, BONENTRE.*, LOTENTRE.*, ARTICLES.*, USAGERS.*,"
                       << "FOURNI.*, DAB.*, DETENTRE.*, ARTICLES_OF.*, BON_ABAT.*, CAMIONS.*, CHAUFFEUR.*,"
                       << "TRANSPORT.*, PESEUR.*, CLASSIFI.*, TECHNIC.*, UTILISER.*, CARCASSE_INSP.*, CONSIGNE.*,"
                       << "CATEGORIE.LIBELLE, PAYS.LIBELLE, ELEVEURS.NOM, RACES.LIBELLE, PROPRETE.LIBELLE,"
                       << "MOTIFS.LIBELLE";
    IBQ_ReqPrinc.sql() << clauseFrom(false);
    IBQ_ExpReq.setName(QStringLiteral("IBQ_ExpReq"));
    IBQ_Pesee.sql() << "SELECT * FROM PESEE"
                    << "WHERE NO_BON     = :PBON"
                    << "AND     NO_TUERIE = :PTUERIE"
                    << "AND     NO_PESEE   = :PPESEE";

    auto liste = [](db::Query& q, const QString& table, const QString& codes, const QString& libelles,
                    const QStringList& jointures) {
        q.sql() << QStringLiteral("SELECT LIST(%1, '/') CODES, LIST(%2, '/') LIBELLES").arg(codes, libelles)
                << "FROM PESEE P"
                << "JOIN BONENTRE B ON B.NO_BON = P.NO_BON"
                << "JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE"
                << "JOIN ARTICLES A ON A.CODE = L.ARTICLE"
                << QStringLiteral("JOIN %1 C ON C.ESPECE_CODE = A.FAMILLE AND C.ENTREE_DATE = B.DATEENTREE").arg(table)
                << "AND C.ENTREE_TUERIE = P.NO_TUERIE AND C.ANIM_PAYS = L.PAYS_NAISSANCE"
                << "AND (C.ANIM_NO_IDENT = P.NO_IDF OR (C.ESPECE_CODE = 'P' AND C.ANIM_NO_IDENT = P.ACHAT))";
        q.sql() << jointures;
        q.sql() << "WHERE P.NO_BON = :PBON"
                << "AND P.NO_TUERIE = :PTUERIE"
                << "AND P.NO_PESEE = :PPESEE";
    };
    liste(IBQ_Ante, QStringLiteral("INSPECTION_AM_NC"), QStringLiteral("C.NC_CODE"),
          QStringLiteral("COALESCE(TRIM(N.NC_LIBELLE), '')"),
          {QStringLiteral("LEFT OUTER JOIN CODIF_NON_CONFORMITE N ON N.NC_CODE = C.NC_CODE")});
    liste(IBQ_Incident, QStringLiteral("CARCASSE_INCIDENTS"), QStringLiteral("C.INCID_CODE"),
          QStringLiteral("COALESCE(TRIM(I.INCID_LIBELLE), '')"),
          {QStringLiteral("LEFT OUTER JOIN CODIF_INCIDENT I ON I.INCID_CODE = C.INCID_CODE")});
    liste(IBQ_Lesion, QStringLiteral("CARCASSE_LESIONS"), QStringLiteral("C.ORGA_CODE || '-' || C.LESI_CODE"),
          QStringLiteral("COALESCE(TRIM(O.ORGALIBE), '') || '-' || COALESCE(TRIM(LE.LESILIBE), '')"),
          {QStringLiteral("LEFT OUTER JOIN ORGANE O ON O.ORGACODE = C.ORGA_CODE"),
           QStringLiteral("LEFT OUTER JOIN LESION LE ON LE.LESICODE = C.LESI_CODE")});
    IBQ_Dsd.sql() << "SELECT LIST (NO_DSD,'/') CODEDSD"
                  << "FROM DSD"
                  << "WHERE DSD.NO_PESEE = :PPESEE";

    IBQ_LireDefinition.sql() << "SELECT * FROM EXPORTDETAIL"
                             << "WHERE EXPD_NOMFIC = :PNOMFIC"
                             << "ORDER BY EXPD_POSITION";
}

// ---- look-ups ----

bool TDM::RechercheFic(const QString& NFic)
{
    IBQ_RechFic.close();
    IBQ_RechFic.paramByName(QStringLiteral("PFIC")).setAsString(NFic);
    IBQ_RechFic.open();
    const bool trouve = !IBQ_RechFic.eof();
    IBQ_RechFic.close();
    return trouve;
}

bool TDM::lignePourChamp(const QString& NFic, const QString& NTable, const QString& NChamp, ExpLigne& ligne,
                         bool avecMasque)
{
    db::Query& q = avecMasque ? IBQ_RechMasque : IBQ_RechFormat;
    q.close();
    q.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    q.paramByName(QStringLiteral("PTABLE")).setAsString(NTable);
    q.paramByName(QStringLiteral("PCHAMP")).setAsString(NChamp);
    q.open();
    const bool trouve = !q.eof();
    if (trouve) {
        ligne.format = q.fieldByName(QStringLiteral("EXPD_FORMAT")).asString().trimmed();
        if (avecMasque) {
            ligne.masque = q.fieldByName(QStringLiteral("EXPD_MASQUE")).asString().trimmed();
            ligne.longueur = int(q.fieldByName(QStringLiteral("EXPD_LONGUEUR")).asInteger());
        } else {
            ligne.expression = q.fieldByName(QStringLiteral("EXPD_EXPRESSION")).asString().trimmed();
        }
    }
    q.close();
    return trouve;
}

QString TDM::RechFormat(const QString& NFic, const QString& NTable, const QString& NChamp)
{
    ExpLigne l;
    return lignePourChamp(NFic, NTable, NChamp, l, false) ? l.format : QString();
}

bool TDM::RechMasque(const QString& NFic, const QString& NTable, const QString& NChamp, QChar& Ft, QString& Ms, int& Lg)
{
    ExpLigne l;
    if (!lignePourChamp(NFic, NTable, NChamp, l, true) || l.format.isEmpty())
        return false;
    Ft = l.format[0];
    Ms = l.masque;
    Lg = l.longueur;
    return true;
}

QString TDM::RechExpression(const QString& NFic, int positionListe)
{
    IBQ_RechFormat2.close();
    IBQ_RechFormat2.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_RechFormat2.open();
    QString resultat;
    if (positionListe >= 0 && IBQ_RechFormat2.moveBy(positionListe) == positionListe && !IBQ_RechFormat2.eof())
        resultat = IBQ_RechFormat2.fieldByName(QStringLiteral("EXPD_EXPRESSION")).asString().trimmed();
    IBQ_RechFormat2.close();
    return resultat;
}

int TDM::RechPosition(const QString& NFic)
{
    IBQ_MaxPosition.close();
    IBQ_MaxPosition.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_MaxPosition.open();
    const int maxi = IBQ_MaxPosition.eof() ? 0 : int(IBQ_MaxPosition.field(0).asInteger());
    IBQ_MaxPosition.close();
    return maxi == 0 ? 1 : maxi + 5;
}

void TDM::RechercheLib(const QString& Table, const QString& Champ, QString& Lib, QString& TypeA)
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

QString TDM::RechTypeChamp(const QString& NTable, const QString& NChamp)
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

bool TDM::VerifExpOrdre(const QString& Nomf)
{
    return auMoinsUneLigne(IBQ_VerifOrdre, Nomf);
}

bool TDM::VerifExpOrder(const QString& Nomf)
{
    return auMoinsUneLigne(IBQ_VerifOrder, Nomf);
}

void TDM::Charge_Champ(const QString& NTable)
{
    db::Query& q = NTable == QLatin1String("PESEE") ? IBQ_LstChampP : IBQ_LstChampA;
    DSO_Champ.setDataSet(&q);
    q.close();
    q.paramByName(QStringLiteral("PTABLE")).setAsString(NTable);
    q.open();
}

QString TDM::aGauche(const QString& s, const QString& separateur)
{
    const int i = s.indexOf(separateur);
    return i < 0 ? s : s.left(i);
}

void TDM::decoupe_ligne(const QString& s, const QString& separateur, QStringList& r)
{
    r.clear();
    if (s.isEmpty())
        return;
    if (separateur.isEmpty()) {
        r << s;
        return;
    }
    QString reste = s + separateur;
    while (!reste.isEmpty()) {
        const QString morceau = aGauche(reste, separateur);
        r << morceau;
        reste.remove(0, morceau.size() + separateur.size());
    }
}

QString TDM::getSousParam(const QString& nomParam, const QString& chaineParam)
{
    if (chaineParam.size() < 2)
        return {};
    const QString chaine = chaineParam.trimmed();
    if (chaine.size() < 2)  // blanks around one character: no separators to read
        return {};
    const QString sepValeur = chaine.mid(0, 1);
    const QString sepItem = chaine.mid(1, 1);
    QStringList items;
    decoupe_ligne(chaine.mid(2), sepItem, items);
    for (const QString& item : items) {
        // An item without the key/value separator names no value: it is passed over.
        if (!item.contains(sepValeur))
            continue;
        QStringList morceaux;
        decoupe_ligne(item + sepValeur, sepValeur, morceaux);
        if (morceaux.value(0) == nomParam)
            return morceaux.value(1);
    }
    return {};
}

void TDM::decoupe(const QString& origine, QString& table, QString& champ)
{
    const int i = origine.indexOf(u'.');
    if (i < 0) {
        table = origine.trimmed();
        champ.clear();
        return;
    }
    table = origine.left(i).trimmed();
    champ = origine.mid(i + 1).trimmed();
}

// ---- writers ----

namespace {
// The place of LOTENTRE.CCCVALIDE among the defaults: exported only when the site runs the
// new version of the breeding charters (NOUVCCC).
constexpr int kPositionCCCValide = 88;
}  // namespace

bool TDM::RechExport(const QString& Table, const QString& Champ, int& Posi1, QString& Edit1, int& Long1, int& Tri1,
                     QString& Masq1) const
{
    int position = 0;
    for (const Defaut& d : kDefauts) {
        ++position;
        if (Table != QLatin1String(d.table) || Champ != QLatin1String(d.champ))
            continue;
        if (position == kPositionCCCValide && !NouvCCC)
            continue;
        Posi1 = position;
        Edit1 = QStringLiteral("O");
        Long1 = d.longueur;
        Tri1 = d.tri;
        Masq1 = QString::fromLatin1(d.masque);
        return true;
    }
    Posi1 = 0;
    Edit1 = QStringLiteral("N");
    Long1 = 0;
    Tri1 = 0;
    Masq1.clear();
    return false;
}

void TDM::commitRetaining()
{
    db::Transaction* t = transaction ? transaction : IBU_Insert.transaction();
    if (t && t->active())
        t->commitRetaining();
}

bool TDM::AjoutExp(const QString& Nomf, const QString& Table, const QString& Champ, const QString& NLib)
{
    QString libelle = NLib, type;
    if (!Table.isEmpty() && !Champ.isEmpty())
        RechercheLib(Table, Champ, libelle, type);
    int position = 0, longueur = 0, tri = 0;
    QString exporte, masque;
    RechExport(Table, Champ, position, exporte, longueur, tri, masque);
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
        IBU_Insert.execSql();
        commitRetaining();
    } catch (const Exception& e) {
        platform::dialogs().message(e.message() + QStringLiteral("  Erreur insertion EXPORTDETAIL"),
                                    platform::MsgButtons::Ok, platform::MsgKind::Error);
        return false;
    }
    return true;
}

void TDM::CreeTable(const QString& Nfic)
{
    if (Nfic != QLatin1String("DETAIL"))
        return;
    IBQ_ReqPrinc.close();
    IBQ_ReqPrinc.paramByName(QStringLiteral("PDATEDEB")).setAsDateTime(platform::date() - 30);
    IBQ_ReqPrinc.paramByName(QStringLiteral("PDATEFIN")).setAsDateTime(platform::date());
    IBQ_ReqPrinc.open();
    QStringList origines;
    for (int i = 0; i < IBQ_ReqPrinc.fieldCount(); ++i)
        origines << IBQ_ReqPrinc.field(i).origin();
    IBQ_ReqPrinc.close();
    for (const QString& origine : origines) {
        QString table, champ;
        decoupe(origine, table, champ);
        AjoutExp(QStringLiteral("DETAIL"), table, champ, origine);
    }
}

void TDM::ExportP(const QString& NFic)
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

bool TDM::ImportP(const QString& NFic)
{
    QFile f(NFic);
    if (!f.open(QIODevice::ReadOnly)) {
        platform::dialogs().message(
            QStringLiteral("Erreur d'Analyse Script N° ") + f.errorString() + QStringLiteral("\nLigne : 0 "),
            platform::MsgButtons::Ok, platform::MsgKind::Error);
        return false;
    }
    IBScript1.setScript(platform::fromAnsi(f.readAll()));
    return executerScriptAffiche(IBScript1);
}

bool executerScriptAffiche(db::SqlScript& script)
{
    auto afficher = [&](const char* genre, const Exception& e) {
        platform::dialogs().message(QString::fromUtf8(genre) + premiereLigne(e.message()) + QStringLiteral("\nLigne : ")
                                        + QString::number(script.errorLine()) + u' ' + script.errorStatement(),
                                    platform::MsgButtons::Ok, platform::MsgKind::Error);
    };
    try {
        script.execute();
    } catch (const EIBInterBaseError& e) {
        afficher("Erreur d'Execution Script N° ", e);
        return false;
    } catch (const Exception& e) {
        afficher("Erreur d'Analyse Script N° ", e);
        return false;
    }
    return true;
}

// ---- events ----

void TDM::DSE_ExportDetailNewRecord(db::DataSet& d)
{
    d.fieldByName(QStringLiteral("EXPD_NOMFIC")).setAsString(nomFicCourant);
    d.fieldByName(QStringLiteral("EXPD_POSITION")).setAsInteger(RechPosition(nomFicCourant));
    d.fieldByName(QStringLiteral("EXPD_EXPORT")).setAsString(QStringLiteral("N"));
}

void TDM::DSE_ExportDetailBeforePost(db::DataSet& d)
{
    auto champ = [&](const char* nom) -> db::Field& { return d.fieldByName(QString::fromLatin1(nom)); };
    const QString table = champ("EXPD_TABLE").asString().trimmed();
    const QString colonne = champ("EXPD_CHAMP").asString().trimmed();
    if (d.state() == db::DataSetState::Insert) {
        QString lib, type;
        RechercheLib(table, colonne, lib, type);
        if (champ("EXPD_LIBELLE").asString().trimmed().isEmpty())
            champ("EXPD_LIBELLE").setAsString(lib);
        champ("EXPD_FORMAT").setAsString(type);
    }
    if (estListe(table)) {
        champ("EXPD_FORMAT").setAsString(QStringLiteral("A"));
        champ("EXPD_LIBELLE").setAsString(table);
    }
    if (kPseudoChamps.contains(colonne)
        || champ("EXPD_EXPRESSION").asString().startsWith(QLatin1String("CORRESPONDANCE(")))
        champ("EXPD_FORMAT").setAsString(QStringLiteral("A"));
    auto refuse = [](const QString& message) {
        platform::dialogs().message(message, platform::MsgButtons::Ok, platform::MsgKind::Warning);
        throw ERefusLigne(message);
    };
    db::Field& debut = champ("EXPD_DEBUT");
    db::Field& longueur = champ("EXPD_LONGUEUR");
    if (champ("EXPD_MASQUE").asString().trimmed() == QLatin1String("partie")
        && (debut.isNull() || longueur.isNull() || debut.asInteger() < 0 || longueur.asInteger() < 0))
        refuse(QStringLiteral("Vous devez renseigner le début et la longueur de la chaine"));
    if (longueur.asInteger() < debut.asInteger())
        refuse(QStringLiteral("Valeur de début et longueur incoherente "));
}

void TDM::DSO_ExportDetailDataChange()
{
    const QString code = DSE_ExportDetail.active() && !DSE_ExportDetail.isEmpty()
                             ? DSE_ExportDetail.fieldByName(QStringLiteral("EXPD_NOMFIC")).asString().trimmed()
                             : QString();
    grilleLectureSeule = code == QLatin1String("DETAIL") || (code == QLatin1String("MCH_NORM_N") && !motPasseFabricant);
    boutonSupprimerVisible = !grilleLectureSeule;
    if (onEtatGrille)
        onEtatGrille(grilleLectureSeule);
}

// ---- script seam ----

QString TDM::traitementDws(const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                           const QString& scriptPrg, QString& erreurRetour)
{
    erreurRetour.clear();
    if (scriptPrg.isEmpty())
        return chaineInitale;
    if (appel_.evaluateur)
        return appel_.evaluateur(chaineInitale, NoBon, noTuerie, noPesee, scriptPrg, erreurRetour);
    return varen::traitementDws(chaineInitale, NoBon, noTuerie, noPesee, scriptPrg, erreurRetour, nullptr,
                                DureeMaxExpression);
}

// ---- per-run definition ----

ExpDefinition TDM::lireDefinition(const QString& NFic)
{
    ExpDefinition def;
    def.nomFic = NFic;
    IBQ_LireDefinition.close();
    IBQ_LireDefinition.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_LireDefinition.open();
    for (; !IBQ_LireDefinition.eof(); IBQ_LireDefinition.next())
        def.lignes.push_back(ExpLigne::lire(IBQ_LireDefinition));
    IBQ_LireDefinition.close();
    def.indexer();
    return def;
}

// ---- lists and classification ----

void TDM::listeInspection(db::Query& q, db::DataSet& Source, QString& codes, QString& libelles)
{
    codes.clear();
    libelles.clear();
    q.close();
    q.paramByName(QStringLiteral("PBON")).setAsInteger(Source.fieldByName(QStringLiteral("NO_BON")).asInteger());
    q.paramByName(QStringLiteral("PTUERIE")).setAsInteger(Source.fieldByName(QStringLiteral("NO_TUERIE")).asInteger());
    q.paramByName(QStringLiteral("PPESEE")).setAsString(Source.fieldByName(QStringLiteral("NO_PESEE")).asString());
    q.open();
    if (!q.eof()) {
        codes = q.field(0).asString();
        libelles = q.field(1).asString();
    }
    q.close();
}

void TDM::RechAnte(db::DataSet& Source, QString& CodeA, QString& LibA)
{
    listeInspection(IBQ_Ante, Source, CodeA, LibA);
}

void TDM::RechIncident(db::DataSet& Source, QString& CodeI, QString& LibI)
{
    listeInspection(IBQ_Incident, Source, CodeI, LibI);
}

void TDM::RechLesion(db::DataSet& Source, QString& CodeL, QString& LibL)
{
    listeInspection(IBQ_Lesion, Source, CodeL, LibL);
}

void TDM::RechDsd(db::DataSet& Source, QString& CodeD)
{
    CodeD.clear();
    IBQ_Dsd.close();
    IBQ_Dsd.paramByName(QStringLiteral("PPESEE"))
        .setAsString(Source.fieldByName(QStringLiteral("NO_PESEE")).asString());
    IBQ_Dsd.open();
    if (!IBQ_Dsd.eof())
        CodeD = IBQ_Dsd.field(0).asString();
    IBQ_Dsd.close();
}

void TDM::VerifClassement(int NBon, int NTuerie, const QString& NPesee, bool Typef, QString& FormatClass,
                          QString& Couleur, QString& Conformation, QString& T_Conformation, QString& Gras,
                          QString& T_Gras)
{
    IBQ_Pesee.close();
    IBQ_Pesee.paramByName(QStringLiteral("PBON")).setAsInteger(NBon);
    IBQ_Pesee.paramByName(QStringLiteral("PTUERIE")).setAsInteger(NTuerie);
    IBQ_Pesee.paramByName(QStringLiteral("PPESEE")).setAsString(NPesee);
    IBQ_Pesee.open();
    if (IBQ_Pesee.eof()) {
        IBQ_Pesee.close();
        return;
    }
    const QString classement = IBQ_Pesee.fieldByName(QStringLiteral("CLASSEMENT")).asString();
    IBQ_Pesee.close();
    PartiesClassement p;
    analyseClassement(classement, Typef, p);
    copierParties(p, FormatClass, Couleur, Conformation, T_Conformation, Gras, T_Gras);
}

}  // namespace varen
