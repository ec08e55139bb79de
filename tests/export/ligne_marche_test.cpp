// The normalised market lines as the host asks for them, through dlopen: the header (which
// installs the built-in definition "MCH_NORM_N" once per database), the line of one
// weighing over the last 30 days, the site's "MCH_NORM_S" after it, and the varen hosts.
// Every call is checked to leave no attachment or transaction behind.
#include "app/host_library.h"
#include "app/market_line_command.h"
#include "platform/regional/date_time.h"
#include "tests/export/hote_fixture.h"
#include "tests/support/sql.h"

#include <dlfcn.h>

using namespace varen;

namespace {

using FnLigne = VarenChar** (*)(VarenChar**, int32_t, int32_t, const VarenChar*);
using FnEntete = VarenChar** (*)(VarenChar**);

const QString kEnteteN = QStringLiteral(
    "Date    |Cat|No IPG       |Tuerie       |Qte |PC Brut |PFroid |Heure   |Class |Res |PRef |Tare |Douve|Cl.MAC|");

// The three keys ExportVAREN_ExpLigne takes after the slot: NO_BON and NO_TUERIE as integers,
// NO_PESEE as text.
struct Pesee {
    int bon = 0, tuerie = 0;
    QString pesee;
};

class LigneMarcheTest : public test::HoteExportTest {
protected:
    // Moves every weighing 400 days back, so nothing falls in the 30-day period until a test dates
    // a weighing with modifier(). It then keeps one weighing per article family. B and P are
    // required; O and C may be absent.
    void SetUp() override
    {
        test::HoteExportTest::SetUp();
        avecBase([&] {
            // Every weighing long before the period; the tests date the ones they read.
            exec("UPDATE PESEE SET DATEPESEE = DATEPESEE - 400");
            // The ORDER BY together with FIRST 1 makes the chosen weighing of each family the same
            // on every run.
            for (const char* famille : {"B", "P", "O", "C"}) {
                db::Query q(&base(), &tr());
                q.setSql(
                    "SELECT FIRST 1 P.NO_BON, P.NO_TUERIE, P.NO_PESEE FROM PESEE P JOIN LOTENTRE L ON L.NO_BON ="
                    " P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE JOIN ARTICLES A ON A.CODE = L.ARTICLE WHERE"
                    " A.FAMILLE = :F ORDER BY P.NO_BON, P.NO_TUERIE, P.NO_PESEE");
                q.paramByName("F").setAsString(famille);
                q.open();
                // A family with no weighing gets no entry, so IdentificationByFamily checks
                // pesees.count before using O or C.
                if (!q.eof())
                    pesees[famille] = {int(q.field(0).asInteger()), int(q.field(1).asInteger()), q.field(2).asString()};
            }
        });
        ASSERT_TRUE(pesees.count("B") && pesees.count("P")) << "the demonstration needs bovines and pigs";
        // Day count for today. It is written into DATEPESEE, and demo::fromDayCount turns it back
        // into the expected "dd/MM/yy" date.
        aujourdhui = platform::date();
        // Both entry points follow the host convention: they take the address of a result slot and
        // must return that same address, which entete() and ligne() check.
        fnLigne = reinterpret_cast<FnLigne>(dlsym(bibliotheque, "ExportVAREN_ExpLigne"));
        fnEntete = reinterpret_cast<FnEntete>(dlsym(bibliotheque, "ExportVAREN_ExpEntete"));
        ASSERT_NE(fnLigne, nullptr);
        ASSERT_NE(fnEntete, nullptr);
    }

    // Runs statements on the database between two library calls.
    template <typename F>
    void avecBase(F f)
    {
        // The test's own connection exists only while f runs and is released before the next
        // library call, so verifieTeardown can require that no attachment or transaction is left.
        // If the connection check fails, f is not run.
        contexte.connecter();
        ASSERT_TRUE(contexte.FConnexion_mod.get() && contexte.FConnexion_mod->IBDatabase1.connected());
        f();
        contexte.libererConnexion();
    }
    QString lire(const QString& sql)
    {
        QString v;
        avecBase([&] {
            db::Query q(&base(), &tr());
            q.setSql(sql);
            q.open();
            // "<aucune>" stands for "no row", so a missing VERSCRIPT row can be compared as a
            // string.
            v = q.eof() ? QStringLiteral("<aucune>") : q.field(0).asString();
        });
        return v;
    }
    void modifier(const Pesee& p, const QString& affectations, double quand)
    {
        avecBase([&] {
            db::Query u(&base(), &tr());
            // DATEPESEE is always set. The assignments are pasted in as raw SQL after a comma, and
            // an empty string updates the date alone.
            u.setSql("UPDATE PESEE SET DATEPESEE = :D" + (affectations.isEmpty() ? QString() : ", " + affectations)
                     + " WHERE NO_BON = :B AND NO_TUERIE = :T AND NO_PESEE = :P");
            u.paramByName("D").setAsDateTime(quand);
            u.paramByName("B").setAsInteger(p.bon);
            u.paramByName("T").setAsInteger(p.tuerie);
            u.paramByName("P").setAsString(p.pesee);
            u.execSql();
        });
    }

