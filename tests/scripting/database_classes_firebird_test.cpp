// TQuery, TibTransaction and TField on a real database through the connection module:
// reading loops, cursor moves, what survives an evaluation, recorded failures.
#include "host_support.h"

#include "platform/db/transaction.h"

using namespace varen;
using namespace varen::test;

namespace {

// Adds four PESEE rows to the base fixture. Slip 7 has three rows, P1 to P3 with ORDRE 1 to 3, and
// slip 8 has one row, Q1, with no weight and no date. The counts of 4, the P1/P2/P3 order and the
// later sums all rest on these rows.
class FirebirdClasses : public ScriptDatabaseTest {
protected:
    void SetUp() override
    {
        ScriptDatabaseTest::SetUp();
        // When the base fixture skipped or failed, there is no database to insert into.
        if (IsSkipped() || HasFatalFailure())
            return;
        executer({
            "INSERT INTO PESEE (NO_BON, NO_TUERIE, NO_PESEE, SEXE, POIDS_FROID, DATEPESEE, ORDRE)"
            " VALUES (7, 1, 'P1', 'M', 312.5, '2024-03-05', 1)",
            "INSERT INTO PESEE (NO_BON, NO_TUERIE, NO_PESEE, SEXE, POIDS_FROID, DATEPESEE, ORDRE)"
            " VALUES (7, 2, 'P2', 'F', 280.25, '2024-03-06', 2)",
            "INSERT INTO PESEE (NO_BON, NO_TUERIE, NO_PESEE, SEXE, POIDS_FROID, DATEPESEE, ORDRE)"
            " VALUES (7, 3, 'P3', 'M', 301, '2024-03-07', 3)",
            "INSERT INTO PESEE (NO_BON, NO_TUERIE, NO_PESEE, SEXE, ORDRE) VALUES (8, 1, 'Q1', 'F', 4)",
        });
    }
    // Runs a program with a host of its own, to look at errScript afterwards.
    QString errScriptApres(const QString& programme, QString* retour = nullptr)
    {
        // Reads errScript only after liberer, so the recorded text is still there once the host is
        // released. A script failure shows in errScript, not in the returned string.
        TFP hote(appel);
        hote.loadPrgManuel(programme, &appel.FConnexion_mod->IBDatabase1);
        hote.VScriptPrg = programme;
        const QString r = hote.executionScript();
        if (retour)
            *retour = r;
        hote.liberer();
        return hote.errScript;
    }
};

TEST_F(FirebirdClasses, QueryLoopOverTheWeighingsOfASlip)
{
    const QString programme = QStringLiteral(
        "var ibt : TQuery;\n"
        "ibt := TQuery.create('select * from PESEE');\n"
        "ibt.setsql(ibt.getSql() + ' WHERE PESEE.NO_BON=:NO_BON');\n"
        "ibt.addSql('ORDER BY ORDRE');\n"
        "ibt.setParam('NO_BON', noBon);\n"
        "ibt.first;\n"
        "while not ibt.eof do\n"
        "begin\n"
        "  Resultat := Resultat + ibt.getStringByName('NO_PESEE') + ':' + ibt.getStringByName('SEXE')\n"
        "    + ':' + IntToStr(ibt.getIntegerByName('NO_TUERIE')) + ':' + FloatToStr(ibt.getFloatByname('POIDS_FROID'))\n"
        "    + ':' + formatdatetime('dd/mm', ibt.getDateTimeByName('DATEPESEE')) + ':' + ibt.FieldByName('ORDRE').AsString + ';';\n"
        "  ibt.next(1);\n"
        "end;\n"
        "ibt.destroy;");
    // The third argument supplies noBon. The expected text shows a decimal comma (312,5) and dd/mm
    // dates, in ORDRE order.
    const Evaluation e = evaluer(programme, {}, 7);
    EXPECT_EQ(e.erreur, "");
    EXPECT_EQ(e.valeur, "P1:M:1:312,5:05/03:1;P2:F:2:280,25:06/03:2;P3:M:3:301:07/03:3;");
    // Slip 99 has no rows, so the loop body never runs and Resultat stays empty.
    EXPECT_EQ(evaluer(programme, {}, 99).valeur, "");
}

TEST_F(FirebirdClasses, NextMovesByItsCountAndStopsAtTheEnd)
{
    const struct {
        int pas;
        // Zero and negative counts stay on the first row. A count past the last row, 3 or 40 from
        // P1, gives eof with no error.
        const char* attendu;  // the row reached, or eof
    } cas[] = {{0, "P1"}, {-2, "P1"}, {1, "P2"}, {2, "P3"}, {3, "eof"}, {40, "eof"}};
    for (const auto& c : cas) {
        const QString programme =
            QStringLiteral(
                "var q := TQuery.Create('select NO_PESEE from PESEE where NO_BON = 7 order by ORDRE');"
                " q.First; q.Next(%1);"
                " if q.eof then Resultat := 'eof' else Resultat := q.getStringByName('NO_PESEE');")
                .arg(c.pas);
        EXPECT_EQ(evaluer(programme).valeur, c.attendu) << c.pas;
    }
    // Two moves of one row from the first make the same as one move of two.
    EXPECT_EQ(
        evaluer(QStringLiteral("var q := TQuery.Create('select NO_PESEE from PESEE order by ORDRE');"
                               " q.First; q.Next(1); q.Next(1); Resultat := q.getStringByName('NO_PESEE'); q.Close;"
                               " q.First; Resultat := Resultat + q.getStringByName('NO_PESEE');"))
            .valeur,
        "P3P1");
}

TEST_F(FirebirdClasses, WritesInTheSharedTransactionNeedCommitBaseFirebird)
{
    const QString miseAJour = QStringLiteral(
        "var q := TQuery.Create('update PESEE set SEXE = :S where NO_PESEE = :P');"
        " q.setParam('S', 'X'); q.setParam('P', NoPesee); Resultat := IntToStr(q.execSql); q.free;");
    // execSql returns 0 even though it changed a row; the release rolls the change back.
    EXPECT_EQ(evaluer(miseAJour, {}, 0, 0, QStringLiteral("P1")).valeur, "0");
    EXPECT_EQ(lire("select SEXE from PESEE where NO_PESEE = 'P1'"), "M");
    EXPECT_EQ(evaluer(miseAJour + QStringLiteral(" commitBaseFirebird;"), {}, 0, 0, QStringLiteral("P2")).valeur, "0");
    EXPECT_EQ(lire("select SEXE from PESEE where NO_PESEE = 'P2'"), "X");
    // rollBackBaseFirebird discards what came before it in the same run.
    evaluer(QStringLiteral(
        "var q := TQuery.Create('delete from PESEE'); q.execSql; rollBackBaseFirebird; commitBaseFirebird;"));
    // The delete of every row is rolled back before the commit, so all four rows remain.
    EXPECT_EQ(lire("select count(*) from PESEE"), "4");
    // The release also discards what the caller left uncommitted in the shared transaction.
    db::Query enAttente(&appel.FConnexion_mod->IBDatabase1);
    enAttente.setSql("delete from PESEE where NO_BON = 8");
    enAttente.execSql();
    EXPECT_EQ(evaluer(QStringLiteral("Resultat := 'rien';")).valeur, "rien");
    // Q1 is back after the evaluation, and the shared transaction is still active, since the
    // rollback retains it.
    EXPECT_EQ(lire("select count(*) from PESEE where NO_BON = 8"), "1");
    EXPECT_TRUE(appel.FConnexion_mod->IBTransaction1.active());
}

// Every evaluation ends with a retaining rollback of the shared transaction; only one
// that may have written (a statement other than a select, a select after which the server
// counts rows written, or work in another transaction) reaches the server.
TEST_F(FirebirdClasses, OnlyEvaluationsThatRanAStatementRollBackOnTheServer)
{
    // Each case reads the shared transaction's count of server-side retaining rollbacks before and
    // after one evaluation. The difference must be 1 or 0 as the table says.
    const db::Transaction& tr = appel.FConnexion_mod->IBTransaction1;
    const struct {
        const char* programme;
        bool serveur;
    } cas[] = {
        {"Resultat := cadre(ValeurInit, '0', 8);", false},
        {"Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);", false},
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); q.First; Resultat := q.getStringByName('NO_PESEE');",
         false},  // a select that wrote nothing
        {"var q := TQuery.Create('insert into CORRESPONDANCE values (''P'', ''R'', ''V'', ''D'')'); q.execSql;", true},
        {"var t := TibTransaction.Create('read_committed'); t.StartTransaction;"
         " var q := TQuery.Create('select NO_PESEE from PESEE', t); q.First; t.commit;",
         true},
        {"Resultat := CORRESPONDANCE('P', 'R', 'V');", false},
    };
    for (const auto& c : cas) {
        const auto avant = tr.serverRollbacksRetaining();
        const Evaluation e = evaluer(QString::fromUtf8(c.programme), QStringLiteral("M"));
        EXPECT_EQ(e.erreur, "") << c.programme;
        EXPECT_EQ(tr.serverRollbacksRetaining() - avant, c.serveur ? 1u : 0u) << c.programme;
    }
    // The insert was not committed: neither the table nor the look-up shows it.
    EXPECT_EQ(lire("select count(*) from CORRESPONDANCE where COR_PROCESS = 'P'"), "0");
    // The CORRESPONDANCE look-up for the same keys comes back empty as well, so it does not see
    // the rolled-back row.
    EXPECT_EQ(evaluer(QStringLiteral("Resultat := CORRESPONDANCE('P', 'R', 'V');")).valeur, "");
}

