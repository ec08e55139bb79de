// TADOQuery and the outside connection, on an SQLite file through the ODBC driver:
// connection, reading loops, row counts, transactions and what the release undoes.
#include "host_support.h"

#include "platform/odbc/connection.h"

#include <QTemporaryDir>

using namespace varen;
using namespace varen::test;

namespace {

// Each test builds a SQLite file in its own temporary directory through the SQLite3 ODBC driver.
// The file holds three ANIMAL rows, and the row with ID 3 has a NULL RACE.
class OdbcClasses : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        chaine = QStringLiteral("Driver=SQLite3;Database=%1;").arg(dossier.filePath("dehors.db"));
        ado::Connection cx;
        cx.connectionString = chaine;
        cx.open();
        for (const char* sql :
             {"CREATE TABLE ANIMAL (ID INTEGER PRIMARY KEY, NOM TEXT, POIDS DOUBLE, NE TIMESTAMP, RACE TEXT)",
              "INSERT INTO ANIMAL VALUES (1, 'Rosette', 612.5, '2021-04-02 00:00:00', 'CH')",
              "INSERT INTO ANIMAL VALUES (2, 'Blanchette', 540, '2020-11-15 00:00:00', 'CH')",
              "INSERT INTO ANIMAL VALUES (3, 'Noiraude', 498.25, '2022-01-30 00:00:00', NULL)"}) {
            // Each insert gets its own query on the setup connection.
            ado::Query q(&cx);
            q.setSql(QString::fromUtf8(sql));
            q.execSql();
        }
    }
    // A program preceded by the connection to the test file.
    QString avecConnexion(const QString& programme) const
    {
        // connectBaseOracle takes whatever connection string it is given, here the test file's.
        return QStringLiteral("connectBaseOracle('%1');\n").arg(chaine) + programme;
    }
    QString lire(const QString& select) const
    {
        ado::Connection cx;
        cx.connectionString = chaine;
        cx.open();
        ado::Query q(&cx);
        q.setSql(select);
        q.open();
        return q.eof() ? QStringLiteral("<none>") : q.fieldByName(QStringLiteral("V")).toString();
    }
    QTemporaryDir dossier;
    QString chaine;
};

TEST_F(OdbcClasses, QueryLoopWithParameters)
{
    const Evaluation e = evaluer(avecConnexion(QStringLiteral(
        "var q := TADOQuery.Create('select * from ANIMAL where POIDS > :P and RACE = :R order by ID');\n"
        "q.setParam('P', 500); q.setParam('r', 'CH');\n"
        "q.First;\n"
        "while not q.eof do begin\n"
        "  Resultat := Resultat + IntToStr(q.getIntegerByName('ID')) + ':' + q.getStringByName('NOM') + ':'\n"
        "    + FloatToStr(q.getFloatByname('POIDS')) + ':' + formatdatetime('yyyy-mm-dd', q.getDateTimeByName('NE')) + ';';\n"
        "  q.Next(1);\n"
        "end;\n"
        "q.First; Resultat := Resultat + q.getStringByName('nom');\n"
        "q.setSql('select count(*) as N from ANIMAL where NE < :D'); q.setParamDate('D', EncodeDate(2021, 6, 1));\n"
        "q.First; Resultat := Resultat + '/' + q.getStringByName('N'); q.free;")));
    EXPECT_EQ(e.erreur, "");
    // Rows 1 and 2 weigh over 500 and are CH, while row 3 has no RACE. Lower-case 'r' and 'nom'
    // still match :R and NOM. Births before 1 June 2021 are rows 1 and 2, hence "/2".
    EXPECT_EQ(e.valeur, "1:Rosette:612,5:2021-04-02;2:Blanchette:540:2020-11-15;Rosette/2");
}

TEST_F(OdbcClasses, ExecSqlCountsRowsAndTheReleaseRollsBack)
{
    const struct {
        const char* fin;
        const char* nomApres;
    } cas[] = {
        {"", "Rosette"},  // the host rolls the open transaction back
        {"rollBackBaseOracle;", "Rosette"},
        {"commitBaseOracle;", "X"},
        {"commitBaseOracle; commitBaseOracle; rollBackBaseOracle;", "X"},
    };
    for (const auto& c : cas) {
        const Evaluation e = evaluer(avecConnexion(
            QStringLiteral(
                "var q := TADOQuery.Create('update ANIMAL set NOM = ''X'' where RACE = :R');"
                " q.setParam('R', 'CH'); Resultat := IntToStr(q.execSql);"
                " q.setSql('update ANIMAL set NOM = ''Y'' where ID = 99'); Resultat := Resultat + '/' + IntToStr(q.execSql); %1")
                .arg(QString::fromUtf8(c.fin))));
        EXPECT_EQ(e.erreur, "") << c.fin;
        // execSql returns the rows it changed: 2 for the CH update and 0 for the missing ID 99.
        EXPECT_EQ(e.valeur, "2/0") << c.fin;
        EXPECT_EQ(lire("select NOM as V from ANIMAL where ID = 1"), c.nomApres) << c.fin;
        // Puts Rosette back and commits, so that each case starts from the same row.
        evaluer(avecConnexion(QStringLiteral(
            "var q := TADOQuery.Create('update ANIMAL set NOM = ''Rosette'' where ID = 1'); q.execSql; commitBaseOracle;")));
    }
}

