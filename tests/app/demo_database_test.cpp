// The demo database: schema, volumes, consistency with the export query, repeatability.
#include "app/demo/demo_database.h"

#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace varen;

namespace {

// An open connection to a demo database, read through one transaction.
struct Connection {
    // tr is bound to db in the initialiser list, which works because db is declared first.
    // Parameters are set before connect. Making tr the default transaction and starting it lets
    // every helper below read through this one transaction.
    explicit Connection(const QString& path) : db(path), tr(&db)
    {
        db.params() = demo::demoConnectionParams();
        db.connect();
        db.setDefaultTransaction(&tr);
        tr.start();
    }
    // Opens the query and returns the first column of the row it lands on, the only row of an
    // aggregate such as COUNT(*).
    db::Value value(const QString& sql)
    {
        db::Query q(&db, &tr);
        q.setSql(sql);
        q.open();
        return q.field(0).value();
    }
    qint64 count(const QString& sql) { return value(sql).toInteger(); }
    // Collects the first column of every row as text, in the order the query returns them.
    QStringList column(const QString& sql)
    {
        QStringList out;
        db::Query q(&db, &tr);
        q.setSql(sql);
        for (q.open(); !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }
    // A digest of every row of the table, read in key order.
    QByteArray digest(const QString& table)
    {
        // Reads the table's primary key columns from the system tables in key position order. The
        // table name is pasted into the SQL text, so it must be a plain name such as userTables
        // returns.
        const QStringList key = column(
            "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
            "WHERE C.RDB$RELATION_NAME = '" + table + "' AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
            "ORDER BY S.RDB$FIELD_POSITION");
        QCryptographicHash hash(QCryptographicHash::Sha1);
        db::Query q(&db, &tr);
        // With no primary key found, no ORDER BY is added and rows are hashed in the order the
        // server returns them.
        q.setSql("SELECT * FROM " + table + (key.isEmpty() ? QString() : " ORDER BY " + key.join(',')));
        for (q.open(); !q.eof(); q.next())
            for (int i = 0; i < q.fieldCount(); ++i)
                hash.addData((q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString() + '|').toUtf8());
        return hash.result();
    }
    // User tables are those whose system flag is 0 or null, sorted by name so that two databases
    // can be compared list to list.
    QStringList userTables()
    {
        return column(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    }

    // db is declared before tr so that it is built before tr takes its address, and destroyed
    // after tr.
    db::Database db;
    db::Transaction tr;
};

// The FROM clause of the export query, with the date window.
const char* const kExportFrom =
    "FROM PESEE "
    "INNER JOIN INFABAT ON INFABAT.CEE = PESEE.CODE_ABATTOIR "
    "INNER JOIN BONENTRE ON BONENTRE.NO_BON = PESEE.NO_BON "
    "INNER JOIN LOTENTRE ON LOTENTRE.NO_BON = PESEE.NO_BON AND LOTENTRE.NO_TUERIE = PESEE.NO_TUERIE "
    "INNER JOIN ARTICLES ON ARTICLES.CODE = LOTENTRE.ARTICLE "
    "INNER JOIN CATEGORIE ON CATEGORIE.CODE = ARTICLES.CATEGORIE AND CATEGORIE.ARTICLE = ARTICLES.CODE "
    "INNER JOIN USAGERS ON USAGERS.CODE = BONENTRE.USAGER "
    "LEFT OUTER JOIN FOURNI ON FOURNI.CODE = BONENTRE.FOURNISSEUR "
    "LEFT OUTER JOIN CATEFOURNI ON CATEFOURNI.CODE = FOURNI.CATEG "
    "LEFT OUTER JOIN DAB ON DAB.no_bon = PESEE.NO_BON AND DAB.no_tuerie = PESEE.NO_TUERIE "
    "LEFT OUTER JOIN DETENTRE ON DETENTRE.bon = PESEE.NO_BON AND DETENTRE.tuerie = PESEE.NO_TUERIE "
    "LEFT OUTER JOIN PAYS ON PAYS.CODE = LOTENTRE.PAYS_NAISSANCE "
    "LEFT OUTER JOIN ELEVEURS ON ELEVEURS.CODE = DETENTRE.CHEPTEL_NAISSEUR "
    "LEFT OUTER JOIN PAYS ON PAYS.CODE = LOTENTRE.PAYS_ELEVAGE "
    "LEFT OUTER JOIN ELEVEURS ON ELEVEURS.CODE = LOTENTRE.CHEPTEL_DETENTEUR "
    "LEFT OUTER JOIN ELEVEURS ON ELEVEURS.CODE = LOTENTRE.CHEPTEL_EDITION "
    "LEFT OUTER JOIN RACES ON RACES.CODE = LOTENTRE.RACE AND RACES.FAMILLE = ARTICLES.FAMILLE "
    "LEFT OUTER JOIN RACES ON RACES.CODE = DAB.RACE_PERE "
    "LEFT OUTER JOIN RACES ON RACES.CODE = DAB.RACE_MERE "
    "LEFT OUTER JOIN PROPRETE ON PROPRETE.CODE = LOTENTRE.proprete "
    "LEFT OUTER JOIN ARTICLES_OF ON ARTICLES_OF.code = ARTICLES.CODE "
    "LEFT OUTER JOIN BON_ABAT ON BON_ABAT.NO_BON = PESEE.NO_BON "
    "LEFT OUTER JOIN CAMIONS ON CAMIONS.codecamion = BONENTRE.VEHICULE "
    "LEFT OUTER JOIN CHAUFFEUR ON CHAUFFEUR.CODECHAUF = BONENTRE.CHAUFFEUR "
    "LEFT OUTER JOIN TRANSPORT ON TRANSPORT.CODE = BONENTRE.CAMION "
    "LEFT OUTER JOIN PESEUR ON PESEUR.CODE = PESEE.PESEUR "
    "LEFT OUTER JOIN CLASSIFI ON CLASSIFI.CODE = PESEE.CLASSIFICATEUR "
    "LEFT OUTER JOIN TECHNIC ON TECHNIC.CODE = PESEE.TECHNICIEN "
    "LEFT OUTER JOIN UTILISER ON UTILISER.CODE = PESEE.UTILISATEUR "
    "LEFT OUTER JOIN COM_ABATT ON COM_ABATT.NO_BON = PESEE.NO_BON AND COM_ABATT.NO_TUERIE = PESEE.NO_TUERIE "
    "LEFT OUTER JOIN CARCASSE_INSP ON CARCASSE_INSP.espece_code = ARTICLES.famille "
    "AND CARCASSE_INSP.ENTREE_BON = LOTENTRE.NO_BON AND CARCASSE_INSP.ENTREE_TUERIE = LOTENTRE.NO_TUERIE "
    "AND CARCASSE_INSP.entree_date = BONENTRE.dateentree "
    "LEFT OUTER JOIN CONSIGNE ON CONSIGNE.NO_BON = PESEE.NO_BON AND CONSIGNE.NO_TUERIE = PESEE.NO_TUERIE "
    "AND CONSIGNE.NO_PESEE = PESEE.NO_PESEE "
    "LEFT OUTER JOIN MOTIFS ON MOTIFS.CODE = CONSIGNE.MOTIF "
    "LEFT OUTER JOIN EXP_SPECIF ON EXP_SPECIF.NO_BON = PESEE.NO_BON AND EXP_SPECIF.NO_TUERIE = PESEE.NO_TUERIE "
    "AND EXP_SPECIF.NO_PESEE = PESEE.NO_PESEE "
    "WHERE PESEE.DATEPESEE >= :PDATEDEB AND PESEE.DATEPESEE <= :PDATEFIN";

// Builds one demo database for the whole suite in SetUpTestSuite. The TEST_F cases only read it,
// each through its own Connection.
class DemoDatabaseTest : public ::testing::Test {
protected:
    static constexpr int kWeighings = 300;
    static constexpr int kDays = 20;

    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        path_ = dir_->filePath("demo.fdb");
        // The three values are weighings, days and seed; SameSeedGivesSameData changes only the
        // third to change the data. counts_ keeps what the generator reports having written, and
        // the tests check the database against it.
        counts_ = demo::createDemoDatabase(path_, {kWeighings, kDays, 7}, today());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and the database file in it.
        delete dir_;
        dir_ = nullptr;
    }
    static QDate today() { return QDate::currentDate(); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString path_;
    static inline demo::DemoCounts counts_;
};

TEST_F(DemoDatabaseTest, IsDialectOneWithEveryHostTable)
{
    Connection c(path_);
    // Dialect 1 is read from the connected database itself, not from the parameters.
    EXPECT_EQ(c.db.databaseDialect(), 1);
    const QStringList tables = c.userTables();
    const QSet<QString> present(tables.begin(), tables.end());
    const char* const expected[] = {"PESEE",
                                    "INFABAT",
                                    "BONENTRE",
                                    "LOTENTRE",
                                    "ARTICLES",
                                    "CATEGORIE",
                                    "USAGERS",
                                    "FOURNI",
                                    "CATEFOURNI",
                                    "DAB",
                                    "DETENTRE",
                                    "PAYS",
                                    "ELEVEURS",
                                    "RACES",
                                    "PROPRETE",
                                    "ARTICLES_OF",
                                    "BON_ABAT",
                                    "CAMIONS",
                                    "CHAUFFEUR",
                                    "TRANSPORT",
                                    "PESEUR",
                                    "CLASSIFI",
                                    "TECHNIC",
                                    "UTILISER",
                                    "COM_ABATT",
                                    "CARCASSE_INSP",
                                    "CONSIGNE",
                                    "MOTIFS",
                                    "EXP_SPECIF",
                                    "EXPORTDETAIL",
                                    "DECRIT",
                                    "CORRESPONDANCE",
                                    "EXPORTDETAIL_INTERFACE",
                                    "VERSCRIPT",
                                    "LICENCE",
                                    "DSD",
                                    "INSPECTION_AM_NC",
                                    "CODIF_NON_CONFORMITE",
                                    "CODIF_INCIDENT",
                                    "ORGANE",
                                    "LESION",
                                    "LESI_ORG",
                                    "CARCASSE_LESIONS",
                                    "CARCASSE_INCIDENTS",
                                    "CARCASSE_CONSIGNE",
                                    "DROIT_PROG",
                                    "GEST_ABAT",
                                    "CLASSEMENT",
                                    "CENTRAL_FIELDS",
                                    "MAIL_PARAM",
                                    "SI_SPECIFE",
                                    "SI_PARAM"};
    // Only presence is checked, so a database with additional tables still passes.
    for (const char* table : expected)
        EXPECT_TRUE(present.contains(QString::fromLatin1(table))) << table;
    // The parameter tables are the libraries' to create.
    EXPECT_FALSE(present.contains("INI_CONFIG"));
}

// The window ends today and spans kDays days. firstDay is today + 1 - kDays: with 20 days, the
// first day is 19 days before today.
TEST_F(DemoDatabaseTest, HoldsWhatWasAskedInsideTheWindow)
{
    Connection c(path_);
    EXPECT_EQ(counts_.weighings, kWeighings);
    EXPECT_EQ(counts_.firstDay, today().addDays(1 - kDays));
    EXPECT_EQ(counts_.lastDay, today());
    const struct {
        const char* table;
        int expected;
    } tables[] = {
        {"PESEE", kWeighings},
        {"LOTENTRE", counts_.lots},
        {"BONENTRE", counts_.slips},
        {"ELEVEURS", counts_.breeders},
        {"CARCASSE_LESIONS", counts_.lesions},
        {"CARCASSE_INCIDENTS", counts_.incidents},
        {"CARCASSE_CONSIGNE", counts_.consignments},
        {"INSPECTION_AM_NC", counts_.nonConformities},
        {"CARCASSE_INSP", counts_.lots},
        {"DSD", counts_.dsdRows},
    };
    // Every table's row count must match the figure the generator returned. CARCASSE_INSP has one
    // row per lot.
    for (const auto& t : tables)
        EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.table)), t.expected) << t.table;
    // The generator must group several weighings into a lot and several lots into a slip, and must
    // give at least one lesion.
    EXPECT_GT(counts_.lots, counts_.slips);
    EXPECT_GT(kWeighings, counts_.lots);
    EXPECT_GT(counts_.lesions, 0);