TEST_F(FirebirdClasses, TransactionsOfTheScriptCommitThemselves)
{
    const struct {
        const char* fin;
        const char* sexe;
    } cas[] = {
        {"t.commit;", "Y"},
        {"t.commitretaining; Resultat := BoolToStr(t.intransaction, True);", "Y"},
        {"t.rollback;", "M"},
        // Freed or left active without a commit: the work is not kept.
        {"t.free;", "M"},
        {"", "M"},
    };
    for (const auto& c : cas) {
        // Resets P3 to 'M' before each case so that one case's commit cannot satisfy the next.
        executer({"update PESEE set SEXE = 'M' where NO_PESEE = 'P3'"});
        const QString programme =
            QStringLiteral(
                "var t := TibTransaction.Create('read_committed' + #13#10 + 'rec_version' + #13#10 + 'nowait');"
                " if t.intransaction then raise Exception.Create('already');"
                " t.StartTransaction;"
                " var q := TQuery.Create('update PESEE set SEXE = ''Y'' where NO_PESEE = ''P3''', t);"
                " q.execSql; q.free; %1")
                .arg(QString::fromUtf8(c.fin));
        const Evaluation e = evaluer(programme);
        EXPECT_EQ(e.erreur, "") << c.fin;
        EXPECT_EQ(lire("select SEXE from PESEE where NO_PESEE = 'P3'"), c.sexe) << c.fin;
    }
    // A query whose transaction the script freed does not fall back on the shared one.
    const Evaluation e = evaluer(QStringLiteral(
        "var t := TibTransaction.Create('read_committed'); var q := TQuery.Create('delete from PESEE', t);"
        " t.free; Resultat := 'avant'; q.execSql; Resultat := 'apres';"));
    // The execSql on the freed transaction's query stops the run, so 'apres' is never assigned and
    // no row is deleted.
    EXPECT_EQ(e.valeur, "avant");
    EXPECT_EQ(lire("select count(*) from PESEE"), "4");
}

