// The utility module's slaughter number counters, grading-class checks and centrally
// managed fields on a real embedded host database: each reset mode on both sides of
// its boundary with a fixed "today", the wrap past MAXACHAT, the four-step counter
// search, element-wise list matching, and counters or lists that are not what they
// should be.
#include "infrastructure/utilb/Gen_UtilB.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "tests/infrastructure/utilb/utilb_fixture.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

class CompteursTest : public test::UtilBTest {
protected:
    void creerModule() override
    {
        test::UtilBTest::creerModule();
        DMB->DateDuJour = [this] { return jour; };
    }
    // Data written by another program, committed.
    void ailleurs(const QString& script) { t->exec(script); }

    // A counter row; null texts for null columns.
    void compteur(const QString& usager, const QString& espece, const QString& station, const QString& achat,
                  const QString& max, const QString& min, const QString& mode, const QString& dateModif)
    {
        auto texte = [](const QString& v) { return v == "null" ? v : "'" + v + "'"; };
        ailleurs(
            QStringLiteral("INSERT INTO GEST_ABAT (USAGER, ESPECE, STATION, ACHAT, MAXACHAT, MINACHAT, MODE_RAZ, "
                           "DATE_MODIF) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                .arg(texte(usager), texte(espece), texte(station), achat, max, min, texte(mode), texte(dateModif)));
    }
    // Entry slip noBon, slaughter lot 1, of user usager for an article of species espece.
    void bon(int noBon, const QString& usager, const QString& espece)
    {
        const QString e = espece == "null" ? espece : "'" + QString(espece).replace("'", "''") + "'";
        ailleurs(QStringLiteral("INSERT INTO ARTICLES (CODE, ESPECE) VALUES ('A%1', %2);"
                                "INSERT INTO BONENTRE (NO_BON, USAGER) VALUES (%1, %3);"
                                "INSERT INTO LOTENTRE (NO_BON, NO_TUERIE, ARTICLE) VALUES (%1, 1, 'A%1')")
                     .arg(noBon)
                     .arg(e, usager));
    }
    QString achat(const QString& usager = "*", const QString& espece = "*", const QString& station = "*")
    {
        return main(QStringLiteral("SELECT ACHAT FROM GEST_ABAT WHERE USAGER = '%1' AND ESPECE = '%2' AND STATION = "
                                   "'%3'")
                        .arg(usager, espece, station));
    }

    QDate jour{2026, 2, 5};
};

TEST_F(CompteursTest, ModeQGivesTheDayOfTheYearAndTheNumberAndStoresTheNextOne)
{
    compteur("*", "*", "*", "42", "999", "1", "Q", "2026-02-05");
    bon(1, "10", "B");
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "036042");

    DMB->MajChronoAbat("036042");
    EXPECT_EQ(achat(), "43");
    // Stamping the day is the caller's business.
    EXPECT_EQ(main("SELECT EXTRACT(DAY FROM DATE_MODIF) FROM GEST_ABAT"), "5");
    // Posted in the main transaction, not committed.
    EXPECT_EQ(others("SELECT ACHAT FROM GEST_ABAT"), "42");
}

TEST_F(CompteursTest, EachModeKeepsTheNumberUntilItsBoundaryThenRestartsFromTheMinimum)
{
    struct Cas {
        const char* mode;
        const char* dateModif;
        QDate aujourdhui;
        const char* attendu;
    };
    const Cas cas[] = {
        // Year.
        {"A", "2025-12-31", {2025, 12, 31}, "42"},
        {"A", "2025-01-01", {2025, 12, 31}, "42"},
        {"A", "2025-12-31", {2026, 1, 1}, "5"},
        // Month number only: the year is not looked at.
        {"M", "2026-01-31", {2026, 1, 31}, "42"},
        {"M", "2026-01-31", {2026, 2, 1}, "5"},
        {"M", "2025-02-10", {2026, 2, 10}, "42"},
        // ISO week number only: Sunday 8 February 2026 ends week 6.
        {"S", "2026-02-02", {2026, 2, 8}, "42"},
        {"S", "2026-02-08", {2026, 2, 9}, "5"},
        // Day: kept the same day and before it, restarted the day after.
        {"J", "2026-02-05", {2026, 2, 5}, "42"},
        {"J", "2026-02-05", {2026, 2, 4}, "42"},
        {"J", "2026-02-05", {2026, 2, 6}, "5"},
        {"J", "2025-12-31", {2026, 1, 1}, "5"},
        // Day, prefixed by today's day of the year, padded to MAXACHAT's length (999).
        {"Q", "2026-02-05", {2026, 2, 5}, "036042"},
        {"Q", "2026-02-05", {2026, 2, 6}, "037005"},
        {"Q", "2025-12-31", {2025, 12, 31}, "365042"},
        {"Q", "2025-12-31", {2026, 1, 1}, "001005"},
        // Any other mode never restarts.
        {"X", "2020-01-01", {2026, 2, 5}, "42"},
        {"null", "2020-01-01", {2026, 2, 5}, "42"},
        // A counter never stamped starts again in every dated mode.
        {"A", "null", {2026, 2, 5}, "5"},
        {"M", "null", {2026, 2, 5}, "5"},
        {"S", "null", {2026, 2, 5}, "5"},
        {"J", "null", {2026, 2, 5}, "5"},
        {"Q", "null", {2026, 2, 5}, "036005"},
        {"X", "null", {2026, 2, 5}, "42"},
    };
    bon(1, "10", "B");
    for (const Cas& c : cas) {
        ailleurs("DELETE FROM GEST_ABAT");
        compteur("*", "*", "*", "42", "999", "5", c.mode, c.dateModif);
        jour = c.aujourdhui;
        EXPECT_EQ(DMB->RechChronoAbat(1, 1), c.attendu)
            << c.mode << " modified " << c.dateModif << " asked " << qPrintable(jour.toString(Qt::ISODate));
    }
}

TEST_F(CompteursTest, TheQueryPadsToTheLengthOfTheMaximumAndCutsLongerNumbers)
{
    bon(1, "10", "B");
    struct Cas {
        const char* achat;
        const char* max;
        const char* attendu;
    };
    const Cas cas[] = {
        {"7", "99999", "03600007"},
        {"7", "9", "0367"},
        {"1234", "999", "036123"},  // a number longer than the maximum is cut
    };
    for (const Cas& c : cas) {
        ailleurs("DELETE FROM GEST_ABAT");
        compteur("*", "*", "*", c.achat, c.max, "1", "Q", "2026-02-05");
        EXPECT_EQ(DMB->RechChronoAbat(1, 1), c.attendu) << c.achat << " / " << c.max;
    }
}

TEST_F(CompteursTest, MajChronoAbatWrapsToTheMinimumPastTheMaximum)
{
    bon(1, "10", "B");
    struct Cas {
        const char* mode;
        const char* numero;
        const char* stocke;
    };
    const Cas cas[] = {
        {"X", "998", "999"}, {"X", "999", "5"},      {"X", "1500", "5"},   {"X", "0", "1"},
        {"J", "42", "43"},   {"Q", "036998", "999"}, {"Q", "036999", "5"}, {"X", " 41 ", "42"},
    };
    for (const Cas& c : cas) {
        appel.FConnexion_mod->IBTransaction1.rollbackRetaining();
        ailleurs("DELETE FROM GEST_ABAT");
        compteur("*", "*", "*", "42", "999", "5", c.mode, "2026-02-05");
        DMB->RechChronoAbat(1, 1);
        DMB->MajChronoAbat(c.numero);
        EXPECT_EQ(achat(), c.stocke) << c.mode << " " << c.numero;
    }
}

TEST_F(CompteursTest, TheNextSearchHandsOutTheStoredNumberThenTheMinimumAfterTheWrap)
{
    bon(1, "10", "B");
    compteur("*", "*", "*", "998", "999", "5", "J", "2026-02-05");
    QStringList donnes;
    for (int i = 0; i < 3; ++i) {
        const QString n = DMB->RechChronoAbat(1, 1);
        donnes << n;
        DMB->MajChronoAbat(n);
    }
    EXPECT_EQ(donnes, QStringList({"998", "999", "5"}));
    EXPECT_EQ(achat(), "6");
}

TEST_F(CompteursTest, TheSearchTriesUserAndSpeciesThenEachAloneThenNeither)
{
    compteur("10", "B", "*", "100", "999", "1", "X", "null");
    compteur("10", "*", "*", "200", "999", "1", "X", "null");
    compteur("10", "O,", "*", "250", "999", "1", "X", "null");  // a list with an empty entry
    compteur("*", "B", "*", "300", "999", "1", "X", "null");
    compteur("*", "*", "*", "400", "999", "1", "X", "null");
    bon(1, "10", "B");
    bon(2, "10", "O");
    bon(3, "11", "B");
    bon(4, "11", "O");
    bon(5, "null", "B");  // slip without a user
    bon(6, "10", "null");  // article without a species

    struct Cas {
        int bon;
        const char* avecUE;
        const char* sansUE;
    };
    const Cas cas[] = {
        {1, "100", "400"}, {2, "250", "400"}, {3, "300", "400"},  {4, "400", "400"},
        {5, "300", "400"}, {6, "200", "400"}, {99, "400", "400"},  // no such slip
    };
    for (const Cas& c : cas) {
        DMB->Gere_AchatUE = true;
        EXPECT_EQ(DMB->RechChronoAbat(c.bon, 1), c.avecUE) << "slip " << c.bon;
        DMB->Gere_AchatUE = false;
        EXPECT_EQ(DMB->RechChronoAbat(c.bon, 1), c.sansUE) << "slip " << c.bon;
    }
    // The slip of another slaughter lot is not this one.
    DMB->Gere_AchatUE = true;
    EXPECT_EQ(DMB->RechChronoAbat(1, 2), "400");
}

TEST_F(CompteursTest, WithoutAnyMatchingCounterTheNumberIsEmptyAndCannotBeStored)
{
    compteur("10", "B", "*", "100", "999", "1", "X", "null");
    bon(1, "11", "B");
    DMB->Gere_AchatUE = true;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "");
    EXPECT_EQ(DMB->RazChronoAbat(), "");
    EXPECT_THROW(DMB->MajChronoAbat("5"), EDatabaseError);
    EXPECT_EQ(achat("10", "B"), "100");
}

