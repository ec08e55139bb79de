// The parameter facade on real embedded databases: creating the parameter tables and the
// mode row, choosing file or database mode, file names, degraded connections, loading the
// suite's INI files.
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/ini_file.h"
#include "platform/regional/format_settings.h"
#include "tests/infrastructure/ini_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace varen;
using platform::PromptOutcome;

namespace {

// Counts how many of the three parameter tables exist in the catalogue. It reads "0" before any
// facade, "3" after a full creation, and "1" when creation stops after the first table.
const char* const kIniTables =
    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('INI_CONFIG', 'INI_CONFIG_TMP', 'INI_CONFIG_ARCH')";

class GestionParamTest : public test::ParamDatabaseTest {
protected:
    // Builds one facade in its own scope so the tables and the mode row exist, and lets it go
    // again. It then commits the main transaction's work, keeping that transaction open, and
    // overwrites LICEENRG of row 1 through t. The mode is spliced into the SQL text as given, so
    // an empty string stores ''.
    void setMode(const QString& mode)
    {
        {
            TGestionParam creation("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        }
        appel.FConnexion_mod->IBTransaction1.commitRetaining();
        t->exec("UPDATE LICENCE SET LICEENRG = '" + mode + "' WHERE LICECODE = 1");
    }
    // Creates the INI folder before returning its path, so that test::writeFile and the folder
    // listing below find a directory there.
    QString iniFolder() const
    {
        QDir().mkpath(platform::iniFolder());
        return platform::iniFolder();
    }
};

TEST_F(GestionParamTest, FirstFacadeCreatesTheTablesAndTheModeRowThenUsesFiles)
{
    // On the fresh database none of the three tables exist yet, so the facade below is the one
    // that has to make them.
    EXPECT_EQ(main(kIniTables), "0");
    {
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        // With no mode row before, the facade creates one holding N and works in file mode.
        EXPECT_EQ(p.getMode(), "N");
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    EXPECT_EQ(main(kIniTables), "3");
    EXPECT_EQ(main("SELECT LICELIBE || '=' || LICEENRG FROM LICENCE WHERE LICECODE = 1"), "MODE_GESTION_INI=N");
    EXPECT_EQ(main("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'INI_CONFIG_TMP' "
                   "AND RDB$FIELD_NAME = 'FLAG_MODIF'"),
              "1");
    // Committed at once, whatever the caller does with its own transaction.
    EXPECT_EQ(others(kIniTables), "3");
    // Along with the tables, the mode row is already visible to the other transaction.
    EXPECT_EQ(others("SELECT COUNT(*) FROM LICENCE"), "1");
    // Undoing the main transaction's work leaves the tables and the mode row in place, because the
    // facade committed them itself.
    appel.FConnexion_mod->IBTransaction1.rollbackRetaining();
    EXPECT_EQ(others(kIniTables), "3");
    EXPECT_EQ(others("SELECT COUNT(*) FROM LICENCE"), "1");

    // The tables as defined: columns, widths, keys.
    auto describe = [&](const char* table) {
        db::Query q(&t->db(), &t->tr());
        q.sql() << "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                   "COALESCE(RF.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS RF "
                   "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                   "WHERE RF.RDB$RELATION_NAME = :T ORDER BY RF.RDB$FIELD_POSITION";
        q.paramByName("T").setAsString(table);
        q.open();
        QStringList columns;
        for (q.first(); !q.eof(); q.next()) {
            const int type = int(q.field(1).asInteger());
            QString c = q.field(0).asString() + ' '
                        + (type == 37   ? "VARCHAR(" + q.field(2).asString() + ")"
                           : type == 14 ? "CHAR(" + q.field(2).asString() + ")"
                           : type == 8  ? QString("INTEGER")
                           : type == 35 ? QString("DATE")  // dialect 1: DATE is a timestamp
                                        : QString::number(type));
            if (q.field(3).asInteger())
                c += " NOT NULL";
            columns << c;
        }
        return columns;
    };
    const QStringList iniConfig{"POSTE VARCHAR(50) NOT NULL",   "POSTE_LIB VARCHAR(50)",
                                "SESSION VARCHAR(50) NOT NULL", "SESSION_LIB VARCHAR(50)",
                                "FICHIER VARCHAR(50) NOT NULL", "SECTION VARCHAR(50) NOT NULL",
                                "SECTION_LIB VARCHAR(50)",      "SECTION_NIVEAU INTEGER",
                                "SECTION_RUBRIQUE VARCHAR(50)", "CHAMP VARCHAR(50) NOT NULL",
                                "CHAMP_ACTIF CHAR(1)",          "CHAMP_VALEUR VARCHAR(200)",
                                "CHAMP_NIVEAU INTEGER",         "CHAMP_VALEURPOSSIBLE VARCHAR(200)",
                                "CHAMP_VALEURDEF VARCHAR(200)", "CHAMP_AIDE VARCHAR(200)"};
    EXPECT_EQ(describe("INI_CONFIG"), iniConfig);
    // The working copy is INI_CONFIG plus FLAG_MODIF as its last column. The archive puts
    // DATE_ARCH first, and the archive's key starts with DATE_ARCH too.
    EXPECT_EQ(describe("INI_CONFIG_TMP"), iniConfig + QStringList{"FLAG_MODIF VARCHAR(1)"});
    EXPECT_EQ(describe("INI_CONFIG_ARCH"), QStringList{"DATE_ARCH DATE NOT NULL"} + iniConfig);
    // Template whose %1 is replaced by a constraint name; LIST joins the key's column names with
    // commas.
    const char* keys =
        "SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$CONSTRAINT_NAME = '%1'";
    EXPECT_EQ(others(QString(keys).arg("PK_INI_CONFIG")), "POSTE,SESSION,FICHIER,SECTION,CHAMP");
    EXPECT_EQ(others(QString(keys).arg("PK_INI_CONFIG_TMP")), "POSTE,SESSION,FICHIER,SECTION,CHAMP");
    EXPECT_EQ(others(QString(keys).arg("PK_INI_CONFIG_ARCH")), "DATE_ARCH,POSTE,SESSION,FICHIER,SECTION,CHAMP");

    // A second facade finds everything in place.
    {
        TGestionParam again("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
    }
    // A second facade on tables that already exist reports nothing and adds no second mode row.
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    EXPECT_EQ(main("SELECT COUNT(*) FROM LICENCE"), "1");
}

// A site switched to database mode before any program made the parameter tables: the
// first facade makes them and works on them at once, through the store's own transaction.
TEST_F(GestionParamTest, DatabaseModeSetBeforeTheFirstUseWorksAtOnce)
{
    t->exec("INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (1, 'MODE_GESTION_INI', 'O')");
    // Work of the caller's own, still pending in the main transaction.
    db::Query pending(&appel.FConnexion_mod->IBDatabase1, &appel.FConnexion_mod->IBTransaction1);
    // This row stays uncommitted in the caller's transaction for the whole block, so the checks
    // can tell the store's commits apart from the caller's work.
    pending.sql() << "INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (2, 'EN_COURS', 'X')";
    pending.execSql();
    {
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.getMode(), "O");
        // Nothing is stored yet, so the default comes back and the section is unknown. After the
        // write, the same read returns the stored value.
        EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", "<default>"), "<default>");
        EXPECT_FALSE(p.SectionExists("VAREN"));
        p.WriteString("VAREN", "NOUVCCC", "VRAI");
        EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", ""), "VRAI");
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
    // The tables are durable on their own; the caller's work is still the caller's to end.
    EXPECT_EQ(others(kIniTables), "3");
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE CHAMP = 'NOUVCCC'"), "VRAI");
    // Only one row is visible from outside, the mode row inserted through t. The caller's row 2 is
    // still pending.
    EXPECT_EQ(others("SELECT COUNT(*) FROM LICENCE"), "1");
    // The main transaction sees the value written by the store, so the store's work is visible
    // from the caller's transaction as well.
    EXPECT_EQ(main("SELECT COUNT(*) FROM INI_CONFIG"), "1");
    // A plain rollback ends the main transaction, so it has to be started again before the next
    // facade uses it.
    appel.FConnexion_mod->IBTransaction1.rollback();
    EXPECT_EQ(others(kIniTables), "3");
    EXPECT_EQ(others("SELECT COUNT(*) FROM LICENCE"), "1");

    // A later facade of the same connection, and the model update, find them too.
    appel.FConnexion_mod->IBTransaction1.start();
    TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
    EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", ""), "VRAI");
    // The model update sets the version number to 135 and keeps the value written earlier.
    p.majModele();
    EXPECT_EQ(p.ReadString("VERSION", "NUMERO", ""), "135");
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
}

TEST_F(GestionParamTest, TheFirstFailingStepIsShownAndStopsTheRest)
{
    // A key name already taken makes the working copy's creation fail.
    t->exec("CREATE TABLE AUTRE (X INTEGER NOT NULL, CONSTRAINT PK_INI_CONFIG_TMP PRIMARY KEY (X))");
    // The constraint name taken by AUTRE makes the working copy's key impossible to create. The
    // facade reports it and falls back to file mode.
    TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
    EXPECT_EQ(p.getMode(), "N");
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Erreur GestionIni, creation table INI_CONFIG_TMP : "))
        << messages[0].toStdString();
    // The prefix is 51 characters long, so this requires at least two characters of engine detail
    // after it.
    EXPECT_GT(messages[0].size(), 52);
    // Only INI_CONFIG was made; the archive step after the failure never ran.
    EXPECT_EQ(main(kIniTables), "1");
    EXPECT_EQ(main("SELECT COUNT(*) FROM LICENCE"), "0");  // step 5 skipped
}

TEST(GestionParamWithoutLicence, ModeRowThatCannotBeMadeGivesFileMode)
{
    test::ScriptedSession session;
    // Without the host schema there is no LICENCE table, so the tables can be created but the mode
    // row cannot.
    test::TempDatabase t;  // no host tables at all
    // The setup transaction is committed before the library opens its own connection to the file.
    t.tr().commit();
    test::registerDatabase(t.path());
    Appel appel;  // the test's call of the library
    appel.connecter();
    {
        // The name is given without an extension here, which is one of the accepted spellings.
        TGestionParam p("Varen", "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.getMode(), "N");
    }
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    // The single message comes from the mode-row step. The facade still returns N and carries on
    // with files.
    EXPECT_TRUE(messages[0].startsWith("Erreur GestionIni, activation dans table licence : "))
        << messages[0].toStdString();
    appel.libererConnexion();
}

TEST_F(GestionParamTest, TheModeRowDecides)
{
    struct Case {
        const char* stored;
        const char* mode;
        bool database;
    };
    // An empty or N value gives file mode. O and S read from the database, where NOUVCCC does not
    // exist, so the default is returned instead of the file's value.
    const Case cases[] = {{"", "N", false}, {"N", "N", false}, {"O", "O", true}, {"S", "S", true}};
    QDir().mkpath(iniFolder());
    test::writeFile(iniFolder() + "/VAREN.INI", "[VAREN]\r\nNOUVCCC=depuis le fichier\r\n");
    for (const Case& c : cases) {
        // Each round creates a new facade after changing the row, because the mode is read when
        // the facade is built.
        setMode(c.stored);
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.getMode(), c.mode) << c.stored;
        EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", "<default>"), c.database ? "<default>" : "depuis le fichier")
            << c.stored;
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
}

TEST_F(GestionParamTest, ThreeSpellingsNameOneParameterFile)
{
    const char* names[] = {"Varen.ini", "VAREN.INI", "Varen"};
    // File mode, with the file on disk under yet another case.
    setMode("N");
    // The file's name, section and key are in a case different from every spelling used to read
    // them.
    test::writeFile(iniFolder() + "/varen.Ini", "[Varen]\r\nNombre=3\r\n");
    for (const char* name : names) {
        TGestionParam p(name, "INI_CONFIG", appel.FConnexion_mod.get());
        // All three spellings reduce to the upper-case name without extension.
        EXPECT_EQ(p.fichier(), "VAREN") << name;
        EXPECT_EQ(p.ReadInteger("VAREN", "NOMBRE", 0), 3) << name;
    }
    TGestionParam("Varen", "INI_CONFIG", appel.FConnexion_mod.get()).WriteInteger("Varen", "Nombre", 4);
    EXPECT_EQ(TGestionParam("VAREN.INI", "INI_CONFIG", appel.FConnexion_mod.get()).ReadInteger("varen", "nombre", 0),
              4);
    // The write went into the existing varen.Ini; no second file was created under another case.
    EXPECT_EQ(QDir(iniFolder()).entryList({"*.ini"}, QDir::Files), QStringList{"varen.Ini"});

    // Database mode.
    setMode("O");
    TGestionParam("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get()).WriteString("Varen", "Nombre", "5");
    for (const char* name : names) {
        TGestionParam p(name, "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.fichier(), "VAREN") << name;
        EXPECT_EQ(p.ReadInteger("Varen", "Nombre", 0), 5) << name;
    }
    // Only one row exists, stored in upper case, whichever spelling wrote or read it.
    EXPECT_EQ(others("SELECT FICHIER || '/' || SECTION || '/' || CHAMP FROM INI_CONFIG"), "VAREN/VAREN/NOMBRE");
}

TEST_F(GestionParamTest, DatabaseModeIsThisWorkstationAndUserOnly)
{
    setMode("O");
    const QString poste = platform::computerName(), user = platform::userName();
    {
        // Writes directly through the store two rows that belong to another workstation and to
        // another user. The fields left out take their default values.
        TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
        store.InitialisationIni("O", "INI_CONFIG");
        store.WriteStringAvance(
            ModeEcriture::Valeur,
            {.poste = "AUTREPOSTE", .fichier = "VAREN", .section = "VAREN", .champ = "AILLEURS", .champValeur = "x"});
        store.WriteStringAvance(
            ModeEcriture::Valeur,
            {.session = "AUTRE_USAGER", .fichier = "VAREN", .section = "VAREN", .champ = "SIEN", .champValeur = "y"});
    }
    TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
    EXPECT_EQ(p.ReadString("VAREN", "AILLEURS", "<default>"), "<default>");
    EXPECT_EQ(p.ReadString("VAREN", "SIEN", "<default>"), "<default>");
    // Rows of other workstations or users do not count, so the section looks absent.
    EXPECT_FALSE(p.SectionExists("VAREN"));

    // Writes are committed at once, for this workstation and user.
    p.WriteString("Inipesee", "Poids", "12,5");
    p.WriteInteger("Inipesee", "Nombre", 8);
    // Both writes are stored for this workstation and user, with level 2 and active flag O.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = '" + poste + "' AND SESSION = '" + user
                     + "' AND SECTION = 'INIPESEE' AND SECTION_NIVEAU = 2 AND CHAMP_NIVEAU = 2 AND CHAMP_ACTIF = 'O'"),
              "2");
    // The value written with a comma decimal separator reads back as 12.5.
    EXPECT_DOUBLE_EQ(p.ReadFloat("INIPESEE", "POIDS", 0), 12.5);
    EXPECT_EQ(p.ReadInteger("INIPESEE", "NOMBRE", 0), 8);
    EXPECT_TRUE(p.SectionExists("inipesee"));
    EXPECT_TRUE(p.ValueExists("inipesee", "poids"));
    EXPECT_FALSE(p.ValueExists("inipesee", "absent"));
    QStringList sections{"avant"};
    // ReadSections appends to the list it is given. "avant" stays first, followed by section names
    // in upper case.
    p.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"avant", "INIPESEE"}));

    // The store's errors reach the caller.
    EXPECT_THROW(p.WriteString("Inipesee", "Long", QString(201, 'x')), EIBInterBaseError);
}

TEST_F(GestionParamTest, DegradedConnectionSendsNothingToTheDatabase)
{
    // No module at all.
    appel.libererConnexion();
    {
        // With the connection released, the facade works in file mode. The write below goes to a
        // file that the second block reads back.
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.getMode(), "N");
        p.WriteString("Varen", "Cle", "fichier");
        EXPECT_EQ(p.ReadString("VAREN", "CLE", ""), "fichier");
        p.chargerFichierIni();  // file mode: nothing
        p.majModele();
    }

    // Connected, but after a failed attempt: still degraded.
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
        // An empty base name makes the connection ask for a path. The first answer points nowhere
        // and the second to the real file, which leaves the program connected but degraded.
        key.writeString("nom_base", "");
    }
    session.dialogs->answerPrompt(PromptOutcome::Accepted, "/nowhere/x.fdb");
    session.dialogs->answerPrompt(PromptOutcome::Accepted, t->path());
    appel.connecter();
    ASSERT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    ASSERT_TRUE(EstModeDegrade(appel));
    {
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        EXPECT_EQ(p.getMode(), "N");
        EXPECT_EQ(p.ReadString("VAREN", "CLE", ""), "fichier");
    }
    // Committing the main transaction shows that the degraded facade left neither tables nor a
    // mode row behind.
    appel.FConnexion_mod->IBTransaction1.commitRetaining();
    EXPECT_EQ(others(kIniTables), "0");
    EXPECT_EQ(others("SELECT COUNT(*) FROM LICENCE"), "0");
    // The failed first open is the only message; the facade itself reports nothing.
    EXPECT_EQ(session.dialogs->messages(), QStringList{"Erreur ouverture base de données"});
}

TEST_F(GestionParamTest, LoadingTheSuitesFilesOnce)
{
    // Mode S reads from the database, and chargerFichierIni copies the INI files into it.
    setMode("S");
    test::writeFile(iniFolder() + "/Varen.ini", "[Varen]\r\nNouvCCC=VRAI\r\n[Bordereaux]\r\nClasteng=FAUX\r\n");
    test::writeFile(iniFolder() + "/BRAVIC.INI", "[Gestion_Achat]\r\nNumAuto=1\r\n");
    const QString user = platform::userName();
    {
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        p.chargerFichierIni();
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    // The version row is shared by all workstations (POSTE '%') and stored for this user, with
    // value 0 and both levels at 3.
    EXPECT_EQ(others("SELECT CHAMP_VALEUR || '/' || SECTION_NIVEAU || '/' || CHAMP_NIVEAU FROM INI_CONFIG "
                     "WHERE POSTE = '%' AND SESSION = '"
                     + user + "' AND FICHIER = 'VAREN' AND SECTION = 'VERSION'"),
              "0/3/3");
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE FICHIER = 'VAREN' AND CHAMP = 'NOUVCCC'"), "VRAI");
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE FICHIER = 'BRAVIC' AND CHAMP = 'NUMAUTO'"), "1");
    // Two keys of Varen.ini, one of BRAVIC.INI and the version row make four.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_CONFIG"), "4");

    // Files already there are not read again; a version already set is kept.
    test::writeFile(iniFolder() + "/Varen.ini", "[Varen]\r\nNouvCCC=FAUX\r\nAutre=1\r\n");
    t->exec("UPDATE INI_CONFIG SET CHAMP_VALEUR = '135' WHERE SECTION = 'VERSION'");
    {
        TGestionParam p("VAREN", "INI_CONFIG", appel.FConnexion_mod.get());
        p.chargerFichierIni();
    }
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE FICHIER = 'VAREN' AND CHAMP = 'NOUVCCC'"), "VRAI");
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE SECTION = 'VERSION'"), "135");
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_CONFIG"), "4");
}

TEST_F(GestionParamTest, ModelUpdateGoesThroughTheStore)
{
    setMode("O");
    TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
    // A value set by the user before the update. The update must keep it while adding
    // INIPESEE/MACH_CLAS and the version.
    p.WriteString("VAREN", "NOUVCCC", "VRAI");  // the user's own choice
    p.majModele();
    EXPECT_EQ(p.ReadString("VERSION", "NUMERO", ""), "135");
    EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", ""), "VRAI");
    EXPECT_EQ(p.ReadString("INIPESEE", "MACH_CLAS", ""), "FAUX");
    EXPECT_EQ(others("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE SECTION = 'VERSION' AND CHAMP = 'NUMERO'"), "135");
}

// ---------------------------------------------------------------------------------------
// Several programs start at once on a database nobody used yet: each first facade finds the
// tables missing and sets out to make them.

bool attendreFichier(const QString& chemin, int ms)
{
    // Polls every 2 ms until the file exists and returns false once more than ms milliseconds have
    // passed. The last wait can therefore run up to one poll beyond the limit.
    QElapsedTimer montre;
    montre.start();
    while (!QFile::exists(chemin)) {
        if (montre.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Runs in the child processes only: connect, say so, wait for the signal, then the facade.
TEST(GestionParamPlusieursProcessus, ChildSide)
{
    const QString nom = qEnvironmentVariable("VAREN_PARAM_ENFANT_BASE");
    // Outside a parent run the variable is empty, so an ordinary test run skips this side.
    if (nom.isEmpty())
        GTEST_SKIP() << "started by GestionParamPlusieursProcessus.*";
    test::ScriptedSession session;
    test::registerDatabase(nom);
    Appel appel;  // the test's call of the library
    appel.connecter();
    ASSERT_FALSE(EstModeDegrade(appel));
    QFile pret(qEnvironmentVariable("VAREN_PARAM_ENFANT_PRET"));
    // The empty ready file tells the parent that this child is connected. The child then waits up
    // to 60 seconds for the start file, so that all four build their facade at about the same
    // moment.
    ASSERT_TRUE(pret.open(QIODevice::WriteOnly));
    pret.close();
    ASSERT_TRUE(attendreFichier(qEnvironmentVariable("VAREN_PARAM_DEPART"), 60000));
    {
        TGestionParam p("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        // Whether the mode row existed or was made by one of the four, the mode is N, and the key
        // is missing, so its default is returned.
        EXPECT_EQ(p.getMode(), "N");
        EXPECT_EQ(p.ReadString("VAREN", "NOUVCCC", "FAUX"), "FAUX");
    }
    appel.libererConnexion();
    // A concurrent creation must stay silent: any dialog message fails the child and, through its
    // exit code, the parent.
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
}

TEST(GestionParamPlusieursProcessus, FourProgramsMakeTheTablesOnceAndQuietly)
{
    if (test::TempDatabase::onServer())
        GTEST_SKIP() << "about the embedded engine";
    const struct {
        const char* nom;
        bool ligneMode;  // the mode row is there already, as in a demonstration database
    } cas[] = {{"mode row there", true}, {"no mode row", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        test::TempDatabase t;
        t.applyHostSchema();
        if (c.ligneMode)
            t.exec("INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (1, 'MODE_GESTION_INI', 'N')");
        t.tr().commit();
        // The parent drops its own attachment before the children attach, and reconnects only
        // after all have finished.
        t.db().disconnect();

        const QString depart = t.path() + ".depart";
        QProcess enfants[4];
        QString prets[4];
        for (int i = 0; i < 4; ++i) {
            prets[i] = t.path() + QStringLiteral(".pret%1").arg(i);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VAREN_PARAM_ENFANT_BASE", t.name());
            env.insert("VAREN_PARAM_ENFANT_PRET", prets[i]);
            env.insert("VAREN_PARAM_DEPART", depart);
            enfants[i].setProcessEnvironment(env);
            enfants[i].setProcessChannelMode(QProcess::MergedChannels);
            // Each child is this same test executable, limited by the filter to the child side. It
            // learns the database, its ready file and the start file from the environment.
            enfants[i].start("/proc/self/exe", {"--gtest_filter=GestionParamPlusieursProcessus.ChildSide"});
        }
        for (const QString& pret : prets)
            EXPECT_TRUE(attendreFichier(pret, 60000));
        QFile f(depart);
        // Creating the start file releases all four children together, but only after every ready
        // file has appeared.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        for (QProcess& e : enfants) {
            ASSERT_TRUE(e.waitForFinished(120000));
            const QByteArray sortie = e.readAll();
            // The merged output is printed only when a child fails, to show what went wrong there.
            EXPECT_EQ(e.exitCode(), 0) << sortie.toStdString();
        }

        t.db().connect();
        t.tr().start();
        EXPECT_EQ(test::scalar(t.db(), t.tr(), kIniTables), "3");
        EXPECT_EQ(test::scalar(t.db(), t.tr(),
                               "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'INI_CONFIG_TMP' "
                               "AND RDB$FIELD_NAME = 'FLAG_MODIF'"),
                  "1");
        // Exactly one mode row with N, whichever of the four made it or found it.
        EXPECT_EQ(test::scalar(t.db(), t.tr(), "SELECT LIST(LICECODE || '=' || LICEENRG) FROM LICENCE"), "1=N");
    }
}

}  // namespace
