// The utility module on a real embedded database: the catalogue checks, the one-row
// look-ups and their refusal of names that are not identifiers, the site record, the
// racial type, the workstation identifier, and the two small helpers.
#include "infrastructure/utilb/Gen_UtilB.h"
#include "infrastructure/UTIL_API.h"
#include "platform/errors.h"
#include "platform/identity.h"
#include "tests/infrastructure/utilb/utilb_fixture.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

// The fixture adds one helper to UtilBTest. `ailleurs` runs its script through `t`, the test
// database's own access. That is not `appel.FConnexion_mod`, the connection `DMB` was built on.
// Each test therefore checks what the module sees of changes it did not make itself.
class GenUtilBTest : public test::UtilBTest {
protected:
    // Schema and data changes made by another program, committed.
    void ailleurs(const QString& script) { t->exec(script); }
};

// Matching ignores case, since three spellings of EXPORTDETAIL are found. The engine's
// RDB$RELATIONS counts as a table. EXPORT, a prefix of EXPORTDETAIL, is not found, so the whole
// name must match. An empty name gives false rather than an error.
TEST_F(GenUtilBTest, CheckTableFindsTablesWhateverTheCase)
{
    struct Cas {
        const char* nom;
        bool existe;
    };
    const Cas cas[] = {
        {"exportdetail", true},
        {"EXPORTDETAIL", true},
        {"ExportDetail", true},
        {"INFABAT", true},
        {"RDB$RELATIONS", true},
        {"NOPE", false},
        {"", false},
        {"EXPORT", false},
        // The name is a parameter: quotes in it are only characters.
        {"X' OR '1'='1", false},
        {"X\" OR \"1\"=\"1", false},
    };
    // The name is streamed with each expectation so a failure points at its row of the table.
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->CHECKTABLE(QString::fromUtf8(c.nom)), c.existe) << c.nom;
}

// The first check runs before the table exists. It fails if CHECKTABLE answers from a catalogue
// read made earlier rather than asking the database each time.
TEST_F(GenUtilBTest, CheckTableSeesTablesCreatedByOthers)
{
    EXPECT_FALSE(DMB->CHECKTABLE("nouvelle"));
    ailleurs("CREATE TABLE NOUVELLE (A INTEGER)");
    EXPECT_TRUE(DMB->CHECKTABLE("nouvelle"));
}