TEST_F(OdbcClasses, ConnectionSetsItsTimeOutsAndNewQueriesTakeThem)
{
    TFP hote(appel);
    // The outside connection exists before any script runs, but it is not connected.
    EXPECT_FALSE(hote.laBaseOracle->connected());
    ado::Query avant(hote.laBaseOracle.get());
    hote.VScriptPrg = QStringLiteral("Resultat := BoolToStr(connectBaseOracle('%1'), True);").arg(chaine);
    EXPECT_EQ(hote.executionScript(), "");
    EXPECT_EQ(hote.VResultat, "True");
    EXPECT_TRUE(hote.laBaseOracle->connected());
    EXPECT_EQ(hote.laBaseOracle->commandTimeout, 2);
    EXPECT_EQ(hote.laBaseOracle->connectionTimeout, 2);
    EXPECT_FALSE(hote.laBaseOracle->loginPrompt);
    ado::Query apres(hote.laBaseOracle.get());
    // A query made before the connection opened keeps 30, while one made after it takes the
    // connection's 2.
    EXPECT_EQ(avant.commandTimeout, 30);  // made before: the connection's default
    EXPECT_EQ(apres.commandTimeout, 2);
    hote.liberer();
    // Releasing the host also drops its outside connection.
    EXPECT_EQ(hote.laBaseOracle, nullptr);
}

TEST_F(OdbcClasses, FailuresAreRecordedWithTheirTexts)
{
    const struct {
        const char* programme;
        const char* errScript;  // a prefix when it ends with "..."
    } cas[] = {
        {"connectBaseOracle('Driver=PasDeTelPilote;Database=x;');", "Probleme connection Oracle\n\r..."},
        {"var q := TADOQuery.Create('select * from ANIMAL'); q.First;", "Erreur Execution requête base Oracle\n\r..."},
        {"connectBaseOracle('@C'); var q := TADOQuery.Create('select * from ABSENTE'); q.First;",
         "Erreur Execution requête base Oracle\n\r..."},
        {"connectBaseOracle('@C'); var q := TADOQuery.Create('insert into ABSENTE values (1)'); q.execSql;",
         "Erreur Execution requête base Oracle\n\r..."},
        {"connectBaseOracle('@C'); var q := TADOQuery.Create('select * from ANIMAL'); q.First; q.getStringByName('ABSENT');",
         "Field 'ABSENT' not found"},
        {"connectBaseOracle('@C'); var q := TADOQuery.Create('select * from ANIMAL'); q.First; q.getIntegerByName('NOM');",
         "'Rosette' is not a valid integer value"},
    };
    for (const auto& c : cas) {
        TFP hote(appel);
        hote.VScriptPrg = QString::fromUtf8(c.programme).replace("@C", chaine);
        // Each failure leaves the returned string empty and shows only in errScript.
        EXPECT_EQ(hote.executionScript(), "") << c.programme;
        const QString attendu = QString::fromUtf8(c.errScript);
        if (attendu.endsWith("...")) {
            EXPECT_TRUE(hote.errScript.startsWith(attendu.chopped(3))) << hote.errScript.toStdString();
            EXPECT_GT(hote.errScript.size(), attendu.size()) << c.programme;
        } else {
            EXPECT_EQ(hote.errScript, attendu) << c.programme;
        }
        hote.liberer();
    }
    // An unknown parameter name is an ordinary run-time error.
    EXPECT_EQ(
        evaluer(avecConnexion(QStringLiteral("var q := TADOQuery.Create('select * from ANIMAL'); q.setParam('X', 1);")))
            .erreur,
        "Erreur Script : Erreur Execution Script ");
}

TEST_F(OdbcClasses, ParametersKeepQuotedTextAndRepeatedNames)
{
    const Evaluation e = evaluer(avecConnexion(QStringLiteral(
        "var q := TADOQuery.Create('select '':pas_un'' as T, count(*) as N from ANIMAL where ID >= :A and ID <= :A + 1 and RACE is not :NUL');"
        " q.setParam('A', 2); q.setParam('NUL', Null); q.First;"
        " Resultat := q.getStringByName('T') + '/' + q.getStringByName('N');")));
    EXPECT_EQ(e.erreur, "");
    // The quoted ':pas_un' is kept as text, not taken as a parameter. Both uses of :A get 2,
    // selecting IDs 2 and 3. "is not NULL" then drops ID 3, whose RACE is NULL, so the count is 1.
    EXPECT_EQ(e.valeur, ":pas_un/1");
}

}  // namespace