    QString entete()
    {
        // The slot starts with a string the call must replace. The text is copied out before the
        // slot is freed, and every call is followed by the teardown check.
        VarenChar* slot = hote::chaine("ancienne valeur");
        EXPECT_EQ(fnEntete(&slot), &slot);
        const QString t = hote::texte(slot);
        hote::libere(slot);
        verifieTeardown();
        return t;
    }
    QString ligne(const Pesee& p)
    {
        VarenChar* pesee = hote::chaine(p.pesee);
        // The line slot starts null. An empty result means the weighing gave no line.
        VarenChar* slot = nullptr;
        EXPECT_EQ(fnLigne(&slot, p.bon, p.tuerie, pesee), &slot);
        const QString t = hote::texte(slot);
        hote::libere(slot);
        hote::libere(pesee);
        verifieTeardown();
        return t;
    }
    // One field of the "MCH_NORM_N" part of a line, by its rank (0 = Date).
    static QString champ(const QString& ligne, int rang) { return ligne.split('|').value(rang); }

    void ecrireIni(const QByteArray& contenu)
    {
        // Overwrites VAREN.INI in the ini folder; empty content leaves an empty file. CRLF line
        // ends match the section text used by the CHOIXNUM test.
        QDir().mkpath(platform::iniFolder());
        QFile f(platform::iniFolder() + "/VAREN.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
    }

    // Keyed by article family letter ("B", "P", "O", "C"), filled once in SetUp.
    std::map<QString, Pesee> pesees;
    double aujourdhui = 0;
    FnLigne fnLigne = nullptr;
    FnEntete fnEntete = nullptr;
};

// A site switched to database mode (LICENCE row 1 set to O) before any program made the
// parameter tables: the first header makes them and is the header, not an error text.
TEST_F(LigneMarcheTest, HeaderOnADatabaseSwitchedToDatabaseModeBeforeAnyUse)
{
    // The fixture's own calls made the tables: take them away again.
    avecBase([&] {
        // Dropping the three tables the fixture's own calls created gives back a database that has
        // never had them.
        for (const char* table : {"INI_CONFIG", "INI_CONFIG_TMP", "INI_CONFIG_ARCH"})
            exec(QStringLiteral("DROP TABLE ") + table);
        // Row 1 of LICENCE set to 'O' is the database-mode switch named in the test's comment.
        exec("UPDATE LICENCE SET LICEENRG = 'O' WHERE LICECODE = 1");
    });
    const char* tables =
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('INI_CONFIG', 'INI_CONFIG_TMP', "
        "'INI_CONFIG_ARCH')";
    ASSERT_EQ(lire(tables), "0");
    EXPECT_EQ(entete(), kEnteteN);
    // The first header created all three tables and still returned the header; the second call
    // shows the existing tables do not change the result.
    EXPECT_EQ(lire(tables), "3");
    EXPECT_EQ(entete(), kEnteteN);
}

TEST_F(LigneMarcheTest, HeaderInstallsTheBuiltInDefinitionOnce)
{
    // No built-in rows exist until the first header call installs them.
    EXPECT_EQ(lire("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N'"), "0");
    EXPECT_EQ(entete(), kEnteteN);
    // Fourteen exported rows, one per label in kEnteteN, recorded as version 1.
    EXPECT_EQ(lire("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N' AND EXPD_EXPORT = 'O'"), "14");
    EXPECT_EQ(lire("SELECT VERSNUME FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'"), "1");
    // Up to date: a line changed by hand stays as it is.
    avecBase([&] {
        exec("UPDATE EXPORTDETAIL SET EXPD_LIBELLE = 'Jour' WHERE EXPD_NOMFIC = 'MCH_NORM_N' AND EXPD_POSITION = 1");
    });
    // Version 1 is current, so the hand-edited label at position 1 is not overwritten.
    EXPECT_EQ(entete(), "Jour    " + kEnteteN.mid(8));
    EXPECT_EQ(lire("SELECT VERSNUME FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'"), "1");
    // A version below 0 is brought up to 0 and then installs.
    avecBase([&] { exec("UPDATE VERSCRIPT SET VERSNUME = -1 WHERE VERSPROG = 'EXPORTVAREN'"); });
    // The version -1 set just before forces a reinstall: the label goes back to "Date" and the
    // version back to 1.
    EXPECT_EQ(entete(), kEnteteN);
    EXPECT_EQ(lire("SELECT VERSNUME FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'"), "1");
}

TEST_F(LigneMarcheTest, OlderTableIsWidenedAndAMissingTableIsSkipped)
{
    // A database whose expressions were limited to 255 characters.
    avecBase([&] {
        // The table is dropped and committed before it is recreated under the same name, with
        // EXPD_EXPRESSION limited to 255 characters.
        exec("DROP TABLE EXPORTDETAIL");
        tr().commitRetaining();
        exec(
            "CREATE TABLE EXPORTDETAIL (EXPD_NOMFIC VARCHAR(50) NOT NULL, EXPD_POSITION SMALLINT NOT NULL,"
            " EXPD_TABLE VARCHAR(50), EXPD_CHAMP VARCHAR(50), EXPD_LIBELLE VARCHAR(100), EXPD_EXPORT CHAR(1) NOT NULL,"
            " EXPD_TRI SMALLINT, EXPD_FORMAT CHAR(1), EXPD_MASQUE VARCHAR(50), EXPD_DEBUT SMALLINT,"
            " EXPD_LONGUEUR SMALLINT, EXPD_CRITERE VARCHAR(255), EXPD_EXPRESSION VARCHAR(255),"
            " CONSTRAINT PK_EXPORTDETAIL PRIMARY KEY (EXPD_NOMFIC, EXPD_POSITION))");
    });
    EXPECT_EQ(entete(), kEnteteN);
    // Installing widened EXPD_EXPRESSION to 2048 characters before writing the expressions checked
    // just below.
    EXPECT_EQ(
        lire("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME ="
             " R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'EXPORTDETAIL' AND R.RDB$FIELD_NAME = 'EXPD_EXPRESSION'"),
        "2048");
    // The installed expressions that need the room.
    EXPECT_NE(
        lire(
            "SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N' AND CHAR_LENGTH(EXPD_EXPRESSION) > 255"),
        "0");

    // Without the table, the installation has nothing to do and the version is still recorded;
    // each definition's header then gives the database's error.
    avecBase([&] {
        exec("DROP TABLE EXPORTDETAIL");
        exec("DELETE FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'");
    });
    // With EXPORTDETAIL gone, the header is the database error: the exception class name followed
    // by " -- ".
    EXPECT_TRUE(entete().startsWith("EIBInterBaseError -- "));
    EXPECT_EQ(lire("SELECT VERSNUME FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'"), "1");
}

TEST_F(LigneMarcheTest, FailingUpdateGivesAnEmptyHeaderAndKeepsTheOldLines)
{
    avecBase([&] {
        // One old row at position 1. The trigger built next refuses position 11, so the
        // installation fails partway through.
        exec(
            "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT,"
            " EXPD_FORMAT, EXPD_LONGUEUR) VALUES ('MCH_NORM_N', 1, 'PESEE', 'NO_PESEE', 'Ancien', 'O', 'A', 6)");
        const QStringList regle = test::refus({.exception = "E_REFUS",
                                               .declencheur = "T_REFUS",
                                               .table = "EXPORTDETAIL",
                                               .condition = "NEW.EXPD_POSITION = 11",
                                               .message = "refus"});
        // The first statement is committed before the second runs, so the trigger is created after
        // it.
        exec(regle[0]);
        tr().commitRetaining();
        exec(regle[1]);
    });
    EXPECT_EQ(entete(), "");
    // The refused install left the single old row and its "Ancien" label, and recorded no version,
    // so the next header call tries again.
    EXPECT_EQ(lire("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N'"), "1");
    EXPECT_EQ(lire("SELECT EXPD_LIBELLE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N'"), "Ancien");
    EXPECT_EQ(lire("SELECT VERSNUME FROM VERSCRIPT WHERE VERSPROG = 'EXPORTVAREN'"), "<aucune>");
    // Once the cause is gone, the next header call installs.
    avecBase([&] { exec("DROP TRIGGER T_REFUS"); });
    EXPECT_EQ(entete(), kEnteteN);
    EXPECT_EQ(lire("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'MCH_NORM_N'"), "14");
}

TEST_F(LigneMarcheTest, ValuesOfTheFourteenFields)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    avecBase([&] {
        // Birth country FR becomes the prefix of the No IPG field: "FR" + "1234567890".
        exec(QStringLiteral("UPDATE LOTENTRE SET PAYS_NAISSANCE = 'FR' WHERE NO_BON = %1 AND NO_TUERIE = %2")
                 .arg(b.bon)
                 .arg(b.tuerie));
        // Category "VACHE" is cut to the three-character Cat field, giving "VAC".
        exec(QStringLiteral("UPDATE CATEGORIE SET CATEG = 'VACHE' WHERE EXISTS (SELECT 1 FROM LOTENTRE L JOIN"
                            " ARTICLES A ON A.CODE = L.ARTICLE WHERE L.NO_BON = %1 AND L.NO_TUERIE = %2 AND"
                            " CATEGORIE.CODE = A.CATEGORIE AND CATEGORIE.ARTICLE = A.CODE)")
                 .arg(b.bon)
                 .arg(b.tuerie));
        // With no DSD rows, PC Brut is hot weight + tare + refaction: 300.5 + 2 + 0.25 = 302.75.
        // RESSUAGE 0.025 reads "2.5%". With MAIGRE NULL, Class shows CLASSEMENT U3.
        exec("DELETE FROM DSD WHERE NO_PESEE = '" + b.pesee + "'");
    });
    modifier(b,
             "NO_IDF = '1234567890', ACHAT = 'A77', NOMBRE = 1, POIDS_CHAUD = 300.5, TARE = 2, REFACTION = 0.25,"
             " POIDS_FROID = 295.1, HEURE = '12-DEC-2026 08:05:09', CLASSEMENT = 'U3', MAIGRE = NULL,"
             " RESSUAGE = 0.025, CLAS_MAC = 'R2'",
             aujourdhui);
    const QString date = demo::fromDayCount(aujourdhui).toString("dd/MM/yy");
    EXPECT_EQ(
        ligne(b),
        date + "|VAC|FR1234567890 |A77          |1.0 |302.75  |295.10 |08:05:09|U3    |2.5%|0.25 |2.00 |     |R2    |");

    // The weights of the weighing's DSD rows, when above 0, replace hot weight + tare + refaction.
    avecBase([&] {
        // The DSD weights add up to 100.125 + 50 = 150.125, which PC Brut shows rounded to two
        // decimals as 150.13.
        exec("INSERT INTO DSD (NO_DSD, NO_PESEE, POIDS) VALUES ('D1', '" + b.pesee + "', 100.125)");
        exec("INSERT INTO DSD (NO_DSD, NO_PESEE, POIDS) VALUES ('D2', '" + b.pesee + "', 50)");
    });
    modifier(b, "MAIGRE = 61.5", aujourdhui);
    const QString l = ligne(b);
    EXPECT_EQ(champ(l, 5), "150.13  ");
    EXPECT_EQ(champ(l, 8), "61,5  ") << "the lean meat replaces the classification";

    // At the scale the carcass has no cold weight yet.
    modifier(b, "POIDS_FROID = NULL, NOMBRE = NULL", aujourdhui);
    const QString sansFroid = ligne(b);
    EXPECT_EQ(champ(sansFroid, 4), "0.0 ");
    EXPECT_EQ(champ(sansFroid, 6), "0.00   ");
}

// A weighing the query returns twice (a sire's breed code known in two families) still
// gives one line.
TEST_F(LigneMarcheTest, OneLineWhenAJoinRepeatsTheWeighing)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    modifier(b, QString(), aujourdhui);
    const QString seule = ligne(b);
    ASSERT_FALSE(seule.isEmpty());
    avecBase([&] {
        // The same breed code ZZ is inserted in two families, so a join on the sire's breed would
        // match this weighing twice.
        exec("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('ZZ', 'B', 'Une')");
        exec("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('ZZ', 'O', 'Autre')");
        exec(QStringLiteral("UPDATE DAB SET RACE_PERE = 'ZZ' WHERE NO_BON = %1 AND NO_TUERIE = %2")
                 .arg(b.bon)
                 .arg(b.tuerie));
        // Inserts a DAB row only when the UPDATE found none, so the weighing ends up with a sire
        // of breed ZZ either way.
        exec(QStringLiteral("INSERT INTO DAB (NO_BON, NO_TUERIE, RACE_PERE) SELECT %1, %2, 'ZZ' FROM RDB$DATABASE"
                            " WHERE NOT EXISTS (SELECT 1 FROM DAB WHERE NO_BON = %1 AND NO_TUERIE = %2)")
                 .arg(b.bon)
                 .arg(b.tuerie));
    });
    EXPECT_EQ(ligne(b), seule);
}

TEST_F(LigneMarcheTest, IdentificationByFamily)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee p = pesees["P"];
    // For a pig, the No IPG field is FRAPPE as it stands, with no country prefix.
    modifier(p, "FRAPPE = '1234'", aujourdhui);
    EXPECT_EQ(champ(ligne(p), 2), "1234         ");
    for (const char* famille : {"O", "C"}) {
        if (!pesees.count(famille))
            continue;
        const Pesee o = pesees[famille];
        avecBase([&] {
            exec(QStringLiteral("UPDATE LOTENTRE SET PAYS_NAISSANCE = 'FR' WHERE NO_BON = %1 AND NO_TUERIE = %2")
                     .arg(o.bon)
                     .arg(o.tuerie));
        });
        modifier(o, "IDF_ELEC = '25012345678', NO_IDF = 'FR123'", aujourdhui);
        EXPECT_EQ(champ(ligne(o), 2), "FR25012345678") << famille;
        modifier(o, "IDF_ELEC = '250123', NO_IDF = 'FR123'", aujourdhui);
        EXPECT_EQ(champ(ligne(o), 2), "FRFR123      ") << famille;
    }
}