    // toDayCount turns a date into a day number comparable with the stored timestamps. afterLast
    // is the start of tomorrow, so every weighing must fall in [first, afterLast).
    const double first = demo::toDayCount(counts_.firstDay), afterLast = demo::toDayCount(today()) + 1;
    EXPECT_GE(c.value("SELECT MIN(DATEPESEE) FROM PESEE").toDateTime(), first);
    EXPECT_LT(c.value("SELECT MAX(DATEPESEE) FROM PESEE").toDateTime(), afterLast);
    // The first and the last day both have weighings.
    EXPECT_LT(c.value("SELECT MIN(DATEPESEE) FROM PESEE").toDateTime(), first + 1);
    // A maximum at or after afterLast - 1 means the last weighing falls on today.
    EXPECT_GE(c.value("SELECT MAX(DATEPESEE) FROM PESEE").toDateTime(), afterLast - 1);
}

// Counts the weighings left after all the joins. An inner join missing a row would drop weighings,
// and an outer join matching several rows would multiply them; either would move the count off
// kWeighings.
TEST_F(DemoDatabaseTest, EveryWeighingSurvivesTheExportJoins)
{
    Connection c(path_);
    db::Query q(&c.db, &c.tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) ") + kExportFrom);
    q.paramByName("PDATEDEB").setAsDateTime(demo::toDayCount(counts_.firstDay));
    // The end parameter is the start of tomorrow so that today's weighings, which carry a time of
    // day, pass the <= test.
    q.paramByName("PDATEFIN").setAsDateTime(demo::toDayCount(today()) + 1);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), kWeighings);
}