TEST_F(CompteursTest, ListsAreMatchedElementByElement)
{
    struct Cas {
        const char* usagers;
        const char* especes;
        bool trouve;
    };
    const Cas cas[] = {
        {"10", "B", true},       {"9,10,11", "B", true}, {"10,11", "O,B", true}, {"9,10", "A,B,C", true},
        {"*", "B", true},        {"9,10,11", "*", true}, {"110", "B", false},    {"9,110,1100", "B", false},
        {"100", "B", false},     {"1,0", "B", false},    {"10", "BO", false},    {"10", "OB,BB", false},
        {"9,,10", "B,,O", true},  // empty entries are only entries
        {"9, 10", "B", false},  // an element with a blank is another element
    };
    bon(1, "10", "B");
    DMB->Gere_AchatUE = true;
    for (const Cas& c : cas) {
        ailleurs("DELETE FROM GEST_ABAT");
        compteur(c.usagers, c.especes, "*", "7", "999", "1", "X", "null");
        EXPECT_EQ(DMB->RechChronoAbat(1, 1), c.trouve ? "7" : "") << c.usagers << " / " << c.especes;
    }
}

TEST_F(CompteursTest, KeysThatLookLikePatternsOrSqlFindOnlyTheirOwnElements)
{
    compteur("*", "B,O", "*", "1", "999", "1", "X", "null");
    compteur("*", "B,,O", "*", "2", "999", "1", "X", "null");
    compteur("*", "*", "*", "3", "999", "1", "X", "null");
    compteur("*", "%,P", "*", "4", "999", "1", "X", "null");
    bon(1, "10", "%");
    bon(2, "10", "_");
    bon(3, "10", "B'--");
    bon(4, "10", "null");
    bon(5, "10", "O");
    DMB->Gere_AchatUE = true;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "4");  // "%" is an element of "%,P"
    EXPECT_EQ(DMB->RechChronoAbat(2, 1), "3");
    EXPECT_EQ(DMB->RechChronoAbat(3, 1), "3");
    EXPECT_EQ(DMB->RechChronoAbat(4, 1), "3");  // no species: no list entry, empty or not
    EXPECT_EQ(DMB->RechChronoAbat(5, 1), "2");  // "B,,O" comes first and holds "O"
}