// The column must belong to the named table. L1 exists in INFABAT, yet ("RACES", "L1") is false.
// Mixed case works for table and column alike.
TEST_F(GenUtilBTest, CheckFieldNeedsTheTableAndTheColumn)
{
    struct Cas {
        const char* table;
        const char* champ;
        bool existe;
    };
    const Cas cas[] = {
        {"infabat", "l1", true}, {"INFABAT", "LOGO", true}, {"Races", "TypeRacial", true}, {"INFABAT", "NOPE", false},
        {"NOPE", "L1", false},   {"RACES", "L1", false},    {"INFABAT", "", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->CHECKFIELD(QString::fromUtf8(c.table), QString::fromUtf8(c.champ)), c.existe)
            << c.table << "." << c.champ;
}

// SET TERM switches the statement terminator to ^, so trigger and procedure bodies with inner
// semicolons go through whole. It is then set back to ;.
TEST_F(GenUtilBTest, CheckTriggerProcedureGeneratorAndIndexFindUserObjects)
{
    ailleurs(
        "CREATE TABLE ESSAI (A INTEGER, B INTEGER);"
        "CREATE INDEX IDX_ESSAI_B ON ESSAI (B);"
        "CREATE GENERATOR GEN_ESSAI;"
        "SET TERM ^ ;"
        "CREATE TRIGGER TRG_ACTIF FOR ESSAI ACTIVE BEFORE INSERT AS BEGIN NEW.B = 1; END^"
        "CREATE TRIGGER TRG_INACTIF FOR ESSAI INACTIVE BEFORE INSERT AS BEGIN NEW.B = 2; END^"
        "CREATE PROCEDURE P_ESSAI RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END^"
        "SET TERM ; ^");

    // Lower-case names are found here too, as for tables.
    EXPECT_TRUE(DMB->CHECKTRIGGER("trg_actif"));
    EXPECT_FALSE(DMB->CHECKTRIGGER("TRG_INACTIF"));  // inactive triggers do not count
    EXPECT_FALSE(DMB->CHECKTRIGGER("TRG_AUCUN"));

    EXPECT_TRUE(DMB->CHECKPROCEDURE("p_essai"));
    EXPECT_FALSE(DMB->CHECKPROCEDURE("P_AUCUNE"));

    EXPECT_TRUE(DMB->CHECKGENERATEUR("gen_essai"));
    EXPECT_FALSE(DMB->CHECKGENERATEUR("GEN_AUCUN"));
    EXPECT_FALSE(DMB->CHECKGENERATEUR("RDB$SECURITY_CLASS"));  // the engine's own

    EXPECT_TRUE(DMB->CHECKINDEX("idx_essai_b"));
    // IDX_PESEE_DATEPESEE is not created by this test; it comes with the host schema the fixture
    // applies.
    EXPECT_TRUE(DMB->CHECKINDEX("IDX_PESEE_DATEPESEE"));
    EXPECT_TRUE(DMB->CHECKINDEX("PK_INFABAT"));  // a key's index carries the key's name
    EXPECT_FALSE(DMB->CHECKINDEX("IDX_AUCUN"));
}

// CHECKPRIMARYKEY returns the constraint's name, or an empty string when there is none. A UNIQUE
// constraint alone does not count, and a missing table gives an empty string rather than an error.
TEST_F(GenUtilBTest, CheckPrimaryKeyGivesTheConstraintNameOrNothing)
{
    ailleurs(
        "CREATE TABLE SANS_CLE (A INTEGER);"
        "CREATE TABLE AVEC_CLE (A INTEGER NOT NULL, CONSTRAINT MA_CLE PRIMARY KEY (A));"
        "CREATE TABLE UNIQUE_SEUL (A INTEGER NOT NULL, CONSTRAINT UQ_SEUL UNIQUE (A))");
    struct Cas {
        const char* table;
        const char* cle;
    };
    const Cas cas[] = {
        {"infabat", "PK_INFABAT"}, {"avec_cle", "MA_CLE"}, {"SANS_CLE", ""}, {"UNIQUE_SEUL", ""}, {"AUCUNE", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->CHECKPRIMARYKEY(QString::fromUtf8(c.table)), QString::fromUtf8(c.cle)) << c.table;
}

TEST_F(GenUtilBTest, NamesLongerThanTheCatalogueHoldsAreNotFound)
{
    // 31 characters is the longest name; one more cannot exist and is no error.
    const QString longueMax = "T234567890123456789012345678901";
    // This guards the literal: if it lost or gained a character, the test would no longer sit on
    // the boundary.
    ASSERT_EQ(longueMax.size(), 31);
    ailleurs("CREATE TABLE " + longueMax + " (A INTEGER NOT NULL, CONSTRAINT PK_LONG PRIMARY KEY (A))");
    // Creation used upper case and the look-up uses lower case, so case insensitivity holds at the
    // longest length too.
    EXPECT_TRUE(DMB->CHECKTABLE(longueMax.toLower()));
    EXPECT_TRUE(DMB->CHECKFIELD(longueMax, "A"));
    EXPECT_EQ(DMB->CHECKPRIMARYKEY(longueMax), "PK_LONG");

    // At 32 characters, each check answers false or an empty string without throwing. Contrast RGL
    // below, which lets an over-long value raise EDatabaseError.
    const QString tropLong = longueMax + "2";
    EXPECT_FALSE(DMB->CHECKTABLE(tropLong));
    EXPECT_FALSE(DMB->CHECKFIELD(tropLong, "A"));
    EXPECT_FALSE(DMB->CHECKFIELD(longueMax, tropLong));
    EXPECT_FALSE(DMB->CHECKTRIGGER(tropLong));
    EXPECT_FALSE(DMB->CHECKPROCEDURE(tropLong));
    EXPECT_FALSE(DMB->CHECKINDEX(tropLong));
    EXPECT_EQ(DMB->CHECKPRIMARYKEY(tropLong), "");
    EXPECT_FALSE(DMB->CHECKGENERATEUR(tropLong));
}

// Two things are checked here. First, the checks must not reuse `ibqRGL`, or the row RGL left open
// would be lost. Second, they run in the connection module's own transaction `IBTransaction1`.
TEST_F(GenUtilBTest, ChecksUseTheirOwnQueriesAndTheMainTransaction)
{
    ailleurs("INSERT INTO RACES (CODE, FAMILLE, LIBELLE, TYPERACIAL) VALUES ('39', 'B', 'Croisée', '3')");
    // This sets the row that the two checks below must leave in place.
    ASSERT_TRUE(DMB->RGL("RACES", "CODE", "39"));
    // A check between look-ups leaves the look-up's row where it was.
    EXPECT_TRUE(DMB->CHECKTABLE("RACES"));
    EXPECT_EQ(DMB->CHECKPRIMARYKEY("RACES"), "PK_RACES");
    EXPECT_TRUE(DMB->ibqRGL.active());
    EXPECT_EQ(DMB->ibqRGL.fieldByName("LIBELLE").asString(), "Croisée");

    // A table created in the main transaction and not yet committed is seen.
    db::Query q(&appel.FConnexion_mod->IBDatabase1, &appel.FConnexion_mod->IBTransaction1);
    q.sql() << "CREATE TABLE PAS_ENCORE (A INTEGER)";
    q.execSql();
    appel.FConnexion_mod->IBTransaction1.commitRetaining();
    EXPECT_TRUE(DMB->CHECKTABLE("pas_encore"));
}

// RGL takes the value as text and RGLI as an integer. Both leave `ibqRGL` open on the matching
// row, so callers read its fields directly.
TEST_F(GenUtilBTest, RglLeavesTheQueryOpenOnTheFirstRow)
{
    ailleurs(
        "INSERT INTO RACES (CODE, FAMILLE, LIBELLE, TYPERACIAL) VALUES ('39', 'B', 'Croisée', '3');"
        "INSERT INTO USAGERS (CODE, NOM) VALUES (7, 'Boucherie Kerjean')");
    EXPECT_TRUE(DMB->RGL("races", "code", "39"));
    EXPECT_TRUE(DMB->ibqRGL.active());
    EXPECT_EQ(DMB->ibqRGL.fieldByName("LIBELLE").asString(), "Croisée");

    EXPECT_TRUE(DMB->RGLI("USAGERS", "CODE", 7));
    EXPECT_TRUE(DMB->ibqRGL.active());
    EXPECT_EQ(DMB->ibqRGL.fieldByName("NOM").asString(), "Boucherie Kerjean");

    // Without a row the query is still open, and empty.
    EXPECT_FALSE(DMB->RGLI("USAGERS", "CODE", 8));
    EXPECT_TRUE(DMB->ibqRGL.active());
    EXPECT_TRUE(DMB->ibqRGL.isEmpty());
    EXPECT_FALSE(DMB->RGL("RACES", "CODE", "40"));
    EXPECT_TRUE(DMB->ibqRGL.isEmpty());
    // The value is a parameter: quotes in it are only characters.
    EXPECT_FALSE(DMB->RGL("USAGERS", "NOM", "x' OR '1'='1"));
    // Database errors reach the caller, a value longer than the column among them.
    EXPECT_THROW(DMB->RGL("AUCUNE_TABLE", "CODE", "1"), EDatabaseError);
    EXPECT_THROW(DMB->RGL("RACES", "AUCUN_CHAMP", "1"), EDatabaseError);
    EXPECT_THROW(DMB->RGL("RACES", "CODE", "123456"), EDatabaseError);
}

// Table and column names must be plain identifiers before any query is built. The cases are an
// appended WHERE clause, a second statement, an alias, a quoted name, an empty name, a leading
// digit, an operator, a comment marker and a qualified name. Each refusal is an EDatabaseError
// whose message begins with the method's name.
TEST_F(GenUtilBTest, RglRefusesNamesThatAreNotIdentifiers)
{
    ailleurs("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('39', 'B', 'Croisée')");
    ASSERT_TRUE(DMB->RGL("RACES", "CODE", "39"));
    struct Cas {
        const char* table;
        const char* champ;
    };
    const Cas cas[] = {
        {"RACES WHERE 1=1 OR CODE", "CODE"},
        {"RACES; DELETE FROM RACES", "CODE"},
        {"RACES R", "CODE"},
        {"\"RACES\"", "CODE"},
        {"", "CODE"},
        {"1RACES", "CODE"},
        {"RACES", "CODE=CODE OR CODE"},
        {"RACES", "CODE --"},
        {"RACES", ""},
        {"RACES", "R.CODE"},
    };
    // Each bad pair is tried on both RGL and RGLI.
    for (const Cas& c : cas) {
        try {
            DMB->RGL(QString::fromUtf8(c.table), QString::fromUtf8(c.champ), "39");
            // This line is reached only if no exception was thrown; the loop then goes on with the
            // RGLI call.
            ADD_FAILURE() << "accepted: " << c.table << " / " << c.champ;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith("RGL : nom de ")) << e.message().toStdString();
        }
        try {
            DMB->RGLI(QString::fromUtf8(c.table), QString::fromUtf8(c.champ), 39);
            ADD_FAILURE() << "accepted: " << c.table << " / " << c.champ;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith("RGLI : nom de ")) << e.message().toStdString();
        }
        // Refused before anything ran: the previous look-up's row is still there.
        ASSERT_TRUE(DMB->ibqRGL.active());
        EXPECT_EQ(DMB->ibqRGL.fieldByName("LIBELLE").asString(), "Croisée");
    }
    // The row count is still 1, so the "; DELETE FROM RACES" case removed nothing.
    EXPECT_EQ(main("SELECT COUNT(*) FROM RACES"), "1");
    try {
        // The full message gives the method, the kind of name ("table") and the rejected text in
        // quotes.
        DMB->RGL("RACES R", "CODE", "39");
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "RGL : nom de table invalide 'RACES R'");
    }
}