TEST_F(LigneMarcheTest, PeriodEndsAtTodaysMidnight)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    const struct {
        double quand;
        bool ligne;
    } cas[] = {{aujourdhui, true}, {aujourdhui + 10.0 / 24, false}, {aujourdhui - 29, true}, {aujourdhui - 31, false}};
    for (const auto& c : cas) {
        modifier(b, {}, c.quand);
        EXPECT_EQ(ligne(b).isEmpty(), !c.ligne) << c.quand - aujourdhui;
    }
}

// A blank weighing number names no weighing: no line, and no file operation either.
TEST_F(LigneMarcheTest, BlankWeighingNumberGivesNoLine)
{
    ASSERT_EQ(entete(), kEnteteN);
    Pesee b = pesees["B"];
    modifier(b, {}, aujourdhui);
    // Both the empty and the all-space weighing number must give an empty line.
    for (const char* blanc : {"", "   "}) {
        b.pesee = blanc;
        EXPECT_EQ(ligne(b), "") << '\'' << blanc << '\'';
    }
}

TEST_F(LigneMarcheTest, TuerieFieldFollowsChoixnum)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    modifier(b, "ACHAT = 'A77'", aujourdhui);
    // CHOIXNUM in [PRINTERFILE_PESEE] picks the Tuerie field. No file or 9 gives ACHAT, 2 the
    // weighing number, 3 NO_TUERIE. Since the file is rewritten before each call, the value takes
    // effect call by call.
    const struct {
        QByteArray ini;
        QString attendu;
    } cas[] = {
        {"", "A77"},
        {"[PRINTERFILE_PESEE]\r\nCHOIXNUM=2\r\n", b.pesee},
        {"[PRINTERFILE_PESEE]\r\nCHOIXNUM=3\r\n", QString::number(b.tuerie)},
        {"[PRINTERFILE_PESEE]\r\nCHOIXNUM=9\r\n", "A77"},
    };
    for (const auto& c : cas) {
        ecrireIni(c.ini);
        EXPECT_EQ(champ(ligne(b), 3), c.attendu.leftJustified(13)) << c.ini.constData();
    }
}