// A key holding "_" matches more lists than those that hold it: a step whose first row only
// looks like it holds the key reads on to the row that does, and that row is the counter
// MajChronoAbat moves on.
TEST_F(CompteursTest, AStepReadsPastTheListsThatOnlyLookLikeTheKey)
{
    compteur("*", "BX_V,C", "*", "11", "999", "1", "X", "null");
    compteur("*", "BOV,C", "*", "22", "999", "1", "X", "null");
    compteur("*", "B_V", "*", "33", "999", "1", "X", "null");
    compteur("*", "*", "*", "44", "999", "1", "X", "null");
    bon(1, "10", "B_V");
    bon(2, "10", "BOV");
    DMB->Gere_AchatUE = true;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "33");
    DMB->MajChronoAbat("33");
    EXPECT_EQ(achat("*", "B_V"), "34");
    EXPECT_EQ(achat("*", "BOV,C"), "22");
    // A plain key still takes its step's first row.
    EXPECT_EQ(DMB->RechChronoAbat(2, 1), "22");
    EXPECT_TRUE(DMB->DSE_Gest_Abat.sqlText().startsWith("SELECT FIRST 1 * FROM GEST_ABAT"));
}

TEST_F(CompteursTest, TheStationComesFromPfStationWhenCountersArePerStation)
{
    compteur("*", "*", "*", "1", "999", "1", "X", "null");
    compteur("*", "*", "3", "30", "999", "1", "X", "null");
    bon(1, "10", "B");
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "1");
    DMB->PfStation = 3;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "1");
    DMB->Gere_AchatSt = true;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "30");
    DMB->PfStation = 4;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "");
    // A station longer than the column holds has no counter and gets none.
    DMB->PfStation = -2147483647;
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "");
    EXPECT_THROW(DMB->IniChronoAbat(), EDatabaseError);
    EXPECT_EQ(others("SELECT COUNT(*) FROM GEST_ABAT"), "2");
}