// Parent types are trimmed (" 2" and "1 " count) and the lower one wins: (3, 1) gives 1. One
// usable parent is enough: ("", 3) gives 3. In these cases only 1, 2 and 3 are taken; "4", "x" and
// "12" are not. With neither usable, the result falls back to breed 39's TYPERACIAL.
TEST_F(GenUtilBTest, CalculerTypeRacialPrefersTheLowestParentType)
{
    struct Cas {
        const char* pere;
        const char* mere;
        const char* type;
    };
    // These cases run while RACES has no breed 39 row, so the fallback yields an empty string.
    const Cas sansRace39[] = {
        {" 2", "3", "2"}, {"3", "1 ", "1"}, {"1", "2", "1"}, {"", "3", "3"},   {"3 ", "", "3"},
        {"2", "2", "2"},  {"4", "x", ""},   {"", "", ""},    {"12", "21", ""},
    };
    for (const Cas& c : sansRace39)
        EXPECT_EQ(DMB->CalculerTypeRacial(QString::fromUtf8(c.pere), QString::fromUtf8(c.mere)),
                  QString::fromUtf8(c.type))
            << c.pere << "/" << c.mere;

    // Otherwise the type of breed 39.
    ailleurs("INSERT INTO RACES (CODE, FAMILLE, LIBELLE, TYPERACIAL) VALUES ('39', 'B', 'Croisée', '5')");
    // Breed 39's type 5 is returned as it stands, though 4 from a parent was not taken.
    EXPECT_EQ(DMB->CalculerTypeRacial("4", "x"), "5");
    // A usable parent type still wins over breed 39: (" 2", "4") gives 2, not 5.
    EXPECT_EQ(DMB->CalculerTypeRacial(" 2", "4"), "2");
    // A NULL type on breed 39 gives an empty result, as no breed 39 row does.
    ailleurs("UPDATE RACES SET TYPERACIAL = NULL");
    EXPECT_EQ(DMB->CalculerTypeRacial("4", "x"), "");
}

