// CORRESPONDANCE: the value correspondence look-up as scripts and the editor's
// sample program use it.
#include "host_support.h"

using namespace varen;
using namespace varen::test;

namespace {

// SetUp seeds five rows whose columns are process, rubrique, source value and destination.
// SEXERUB/M appears under two processes with different destinations, and one destination is NULL.
class Correspondance : public ScriptDatabaseTest {
protected:
    void SetUp() override
    {
        ScriptDatabaseTest::SetUp();
        // When the base fixture skipped the test or failed fatally, nothing more runs, so no rows
        // are inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        executer({
            "INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'SEXERUB', 'M', '1')",
            "INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'SEXERUB', 'F', '2')",
            "INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'RACE', 'CH', 'Charolaise')",
            "INSERT INTO CORRESPONDANCE VALUES ('AUTRE', 'SEXERUB', 'M', 'male')",
            "INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'VIDE', 'X', NULL)",
        });
    }
};

TEST_F(Correspondance, LooksUpTheDestinationValueExactly)
{
    const struct {
        const char* process;
        const char* rubrique;
        const char* valeur;
        const char* attendu;
    } cas[] = {
        {"DETAIL", "SEXERUB", "M", "1"},
        {"DETAIL", "SEXERUB", "F", "2"},
        {"AUTRE", "SEXERUB", "M", "male"},
        {"DETAIL", "RACE", "CH", "Charolaise"},
        // No row, a null destination, and values that differ only by case or blanks.
        {"DETAIL", "SEXERUB", "Z", ""},
        {"DETAIL", "VIDE", "X", ""},
        {"DETAIL", "SEXERUB", "m", ""},
        {"DETAIL", "SEXERUB", "M ", ""},
        {"DETAIL ", "SEXERUB", "M", ""},
        {"detail", "SEXERUB", "M", ""},
    };
    for (const auto& c : cas) {
        // Process and rubrique are spliced into the script text, while the source value arrives as
        // ValeurInit. Trailing blanks and lower case therefore reach the look-up unchanged, and
        // they must find nothing.
        const Evaluation e = evaluer(QStringLiteral("Resultat := CORRESPONDANCE('%1', '%2', ValeurInit);")
                                         .arg(QString::fromUtf8(c.process), QString::fromUtf8(c.rubrique)),
                                     QString::fromUtf8(c.valeur));
        EXPECT_EQ(e.erreur, "") << c.process << "/" << c.rubrique << "/" << c.valeur;
        EXPECT_EQ(e.valeur, c.attendu) << c.process << "/" << c.rubrique << "/" << c.valeur;
    }
    // A direct call with the same appel must agree with what the script function returned.
    EXPECT_EQ(getCorrespondance(appel, "DETAIL", "SEXERUB", "F"), "2");
}

TEST_F(Correspondance, TheEditorsSampleProgram)
{
    // The sample is mostly comment and blank lines around one lower-case call. It only works if
    // the names correspondance and valeurinit match regardless of case.
    const QString exemple = QStringLiteral(
        "   \n// var  i : integer;\n// begin\n   \n"
        "   resultat := correspondance('DETAIL','SEXERUB',valeurinit);\n\n"
        "   // formatfloat('0.0',12.25)   // Formatage nombre à virgule\n"
        "   // ibt := Tquery.create('select * from PESEE');  // Creation requête SQL\n"
        "//end;");
    EXPECT_EQ(evaluer(exemple, QStringLiteral("M")).valeur, "1");
    // A value with no row gives an empty result and no error, not a failure.
    const Evaluation sans = evaluer(exemple, QStringLiteral("inconnu"));
    EXPECT_EQ(sans.valeur, "");
    EXPECT_EQ(sans.erreur, "");
}

// An export asks the same questions for every row: each is read once while nothing
// runs that could change the answer.
TEST_F(Correspondance, EachQuestionIsReadOnceWhileNothingChanges)
{
    const QString programme = QStringLiteral("Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);");
    // Nine evaluations ask only three distinct questions: M, F and the miss Z.
    for (int tour = 0; tour < 3; ++tour) {
        EXPECT_EQ(evaluer(programme, "M").valeur, "1");
        EXPECT_EQ(evaluer(programme, "F").valeur, "2");
        EXPECT_EQ(evaluer(programme, "Z").valeur, "");
    }
    ASSERT_NE(appel.correspondances, nullptr);
    // The store kept on appel across evaluations must have read the database three times, once per
    // distinct question, including the miss.
    EXPECT_EQ(appel.correspondances->lecturesBase(), 3);
}

TEST_F(Correspondance, WhatAScriptChangesIsSeenByTheNextLookUp)
{
    const auto lit = [this](const char* valeur) {
        return evaluer(QStringLiteral("Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);"),
                       QString::fromUtf8(valeur))
            .valeur;
    };
    // The script's own uncommitted update is visible to its look-up, and it disappears with the
    // evaluation's rollback, so the next read is "1" again.
    EXPECT_EQ(lit("M"), "1");
    // Its own change, seen within the evaluation and gone with its rollback.
    EXPECT_EQ(evaluer(QStringLiteral("var q := TQuery.Create('update CORRESPONDANCE set COR_VALEUR_DEST = ''un''"
                                     " where COR_VALEUR_VAREN = ''M'''); q.execSql;"
                                     " Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', 'M');"))
                  .valeur,
              "un");
    EXPECT_EQ(lit("M"), "1");
    // Committed in the shared transaction, or in a transaction of the script's own.
    evaluer(
        QStringLiteral("var q := TQuery.Create('update CORRESPONDANCE set COR_VALEUR_DEST = ''un''"
                       " where COR_VALEUR_VAREN = ''M'''); q.execSql; commitBaseFirebird;"));
    EXPECT_EQ(lit("M"), "un");
    EXPECT_EQ(lit("N"), "");
    // N was just read as empty. The insert committed in the script's own read_committed
    // transaction must still be seen, so an earlier miss is not reused.
    evaluer(
        QStringLiteral("var t := TibTransaction.Create('read_committed'); t.StartTransaction;"
                       " var q := TQuery.Create('insert into CORRESPONDANCE values"
                       " (''DETAIL'', ''SEXERUB'', ''N'', ''neutre'')', t); q.execSql; t.commit;"));
    EXPECT_EQ(lit("N"), "neutre");
    // And what the caller runs in the shared transaction between two evaluations.
    executer({"DELETE FROM CORRESPONDANCE WHERE COR_VALEUR_VAREN = 'N'"});
    EXPECT_EQ(lit("N"), "");
}

TEST_F(Correspondance, ADatabaseErrorIsNotRecorded)
{
    // Without the table, the look-up fails. The run ends with the generic script error, and
    // Resultat falls back to "init" rather than the 'x' assigned first.
    executer({"DROP TABLE CORRESPONDANCE"});
    const Evaluation e =
        evaluer(QStringLiteral("Resultat := 'x'; Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', 'M');"),
                QStringLiteral("init"));
    EXPECT_EQ(e.valeur, "init");
    EXPECT_EQ(e.erreur, "Erreur Script : Erreur Execution Script ");
}

}  // namespace