TEST_F(LigneMarcheTest, DouveFromTheCarcassLesions)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    modifier(b, "NO_IDF = 'FR0000000001'", aujourdhui);
    avecBase([&] {
        exec(QStringLiteral("UPDATE LOTENTRE SET PAYS_NAISSANCE = 'FR' WHERE NO_BON = %1 AND NO_TUERIE = %2")
                 .arg(b.bon)
                 .arg(b.tuerie));
        // Four lesions told apart by LESI_OF. Only the three DOUVE values bear on the Douve field.
        exec("INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('LP', 'Petite douve', 'PDOUVE')");
        exec("INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('LG', 'Grande douve', 'GDOUVE')");
        exec("INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('LD', 'Douve', 'DOUVE')");
        exec("INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('LA', 'Abces', 'ABCES')");
    });
    // Adds one liver lesion with the given code to this weighing's carcass, keyed by family,
    // slaughter, entry date, country FR and NO_IDF.
    const auto lesion = [&](const char* code) {
        avecBase([&] {
            exec(QStringLiteral("INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS,"
                                " ANIM_NO_IDENT, ORGA_CODE, LESI_CODE, CARLE_N_ORDRE) SELECT A.FAMILLE, P.NO_TUERIE,"
                                " B.DATEENTREE, 'FR', P.NO_IDF, 'FOIE', '%1', 1 FROM PESEE P JOIN BONENTRE B ON"
                                " B.NO_BON = P.NO_BON JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE ="
                                " P.NO_TUERIE JOIN ARTICLES A ON A.CODE = L.ARTICLE WHERE P.NO_PESEE = '%2'")
                     .arg(code, b.pesee));
        });
    };
    EXPECT_EQ(champ(ligne(b), 12), "     ");
    lesion("LA");
    // An abscess alone leaves Douve blank; once PDOUVE and GDOUVE are both present, the field
    // reads "G".
    EXPECT_EQ(champ(ligne(b), 12), "     ");
    lesion("LP");
    lesion("LG");
    EXPECT_EQ(champ(ligne(b), 12), "G    ");
    lesion("LD");
    EXPECT_EQ(champ(ligne(b), 12), "O    ") << "DOUVE comes first and reads O";
}