TEST_F(DemoDatabaseTest, ReferenceDataLooksLikeASite)
{
    Connection c(path_);
    // Exactly four species families, and exactly these five values in LESI_OF.
    EXPECT_EQ(c.column("SELECT DISTINCT FAMILLE FROM ARTICLES ORDER BY 1"), QStringList({"B", "C", "O", "P"}));
    EXPECT_EQ(c.column("SELECT DISTINCT LESI_OF FROM LESION WHERE LESI_OF IS NOT NULL ORDER BY 1"),
              QStringList({"AUTRE", "DOUVE", "GDOUVE", "PDOUVE", "VARON"}));
    // Species lists keep their separator through the WIN1252 database.
    EXPECT_EQ(c.value("SELECT INCID_ESPECE FROM CODIF_INCIDENT WHERE INCID_CODE = 'I03'").toString(),
              QString::fromUtf8("B¤O¤C"));
    // Technician levels run from 0 to 3 with none missing.
    EXPECT_EQ(c.column("SELECT DISTINCT NIVEAU FROM TECHNIC ORDER BY 1"), QStringList({"0", "1", "2", "3"}));
    // Every weighing's inspection rows name an animal of that weighing's carcass.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM CARCASSE_LESIONS C WHERE NOT EXISTS (SELECT 1 FROM PESEE P "
                      "JOIN BONENTRE B ON B.NO_BON = P.NO_BON "
                      "JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE "
                      "JOIN ARTICLES A ON A.CODE = L.ARTICLE "
                      "WHERE C.ESPECE_CODE = A.FAMILLE AND C.ENTREE_DATE = B.DATEENTREE "
                      "AND C.ENTREE_TUERIE = P.NO_TUERIE AND C.ANIM_PAYS = L.PAYS_NAISSANCE "
                      "AND (C.ANIM_NO_IDENT = P.NO_IDF OR (C.ESPECE_CODE = 'P' AND C.ANIM_NO_IDENT = P.ACHAT)))"),
              0);
    // Each consignment row matches one weighing flagged 'T'.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM PESEE WHERE CONSIGNE = 'T'"), counts_.consignments);
    // A bovine lot is one animal with its passport.
    EXPECT_GT(c.count("SELECT COUNT(*) FROM DAB"), 0);
    // Counts bovine lots that either hold a number of animals other than 1 or have no DAB row;
    // there must be none.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM LOTENTRE L JOIN ARTICLES A ON A.CODE = L.ARTICLE "
                      "WHERE A.FAMILLE = 'B' AND (L.NOMBRE <> 1 OR NOT EXISTS (SELECT 1 FROM DAB D "
                      "WHERE D.NO_BON = L.NO_BON AND D.NO_TUERIE = L.NO_TUERIE))"),
              0);
}