TEST_F(FirebirdClasses, FailuresAreRecordedWithTheirTexts)
{
    const struct {
        const char* programme;
        // The two Firebird prefixes differ, one having a space before and after the word Firebird.
        // They are compared as written.
        const char* errScript;  // the recorded text; a prefix when it ends with "..."
    } cas[] = {
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); q.First; Resultat := IntToStr(q.getIntegerByName('ABSENT'));",
         "Field 'ABSENT' not found"},
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); q.First; Resultat := q.FieldByName('ABSENT').AsString;",
         "Field 'ABSENT' not found"},
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); Resultat := q.getStringByName('NO_PESEE');",
         "Field 'NO_PESEE' not found"},
        // Closed after a read, or its own transaction gone: no row to read any more.
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); q.First; q.Close; Resultat := q.getStringByName('NO_PESEE');",
         "Cannot perform this operation on a closed dataset"},
        {"var q := TQuery.Create('select NO_BON from PESEE'); q.First; q.Close; Resultat := IntToStr(q.getIntegerByName('NO_BON'));",
         "Cannot perform this operation on a closed dataset"},
        {"var q := TQuery.Create('select POIDS_FROID from PESEE'); q.First; q.Close; Resultat := FloatToStr(q.getFloatByname('POIDS_FROID'));",
         "Cannot perform this operation on a closed dataset"},
        {"var q := TQuery.Create('select DATEPESEE from PESEE'); q.First; q.Close; Resultat := FloatToStr(q.getDateTimeByName('DATEPESEE'));",
         "Cannot perform this operation on a closed dataset"},
        {"var t := TibTransaction.Create('read_committed'); t.StartTransaction;"
         " var q := TQuery.Create('select NO_PESEE from PESEE', t); q.First; t.free; Resultat := q.getStringByName('NO_PESEE');",
         "Cannot perform this operation on a closed dataset"},
        {"var q := TQuery.Create('select NO_PESEE from PESEE'); q.First; Resultat := FloatToStr(q.getFloatByname('NO_PESEE'));",
         "'P1' is not a valid floating point value"},
        {"var q := TQuery.Create('select * from ABSENTE'); q.First;",
         " Erreur Execution requête base Firebird \n\r..."},
        {"var q := TQuery.Create('update ABSENTE set X = 1'); q.execSql;",
         "Erreur Execution requête base Firebird\n\r..."},
    };
    for (const auto& c : cas) {
        QString retour;
        const QString errScript = errScriptApres(QString::fromUtf8(c.programme), &retour);
        const QString attendu = QString::fromUtf8(c.errScript);
        if (attendu.endsWith("...")) {
            // The recorded text must start with the pattern minus its dots and be longer than the
            // full pattern. In other words, more than three characters must follow the prefix.
            EXPECT_TRUE(errScript.startsWith(attendu.chopped(3))) << errScript.toStdString();
            EXPECT_GT(errScript.size(), attendu.size()) << "the database's message follows";
        } else {
            EXPECT_EQ(errScript, attendu) << c.programme;
        }
        // In every case executionScript returns an empty string, and the failure shows only in
        // errScript.
        EXPECT_EQ(retour, "") << c.programme;
    }
    // Through traitementDws: no error text, the value as it stood.
    const Evaluation e =
        evaluer(QStringLiteral("Resultat := 'lu'; var q := TQuery.Create('select NO_PESEE from PESEE'); q.First;"
                               " Resultat := IntToStr(q.getIntegerByName('ABSENT'));"));
    // Resultat keeps 'lu', assigned before the failing read, and erreur stays empty.
    EXPECT_EQ(e.valeur, "lu");
    EXPECT_EQ(e.erreur, "");
    // A field object of a closed query: an ordinary run-time error, not an empty value.
    EXPECT_EQ(evaluer(QStringLiteral("var q := TQuery.Create('select NO_PESEE from PESEE'); q.First;"
                                     " var f := q.FieldByName('NO_PESEE'); q.Close; Resultat := 'x' + f.AsString;"))
                  .erreur,
              "Erreur Script : Erreur Execution Script ");
    // Errors of the data layer that nothing records: an ordinary run-time error.
    EXPECT_EQ(errScriptApres(QStringLiteral("var q := TQuery.Create('select * from PESEE'); q.setParam('ABSENT', 1);")),
              "");
    // setParam with an unknown name records nothing in errScript. Through evaluer, though, it
    // gives the generic run-time error.
    EXPECT_EQ(evaluer(QStringLiteral("var q := TQuery.Create('select * from PESEE'); q.setParam('ABSENT', 1);")).erreur,
              "Erreur Script : Erreur Execution Script ");
}