TEST_F(CompteursTest, ACounterWithANullMaximumIsRefusedWithNothingWritten)
{
    compteur("*", "*", "*", "42", "null", "5", "Q", "2026-02-05");
    bon(1, "10", "B");
    try {
        DMB->RechChronoAbat(1, 1);
        ADD_FAILURE() << "a null maximum gave a number";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "RazChronoAbat : compteur GEST_ABAT (*, *, *), MAXACHAT non numérique '<null>'");
    }
    EXPECT_THROW(DMB->MajChronoAbat("036042"), EDatabaseError);
    EXPECT_EQ(DMB->DSE_Gest_Abat.state(), db::DataSetState::Browse);
    EXPECT_EQ(achat(), "42");

    // Modes that do not need the maximum still give their number; storing the next
    // one needs it.
    appel.FConnexion_mod->IBTransaction1.commitRetaining();
    ailleurs("UPDATE GEST_ABAT SET MODE_RAZ = 'X'");
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "42");
    EXPECT_THROW(DMB->MajChronoAbat("42"), EDatabaseError);
    EXPECT_EQ(achat(), "42");
}

TEST_F(CompteursTest, ACounterWithATextMaximumUsesItOnlyWhenItIsANumber)
{
    nouvelleBase(
        "DROP TABLE GEST_ABAT;"
        "CREATE TABLE GEST_ABAT (USAGER VARCHAR(100) NOT NULL, ESPECE VARCHAR(100) NOT NULL,"
        " STATION VARCHAR(10) NOT NULL, ACHAT INTEGER, MAXACHAT VARCHAR(10), MINACHAT INTEGER,"
        " MODE_RAZ VARCHAR(1), DATE_MODIF DATE, CONSTRAINT PK_GEST_ABAT PRIMARY KEY (USAGER, ESPECE, STATION))");
    bon(1, "10", "B");
    compteur("*", "*", "*", "42", "'abc'", "5", "Q", "2026-02-05");
    EXPECT_THROW(DMB->RechChronoAbat(1, 1), EDatabaseError);
    EXPECT_THROW(DMB->MajChronoAbat("036042"), EDatabaseError);
    EXPECT_EQ(achat(), "42");

    ailleurs("UPDATE GEST_ABAT SET MAXACHAT = ' 999'");
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "036042");
    DMB->MajChronoAbat("036999");
    EXPECT_EQ(achat(), "5");
}