// A fixed day keeps the date window of the three databases equal. Two runs with identical options
// must give identical rows in every table, and changing only the seed must change the weighings.
TEST(DemoDatabase, SameSeedGivesSameData)
{
    QTemporaryDir dir;
    const QDate today(2024, 3, 15);
    const demo::DemoOptions options{150, 10, 3};
    demo::createDemoDatabase(dir.filePath("a.fdb"), options, today);
    demo::createDemoDatabase(dir.filePath("b.fdb"), options, today);
    demo::createDemoDatabase(dir.filePath("c.fdb"), {150, 10, 4}, today);
    Connection a(dir.filePath("a.fdb")), b(dir.filePath("b.fdb")), c(dir.filePath("c.fdb"));
    const QStringList tables = a.userTables();
    ASSERT_EQ(tables, b.userTables());
    for (const QString& t : tables)
        EXPECT_EQ(a.digest(t), b.digest(t)) << t.toStdString();
    EXPECT_NE(a.digest("PESEE"), c.digest("PESEE"));
}

TEST(DemoDatabase, RefusesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("taken.fdb");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // With no date given, creation must throw EInOutError and leave the existing file exactly as
    // it was.
    EXPECT_THROW(demo::createDemoDatabase(path, {10, 2, 1}), EInOutError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

}  // namespace