// LectInfAbat opens IBQ_INFABAT on the site table. Each field listed in ChampsInfAbat is compared
// with the open query's field: the required flag always, the size only when the declared size is
// above zero.
TEST_F(GenUtilBTest, LectInfAbatReopensTheSiteRecordWithItsDeclaredFields)
{
    ailleurs(
        "INSERT INTO INFABAT (CEE, L1, SIRET, APE) VALUES ('FR29001', 'Abattoir de Kerjean', "
        "'12345678901234', '1011Z')");
    DMB->LectInfAbat();
    ASSERT_TRUE(DMB->IBQ_INFABAT.active());
    EXPECT_EQ(DMB->IBQ_INFABAT.fieldByName("L1").asString(), "Abattoir de Kerjean");
    EXPECT_EQ(DMB->IBQ_INFABAT.fieldByName("CEE").asString(), "FR29001");
    for (const TDMB::ChampDeclare& c : TDMB::ChampsInfAbat()) {
        db::Field& f = DMB->IBQ_INFABAT.fieldByName(c.nom);
        EXPECT_EQ(f.required(), c.requis) << c.nom;
        if (c.taille > 0) {
            EXPECT_EQ(f.size(), c.taille) << c.nom;
        }
    }
    // Only L1 must be filled in, though CEE is the table's key.
    EXPECT_TRUE(DMB->IBQ_INFABAT.fieldByName("L1").required());
    EXPECT_FALSE(DMB->IBQ_INFABAT.fieldByName("CEE").required());

    // Reopening reads what others committed since.
    ailleurs("UPDATE INFABAT SET L1 = 'Abattoir du Léon'");
    // The open query still shows the value read when it opened; the other program's update is not
    // seen yet.
    EXPECT_EQ(DMB->IBQ_INFABAT.fieldByName("L1").asString(), "Abattoir de Kerjean");
    DMB->LectInfAbat();
    EXPECT_EQ(DMB->IBQ_INFABAT.fieldByName("L1").asString(), "Abattoir du Léon");
}