TEST_F(LigneMarcheTest, SiteDefinitionFollowsAndItsErrorReplacesOnlyItsPart)
{
    ASSERT_EQ(entete(), kEnteteN);
    const Pesee b = pesees["B"];
    modifier(b, "ACHAT = 'A77'", aujourdhui);
    const QString seule = ligne(b);
    ASSERT_FALSE(seule.isEmpty());
    avecBase([&] {
        // The site definition "MCH_NORM_S" adds an 8-wide field, appended after the built-in part
        // in both the header and the line.
        ajoute({.nomFic = "MCH_NORM_S",
                .position = 1,
                .table = "PESEE",
                .champ = "NO_PESEE",
                .libelle = "Pesee",
                .format = "A",
                .masque = "cadre",
                .longueur = 8});
    });
    EXPECT_EQ(entete(), kEnteteN + "Pesee   |");
    EXPECT_EQ(ligne(b), seule + b.pesee.leftJustified(8) + '|');
    // A value the F mask cannot read ends that definition's run with its error text.
    avecBase([&] {
        // The F mask "0.00" cannot read ACHAT "A77". The error text replaces the site part only,
        // while the built-in part stays unchanged.
        ajoute({.nomFic = "MCH_NORM_S",
                .position = 2,
                .table = "PESEE",
                .champ = "ACHAT",
                .libelle = "Achat",
                .format = "F",
                .masque = "0.00",
                .longueur = 6});
    });
    const QString l = ligne(b);
    EXPECT_TRUE(l.startsWith(seule + "EConvertError -- ")) << qPrintable(l);
}