TEST_F(FirebirdClasses, ParametersOfEveryKindAndFieldObjects)
{
    const Evaluation e = evaluer(QStringLiteral(
        "var q := TQuery.Create('select count(*) as N from PESEE where NO_BON = :B and POIDS_FROID > :P and DATEPESEE >= :D and SEXE = :S');"
        " q.setParam('B', 7); q.setParam('P', 300.5); q.setParamDate('D', EncodeDate(2024, 3, 6)); q.setParam('S', 'M');"
        " q.First; var n := q.FieldByName('N'); Resultat := n.AsString;"
        " q.Close; q.setParam('S', Null); q.First; Resultat := Resultat + '/' + IntToStr(n.AsInteger);"
        " var f := TFields.Create; try f.GetField('N'); except Resultat := Resultat + '/vide'; end; f.Destroy;"));
    EXPECT_EQ(e.erreur, "");
    // With B = 7, weight above 300.5, date on or after 6 March and sex M, only P3 matches, so the
    // count is 1. SEXE = NULL matches no row, giving 0, and the field object taken before Close
    // already gives that new count after reopening. An empty TFields raises on GetField, which the
    // except branch turns into "/vide".
    EXPECT_EQ(e.valeur, "1/0/vide");
}

TEST_F(FirebirdClasses, AParameterDateOutOfRangeIsARunTimeError)
{
    const QString programme = QStringLiteral(
        "Resultat := 'avant'; var q := TQuery.Create('select count(*) as N from PESEE where DATEPESEE >= :D');"
        " q.setParamDate('D', %1); q.First; Resultat := q.FieldByName('N').AsString;");
    // Dates on or after 6 March select P2 and P3, so the count is 2.
    EXPECT_EQ(evaluer(programme.arg("EncodeDate(2024, 3, 6)")).valeur, "2");
    for (const char* date : {"2958466", "1e10", "-1e10"}) {
        const Evaluation e = evaluer(programme.arg(QLatin1String(date)), QStringLiteral("init"));
        EXPECT_EQ(e.erreur, "Erreur Script : Erreur Execution Script ") << date;
        // Unlike a recorded failure, a run-time error hands back the initial value given as second
        // argument, and the 'avant' assigned first is lost.
        EXPECT_EQ(e.valeur, "init") << date;
    }
}

TEST_F(FirebirdClasses, QueriesLeftOpenByTheScriptAreReleased)
{
    // The run frees what the script did not; the shared transaction stays usable.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            evaluer(
                QStringLiteral(
                    "var q := TQuery.Create('select * from PESEE'); q.First; Resultat := q.getStringByName('NO_PESEE');"))
                .valeur,
            "P1");
    // After three runs that each leave a query open, every run still reads P1 and the table still
    // holds four rows.
    EXPECT_EQ(lire("select count(*) from PESEE"), "4");
}

}  // namespace
