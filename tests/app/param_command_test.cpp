// varen param on a real embedded database, in file mode and in database mode.
#include "app/demo/demo_database.h"
#include "app/param_command.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "tests/support/sql.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace varen;

namespace {

struct CommandRun {
    int code;
    QString out, err;
};

class ParamCommandTest : public ::testing::Test {
protected:
    // Skips when the tests run against a server. Otherwise it creates a temporary embedded
    // database with the host schema and commits it, then writes the connection entries that the
    // command reads from the registry. Finally it restarts the test's transaction for its own
    // queries.
    void SetUp() override
    {
        if (test::TempDatabase::onServer())
            GTEST_SKIP() << "the embedded route is enough here";
        t = std::make_unique<test::TempDatabase>();
        t->applyHostSchema();
        t->tr().commit();
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
        key.writeString("nom_base", t->path());
        key.writeString("nom_user", "SYSDBA");
        key.writeString("mot_passe", "masterkey");
        t->tr().start();
    }

    // The streams are flushed before the strings are read. After each call, the only non-system
    // attachment allowed is the test's own, so a command that keeps its connection open fails
    // here.
    CommandRun param(const QStringList& args)
    {
        CommandRun r;
        QTextStream out(&r.out), err(&r.err);
        r.code = runParamCommand(args, out, err);
        out.flush();
        err.flush();
        // The command's call ends with it: only the test's own attachment is left.
        EXPECT_EQ(scalar("select count(*) from mon$attachments where mon$attachment_id <> current_connection"
                         " and mon$system_flag = 0"),
                  "0")
            << "the connection is released";
        return r;
    }
    // Commits the test's pending work, keeping the transaction, before reading a single value.
    QString scalar(const QString& sql)
    {
        t->tr().commitRetaining();
        return test::scalar(t->db(), t->tr(), sql);
    }
    // Creates any missing parent folders before writing the file.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // session.dialogs records the dialogs and messages raised during a test, so the tests can
    // require that none appeared.
    test::ScriptedSession session;
    std::unique_ptr<test::TempDatabase> t;
};

// Cases: no subcommand, an unknown one, a missing key, an extra value, --default with no value, an
// empty section, --force on set, import with no file or with two, an argument to update-model, and
// an unknown option. Each must fail with status 2 and the usage text before any dialog or
// parameter table appears.
TEST_F(ParamCommandTest, BadArgumentsAreRefusedBeforeAnythingOpens)
{
    const QStringList cases[] = {
        {},
        {"frob"},
        {"get", "Varen.ini", "VAREN"},
        {"set", "Varen.ini", "VAREN", "NOUVCCC"},
        {"get", "Varen.ini", "VAREN", "NOUVCCC", "--default"},
        {"get", "Varen.ini", "", "NOUVCCC"},
        {"set", "Varen.ini", "VAREN", "NOUVCCC", "VRAI", "--force"},
        {"import"},
        {"import", "a.ini", "b.ini"},
        {"update-model", "now"},
        {"get", "Varen.ini", "VAREN", "NOUVCCC", "--bogus"},
    };
    for (const QStringList& args : cases) {
        const CommandRun r = param(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("varen param: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: varen param get FILE SECTION KEY")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_TRUE(session.dialogs->shown().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'INI_CONFIG'"), "0");
}

TEST_F(ParamCommandTest, FileModeWorksOnTheIniFile)
{
    CommandRun r = param({"set", "Varen.ini", "Varen", "NouvCCC", "VRAI"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = platform::iniFolder() + "/VAREN.INI";
    // The file name is upper-cased and its extension dropped ("Varen.ini" becomes VAREN, stored in
    // VAREN.INI), while the section and key are echoed as typed.
    EXPECT_EQ(r.out, "VAREN [Varen] NouvCCC = VRAI (file " + file + ")\n");
    // Reading back with upper-case section and key finds the value, since the file is read without
    // regard to case.
    EXPECT_EQ(platform::IniFile(file).ReadString("VAREN", "NOUVCCC", ""), "VRAI");
    // The first use made the tables and the mode row, and committed them.
    EXPECT_EQ(scalar("SELECT LICEENRG FROM LICENCE WHERE LICECODE = 1"), "N");

    // The file may be named without its extension, and the section and key in any case.
    r = param({"get", "VAREN", "varen", "nouvccc"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "VRAI\n");
    // An unset key fails with status 1 unless --default supplies a value, in which case it
    // succeeds and prints that value.
    r = param({"get", "Varen.ini", "Varen", "Absent"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("VAREN [Varen] Absent is not set (file " + file + ")")) << r.err.toStdString();
    r = param({"get", "Varen.ini", "Varen", "Absent", "--default", "FAUX"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "FAUX\n");

    writeFile(platform::iniFolder() + "/BRAVIC.ini", "[A]\r\nb=1\r\n");
    // Import and update-model only work in database mode; in file mode both fail with status 1 and
    // no message dialog.
    for (const QStringList& args : {QStringList{"import", "BRAVIC.ini"}, QStringList{"update-model"}}) {
        r = param(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("this needs database mode")) << r.err.toStdString();
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
}

// The database cannot be opened: the value goes to the INI file, as the facade always
// did, and the command says so instead of letting it pass for the database's.
TEST_F(ParamCommandTest, AnUnreachableDatabaseIsSaidWhenTheFileTakesTheValue)
{
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
        // Points the registry at a path that does not exist; the key object ends with the block,
        // before the command runs.
        key.writeString("nom_base", t->path() + ".absente");
    }
    const QString file = platform::iniFolder() + "/VAREN.INI";
    CommandRun r = param({"set", "Varen.ini", "Varen", "NouvCCC", "VRAI"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Status 0, since the value was written, but the error stream says where it went.
    EXPECT_EQ(r.err, "varen param set: database not reachable: written to " + file + "\n");
    EXPECT_EQ(platform::IniFile(file).ReadString("VAREN", "NOUVCCC", ""), "VRAI");
    r = param({"get", "Varen.ini", "Varen", "NouvCCC"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "VRAI\n");
    EXPECT_EQ(r.err, "varen param get: database not reachable: read from " + file + "\n");
}

TEST_F(ParamCommandTest, DatabaseModeWorksOnTheStore)
{
    // An empty --default still succeeds and makes the parameter tables. Setting LICEENRG to 'O'
    // then switches the site to database mode.
    ASSERT_EQ(param({"get", "Varen.ini", "X", "Y", "--default", ""}).code, 0);  // makes the tables
    t->exec("UPDATE LICENCE SET LICEENRG = 'O' WHERE LICECODE = 1");

    CommandRun r = param({"set", "Varen.ini", "IniPesee", "Mach_Clas", "VRAI"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("VAREN [IniPesee] Mach_Clas = VRAI (database, poste ")) << r.out.toStdString();
    // The file, section and key are stored upper-cased in INI_CONFIG.
    EXPECT_EQ(scalar("SELECT CHAMP_VALEUR FROM INI_CONFIG WHERE FICHIER = 'VAREN' AND SECTION = 'INIPESEE' "
                     "AND CHAMP = 'MACH_CLAS'"),
              "VRAI");
    r = param({"get", "Varen", "INIPESEE", "MACH_CLAS"});
    EXPECT_EQ(r.out, "VRAI\n");
    EXPECT_EQ(param({"get", "Varen", "INIPESEE", "ABSENT"}).code, 1);

    QTemporaryDir dir;
    const QString ini = dir.filePath("Tolsan.ini");
    // The Trop value is 300 characters long and is refused. The import ends with status 1 and one
    // message dialog, and the other two keys are stored.
    writeFile(ini, "[Proxy]\r\nHote=p\r\nTrop=" + QByteArray(300, 'x') + "\r\nPort=8080\r\n");
    r = param({"import", ini});
    EXPECT_EQ(r.code, 1);  // one key refused
    EXPECT_TRUE(r.out.startsWith("Imported " + ini + " as TOLSAN for poste ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("1 key(s) refused")) << r.err.toStdString();
    ASSERT_EQ(session.dialogs->messages().size(), 1);
    EXPECT_TRUE(
        session.dialogs->messages()[0].startsWith("Erreur Intégration fichier INI : section (Proxy) champ(Trop)"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INI_CONFIG WHERE FICHIER = 'TOLSAN'"), "2");

    // Importing the same file name again with new content imports nothing unless --force is given;
    // after --force the new value is read back.
    writeFile(ini, "[Proxy]\r\nHote=q\r\n");
    r = param({"import", ini});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains("nothing imported")) << r.out.toStdString();
    r = param({"import", ini, "--force"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(param({"get", "TOLSAN.INI", "proxy", "hote"}).out, "q\n");

    // A missing INI file fails with status 1.
    r = param({"import", dir.filePath("absent.ini")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no INI file")) << r.err.toStdString();
}

// A site moved to database mode the way the README says, on a demonstration database no
// program has used yet: whichever command comes first makes the parameter tables and works.
TEST_F(ParamCommandTest, DatabaseModeSetBeforeAnyUseWorksWhateverTheFirstCommand)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Tolsan.ini"), "[Proxy]\r\nHote=p\r\n");
    // For set and import, the count proves the row was stored. Get and update-model need not add
    // rows, so their query adds 1 to stay positive and the check rests on the three-table count
    // instead.
    const struct {
        QStringList args;
        QString out;  // what the output starts with
        const char* afterwards;  // a count that tells the command did its work
    } cases[] = {
        {{"set", "Varen.ini", "Varen", "NouvCCC", "VRAI"},
         "VAREN [Varen] NouvCCC = VRAI (database, poste ",
         "SELECT COUNT(*) FROM INI_CONFIG WHERE CHAMP = 'NOUVCCC' AND CHAMP_VALEUR = 'VRAI'"},
        {{"get", "Varen.ini", "Varen", "NouvCCC", "--default", "FAUX"},
         "FAUX\n",
         "SELECT COUNT(*) + 1 FROM INI_CONFIG"},
        {{"import", dir.filePath("Tolsan.ini")},
         "Imported ",
         "SELECT COUNT(*) FROM INI_CONFIG WHERE FICHIER = 'TOLSAN' AND CHAMP = 'HOTE'"},
        {{"update-model"}, "Parameter model brought up to date\n", "SELECT COUNT(*) + 1 FROM INI_CONFIG"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Each case gets a fresh database, demo1.fdb, demo2.fdb and so on, so every command is the
        // first ever run on its database.
        const QString path = dir.filePath(QStringLiteral("demo%1.fdb").arg(++n));
        // Five weighings over two days, then switched to database mode through its own connection
        // and committed before the registry points at it.
        demo::createDemoDatabase(path, demo::DemoOptions{5, 2, 1});
        {
            db::Database d(path);
            d.params() = demo::demoConnectionParams();
            d.connect();
            db::Transaction tr(&d);
            db::Query q(&d, &tr);
            q.setSql("UPDATE LICENCE SET LICEENRG = 'O' WHERE LICECODE = 1");
            q.execSql();
            tr.commit();
            d.disconnect();
        }
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
        key.writeString("nom_base", path);

        const CommandRun r = param(c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();

        db::Database d(path);
        d.params() = demo::demoConnectionParams();
        d.connect();
        db::Transaction tr(&d);
        auto count = [&](const QString& sql) {
            db::Query q(&d, &tr);
            q.setSql(sql);
            q.open();
            return q.field(0).asInteger();
        };
        // Whatever the command, all three parameter tables must exist afterwards.
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                        "('INI_CONFIG', 'INI_CONFIG_TMP', 'INI_CONFIG_ARCH')"),
                  3);
        EXPECT_GT(count(c.afterwards), 0);
        tr.commit();
        d.disconnect();
        // And the next command finds everything in place.
        EXPECT_EQ(param({"get", "Varen.ini", "Varen", "Absent", "--default", "x"}).out, "x\n");
    }
}

}  // namespace