TEST_F(LigneMarcheTest, VarenHosts)
{
    const Pesee b = pesees["B"];
    modifier(b, {}, aujourdhui);
    QString sortie, erreur;
    QTextStream out(&sortie), err(&erreur);
    // The header command prints the header plus a newline and returns 0.
    EXPECT_EQ(runEnteteCommand({}, out, err, VAREN_EXPORT_LIBRARY), 0);
    EXPECT_EQ(sortie, kEnteteN + '\n');
    sortie.clear();
    EXPECT_EQ(
        runLigneCommand({QString::number(b.bon), QString::number(b.tuerie), b.pesee}, out, err, VAREN_EXPORT_LIBRARY),
        0);
    EXPECT_TRUE(sortie.startsWith(demo::fromDayCount(aujourdhui).toString("dd/MM/yy") + '|')) << qPrintable(sortie);
    EXPECT_EQ(erreur, "");
    // Exit code 2 for no arguments, a non-numeric first key, and a second key of 99999999999,
    // which is above the int32_t maximum 2147483647.
    for (const QStringList& args : {QStringList{}, QStringList{"x", "1", "P"}, QStringList{"1", "99999999999", "P"}})
        EXPECT_EQ(runLigneCommand(args, out, err, VAREN_EXPORT_LIBRARY), 2) << qPrintable(args.join(' '));
    // The header command takes no arguments, so a single extra one also returns 2.
    EXPECT_EQ(runEnteteCommand({"x"}, out, err, VAREN_EXPORT_LIBRARY), 2);
}

}  // namespace