TEST_F(CompteursTest, MajChronoAbatRefusesATextThatIsNotANumber)
{
    compteur("*", "*", "*", "42", "999", "5", "Q", "2026-02-05");
    bon(1, "10", "B");
    ASSERT_EQ(DMB->RechChronoAbat(1, 1), "036042");
    for (const char* numero : {"", "03", "036", "036abc", "036-", "42; DELETE FROM GEST_ABAT"})
        EXPECT_THROW(DMB->MajChronoAbat(numero), EConvertError) << numero;
    EXPECT_EQ(DMB->DSE_Gest_Abat.state(), db::DataSetState::Browse);
    EXPECT_EQ(achat(), "42");
}

TEST_F(CompteursTest, IniChronoAbatCreatesTheGeneralCounterOfTheStationOnce)
{
    DMB->Min_Achat = 100;
    DMB->Max_Achat = 9999;
    DMB->Gere_AchatSt = true;
    DMB->PfStation = 3;
    DMB->IniChronoAbat();
    EXPECT_EQ(others("SELECT COUNT(*) FROM GEST_ABAT"), "1");
    EXPECT_EQ(others("SELECT ACHAT || '/' || MINACHAT || '/' || MAXACHAT FROM GEST_ABAT WHERE USAGER = '*' AND ESPECE "
                     "= '*' AND STATION = '3'"),
              "100/100/9999");

    // Already there: left as it is.
    bon(1, "10", "B");
    DMB->RechChronoAbat(1, 1);
    DMB->MajChronoAbat("100");
    DMB->Min_Achat = 1;
    DMB->IniChronoAbat();
    EXPECT_EQ(main("SELECT COUNT(*) FROM GEST_ABAT"), "1");
    EXPECT_EQ(achat("*", "*", "3"), "101");

    // Another station, or none.
    DMB->PfStation = 4;
    DMB->IniChronoAbat();
    DMB->Gere_AchatSt = false;
    DMB->IniChronoAbat();
    EXPECT_EQ(others("SELECT LIST(STATION || ':' || ACHAT) FROM (SELECT * FROM GEST_ABAT ORDER BY STATION)"),
              "*:1,3:101,4:1");
    EXPECT_EQ(DMB->RechChronoAbat(1, 1), "1");
}

TEST_F(CompteursTest, TheComponentsCarryTheirStatements)
{
    EXPECT_EQ(DMB->DSE_Gest_Abat.name(), "DSE_Gest_Abat");
    EXPECT_TRUE(DMB->DSE_Gest_Abat.sqlText().startsWith("SELECT FIRST 1 * FROM GEST_ABAT"));
    // The weighings of a period are there for the callers.
    DMB->IBQ_RechPeseeRazChrono.paramByName("DATEDEB").setAsDateTime(platform::encodeDate(2026, 1, 1));
    DMB->IBQ_RechPeseeRazChrono.paramByName("DATEFIN").setAsDateTime(platform::encodeDate(2026, 12, 31));
    DMB->IBQ_RechPeseeRazChrono.open();
    EXPECT_TRUE(DMB->IBQ_RechPeseeRazChrono.isEmpty());
}

class ClassementTest : public CompteursTest {
protected:
    void SetUp() override
    {
        CompteursTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ailleurs(
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('U3', '10');"
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('U3', '11,12');"
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('R2', '9,10,11');"
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('E1', '*');"
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('O1', '110');"
            "INSERT INTO CLASSEMENT (CODEC, CATEG) VALUES ('P1', '5,,6')");
    }
};