// Each case reshapes INFABAT before the module opens it. LectInfAbat then throws an EDatabaseError
// naming the query and the field, and leaves IBQ_INFABAT closed. The cases are a dropped column, a
// VARCHAR of 40 where 30 is declared, and TEL and LOGO re-created with another type.
TEST_F(GenUtilBTest, LectInfAbatRefusesARecordThatDoesNotMatchItsFields)
{
    struct Cas {
        const char* modification;
        const char* message;
    };
    const Cas cas[] = {
        {"ALTER TABLE INFABAT DROP ADMAIL", "IBQ_INFABAT: Field 'ADMAIL' not found"},
        {"ALTER TABLE INFABAT ALTER L2 TYPE VARCHAR(40)",
         "IBQ_INFABAT: Size mismatch for field 'L2', expecting: 30 actual: 40"},
        {"ALTER TABLE INFABAT DROP TEL; ALTER TABLE INFABAT ADD TEL INTEGER",
         "IBQ_INFABAT: Type mismatch for field 'TEL'"},
        {"ALTER TABLE INFABAT DROP LOGO; ALTER TABLE INFABAT ADD LOGO VARCHAR(10)",
         "IBQ_INFABAT: Type mismatch for field 'LOGO'"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.modification);
        // The table changes shape before anyone uses it, in a database of its own.
        nouvelleBase(c.modification);
        try {
            DMB->LectInfAbat();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_FALSE(DMB->IBQ_INFABAT.active());
    }
}

// GetNomPc returns the computer name in upper case. Only LICENCE row 1 with LICEENRG exactly 'S'
// changes that, to "%". Lower-case 's', 'O', 'N', an empty value and a missing row all give the
// computer name.
TEST_F(GenUtilBTest, GetNomPcFollowsTheModeRow)
{
    const QString poste = platform::computerName().toUpper();
    // A blank computer name would let the comparisons below pass on an empty result, so the test
    // stops here instead.
    ASSERT_FALSE(poste.isEmpty());
    EXPECT_EQ(DMB->GetNomPc(), poste);  // no mode row

    struct Cas {
        const char* mode;
        QString nom;
    };
    const Cas cas[] = {{"S", "%"}, {"O", poste}, {"N", poste}, {"s", poste}, {"", poste}};
    ailleurs("INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (1, 'MODE_GESTION_INI', 'N')");
    for (const Cas& c : cas) {
        ailleurs(QStringLiteral("UPDATE LICENCE SET LICEENRG = '%1' WHERE LICECODE = 1").arg(c.mode));
        EXPECT_EQ(DMB->GetNomPc(), c.nom) << c.mode;
    }
    // Only row 1 holds the mode.
    ailleurs("UPDATE LICENCE SET LICECODE = 2; INSERT INTO LICENCE (LICECODE, LICEENRG) VALUES (3, 'S')");
    EXPECT_EQ(DMB->GetNomPc(), poste);
}

// DMB is built on `appel.FConnexion_mod`. Destroying the module first, then releasing the
// connection, must go through. TearDown keeps that same order.
TEST_F(GenUtilBTest, TheModuleGoesBeforeTheConnectionItUses)
{
    ASSERT_NE(DMB, nullptr);
    EXPECT_TRUE(DMB->CHECKTABLE("INFABAT"));
    DMB.reset();
    EXPECT_EQ(DMB, nullptr);
    appel.libererConnexion();
    EXPECT_EQ(appel.FConnexion_mod.get(), nullptr);
}

// With a null connection module, each of these four entry points throws EDatabaseError.
TEST(GenUtilBSansConnexion, ChecksReportTheMissingConnectionInsteadOfCrashing)
{
    TDMB dmb(nullptr);
    EXPECT_THROW(dmb.CHECKTABLE("INFABAT"), EDatabaseError);
    EXPECT_THROW(dmb.RGL("RACES", "CODE", "39"), EDatabaseError);
    EXPECT_THROW(dmb.LectInfAbat(), EDatabaseError);
    EXPECT_THROW(dmb.GetNomPc(), EDatabaseError);
}

// Shorter text is padded on the left with '0' up to n: "7",3 gives "007". Longer text keeps its
// first n characters: "12345",3 gives "123". Spaces are kept, not trimmed: " 7" gives "0 7". An n
// of 0 or below gives an empty string.
TEST(CompleterZeros, PadsOrCutsToTheLength)
{
    struct Cas {
        const char* texte;
        int n;
        const char* resultat;
    };
    const Cas cas[] = {
        {"7", 3, "007"},   {"12345", 3, "123"}, {"123", 3, "123"}, {"", 3, "000"},
        {"ab", 4, "00ab"}, {" 7", 3, "0 7"},    {"7", 0, ""},      {"7", -2, ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(CompleterZeros(QString::fromUtf8(c.texte), c.n), QString::fromUtf8(c.resultat))
            << c.texte << " " << c.n;
}

// NomSessionWindows must equal platform::userName() upper-cased, and must not be empty.
TEST(NomSessionWindows, IsTheUserNameInUpperCase)
{
    const QString nom = NomSessionWindows();
    EXPECT_FALSE(nom.isEmpty());
    EXPECT_EQ(nom, platform::userName().toUpper());
    EXPECT_EQ(nom, nom.toUpper());
}

}  // namespace