TEST_F(ClassementTest, VerifClassementTableMatchesTheCategoryInTheListOrEveryCategory)
{
    struct Cas {
        const char* codec;
        const char* categ;
        bool trouve;
        const char* ligne;  // CATEG of the row left in ibqRGL
    };
    const Cas cas[] = {
        {"U3", "10", true, "10"},
        {"U3", "12", true, "11,12"},
        {"R2", "9", true, "9,10,11"},
        {"R2", "10", true, "9,10,11"},
        {"R2", "11", true, "9,10,11"},
        {"O1", "10", false, ""},
        {"O1", "110", true, "110"},
        {"R2", "1", false, ""},
        {"E1", "10", true, "*"},
        {"E1", "", true, "*"},
        {"U3", "", false, ""},
        {"U3", " 10 ", true, "10"},
        {"P1", "6", true, "5,,6"},
        {"X", "10", false, ""},
        {"R2", "%", false, ""},
        {"R2", "_0", false, ""},
        {"R2", "1_", false, ""},
        {"U3", "10' OR '1'='1", false, ""},
        {"U3' OR '1'='1", "10", false, ""},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(DMB->VerifClassementTable(c.codec, c.categ), c.trouve) << c.codec << " / " << c.categ;
        if (c.trouve) {
            EXPECT_EQ(DMB->ibqRGL.fieldByName("CATEG").asString(), c.ligne) << c.codec << " / " << c.categ;
        }
    }
}

TEST_F(ClassementTest, VerifPresenceClassementIgnoresTheClassBeingEdited)
{
    struct Cas {
        const char* codec;
        const char* categs;
        const char* ancienCodec;
        const char* anciennesCategs;
        bool conflit;
    };
    const Cas cas[] = {
        // Editing U3/10 without changing it, or U3/11,12 keeping its own categories.
        {"U3", "10", "U3", "10", false},
        {"U3", "11,12", "U3", "11,12", false},
        {"U3", "12", "U3", "11,12", false},
        // Adding a category another U3 row already has.
        {"U3", "10,11", "U3", "10", true},
        {"U3", "13,12", "U3", "10", true},
        // A new class.
        {"U3", "13,14", "", "", false},
        {"U3", "9,10", "", "", true},
        {"R2", "11", "", "", true},
        {"R2", "11", "R2", "9,10,11", false},
        {"O1", "10", "", "", false},
        // Blanks and empty entries of the list being edited.
        {"U3", " 9 , ,10 ", "", "", true},
        {"U3", ",,", "", "", false},
        {"U3", "", "", "", false},
        // Texts that look like patterns or SQL are categories like any other.
        {"R2", "%", "", "", false},
        {"R2", "_0", "", "", false},
        {"U3", "1' OR '1'='1", "", "", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->VerifPresenceClassement(c.codec, c.categs, c.ancienCodec, c.anciennesCategs), c.conflit)
            << c.codec << " [" << c.categs << "] editing " << c.ancienCodec << " [" << c.anciennesCategs << "]";

    // The conflicting row is left in ibqRGL.
    ASSERT_TRUE(DMB->VerifPresenceClassement("U3", "13,12", "U3", "10"));
    EXPECT_EQ(DMB->ibqRGL.fieldByName("CATEG").asString(), "11,12");
}

TEST_F(CompteursTest, CentralFieldsAreFoundPerTableAndPerField)
{
    ailleurs(
        "INSERT INTO CENTRAL_FIELDS (TABLE_NAME, FIELD_NAME) VALUES ('ARTICLES', 'LIBELLE');"
        "INSERT INTO CENTRAL_FIELDS (TABLE_NAME, FIELD_NAME) VALUES ('ARTICLES', 'ESPECE')");
    struct Cas {
        const char* table;
        const char* champ;
        bool table_;
        bool champ_;
    };
    const Cas cas[] = {
        {"ARTICLES", "LIBELLE", true, true},
        {"ARTICLES", "ESPECE", true, true},
        {"ARTICLES", "CODE", true, false},
        {"LOTENTRE", "LIBELLE", false, false},
        {"", "", false, false},
        {"ARTICLES' OR '1'='1", "LIBELLE", false, false},
        {"ARTICLES", "X' OR '1'='1", true, false},
        {"ARTICLES_LONGER_THAN_THE_COLUMN_HOLDS", "LIBELLE", false, false},
        {"ARTICLES", "LIBELLE_LONGER_THAN_THE_COLUMN_HOLDS", true, false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(DMB->VerifCentralTB(c.table), c.table_) << c.table;
        EXPECT_EQ(DMB->VerifCentral(c.table, c.champ), c.champ_) << c.table << "." << c.champ;
    }
}

}  // namespace
