// The connection module: registry route, path dialog route, degraded mode, version records.
#include "infrastructure/Connexion_mod.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/dialogs/console_dialogs.h"
#include "tests/support/sql.h"
#include "tests/support/temp_database.h"
#include "tests/support/terminal.h"
#include "tests/support/user_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace varen;
using platform::PromptOutcome;

namespace {

// The defaulted equality compares all three lines, so one EXPECT_EQ checks base, user and password
// together.
struct RegistryValues {
    QString base, user, password;
    bool operator==(const RegistryValues&) const = default;
};

// Opens the key without creating it. The tests expect base to read as "" when nothing was ever
// remembered.
RegistryValues readRegistry()
{
    platform::RegistryKey key;
    key.openKey(kCleRegistreVaren, false);
    return {key.readString("nom_base"), key.readString("nom_user"), key.readString("mot_passe")};
}

// Creates the key if needed. Because ASSERT_TRUE is inside a void helper, a failure returns from
// this helper only, not from the calling test.
void writeRegistry(const RegistryValues& v)
{
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
    key.writeString("nom_base", v.base);
    key.writeString("nom_user", v.user);
    key.writeString("mot_passe", v.password);
}

class ConnexionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On a server build the fixture skips every test before any temporary database is made.
        if (test::TempDatabase::onServer())
            GTEST_SKIP() << "the embedded route is enough here";
        t = std::make_unique<test::TempDatabase>();
        t->applyHostSchema();
        // The schema is committed and the test's connection dropped, so that the module's own
        // connection sees the tables and finds the file free.
        t->tr().commit();
        t->db().disconnect();  // the module makes its own connection
    }
    void TearDown() override
    {
        // Releases only when a module was created. ArretConnexion is reset because the same Appel
        // object is checked by the next assertions.
        if (appel.FConnexion_mod.get())
            appel.libererConnexion();
        appel.ArretConnexion = false;
    }
    std::unique_ptr<test::TempDatabase> t;
    // The scripted session queues the answers given to prompts and records every dialog and
    // message shown.
    test::ScriptedSession session;
    // The test's own call of the library.
    Appel appel;
};

TEST_F(ConnexionTest, FirstUseAsksForThePathAndRemembersIt)
{
    session.dialogs->answerPrompt(PromptOutcome::Accepted, t->path());
    appel.connecter();
    ASSERT_NE(appel.FConnexion_mod.get(), nullptr);
    EXPECT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_TRUE(appel.FConnexion_mod->IBTransaction1.active());
    EXPECT_FALSE(appel.FConnexion_mod->modeDegrade);
    EXPECT_FALSE(EstModeDegrade(appel));
    // With no registry entry, the accepted path is stored together with the default user and
    // password the module fills in.
    EXPECT_EQ(readRegistry(), (RegistryValues{t->path(), "SYSDBA", "vintrokel"}));
    ASSERT_EQ(session.dialogs->shown().size(), 1u);
    const auto& prompt = session.dialogs->shown()[0].request;
    EXPECT_EQ(prompt.caption, "Chemin de La Base Varen");
    EXPECT_EQ(prompt.acceptText, "OK");
    EXPECT_EQ(prompt.cancelText, "ARRETER");
}

TEST_F(ConnexionTest, RegistryRouteUsesItsOwnUserLinesEvenEmpty)
{
    writeRegistry({t->path(), "", ""});
    appel.connecter();
    EXPECT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    // Empty user and password lines in the registry are passed on as they are, not replaced by the
    // defaults, and no dialog appears.
    EXPECT_EQ(appel.FConnexion_mod->IBDatabase1.params(), (QStringList{"USER_NAME=", "PASSWORD="}));
    EXPECT_TRUE(session.dialogs->shown().empty());
}

TEST_F(ConnexionTest, RegistryPathThatFailsStopsTheCall)
{
    const RegistryValues bad{t->path() + ".missing", "SYSDBA", "x"};
    writeRegistry(bad);
    appel.connecter();
    EXPECT_FALSE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_TRUE(appel.FConnexion_mod->modeDegrade);
    EXPECT_TRUE(appel.ArretConnexion);
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(".missing")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "Erreur ouverture base de données, Voir Base de Registre");
    // A bad path from the registry is left unchanged. There are two messages: the first names the
    // path, the second points to the registry.
    EXPECT_EQ(readRegistry(), bad);
}

TEST_F(ConnexionTest, EmptyPathIsRefusedAndNeverRemembered)
{
    // The empty answer produces one error message and the prompt is asked again. Cancelled then
    // stops the call, and nothing is written to the registry.
    session.dialogs->answerPrompt(PromptOutcome::Accepted, "");
    session.dialogs->answerPrompt(PromptOutcome::Cancelled);  // ARRETER
    appel.connecter();
    EXPECT_EQ(session.dialogs->messages(), QStringList{"Erreur ouverture base de données"});
    EXPECT_TRUE(appel.ArretConnexion);
    EXPECT_TRUE(appel.FConnexion_mod->modeDegrade);
    EXPECT_FALSE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_EQ(readRegistry().base, "");
}

TEST_F(ConnexionTest, ClosingTheDialogRetriesTheLastPathThenDegradedSurvivesSuccess)
{
    session.dialogs->answerPrompt(PromptOutcome::Accepted, "/nowhere/x.fdb");
    // Closed retries the last typed path, which gives the second failure message. The third answer
    // succeeds, but modeDegrade stays set.
    session.dialogs->answerPrompt(PromptOutcome::Closed);  // retries /nowhere/x.fdb
    session.dialogs->answerPrompt(PromptOutcome::Accepted, t->path());
    appel.connecter();
    EXPECT_EQ(session.dialogs->messages(),
              (QStringList{"Erreur ouverture base de données", "Erreur ouverture base de données"}));
    EXPECT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_TRUE(appel.FConnexion_mod->modeDegrade);  // a failed attempt is not forgotten
    EXPECT_FALSE(appel.ArretConnexion);
    EXPECT_EQ(readRegistry().base, t->path());
}

// On a terminal whose input has ended, nobody can answer the path question: the call
// stops asking and goes on degraded, as with "ARRETER", instead of asking forever.
TEST_F(ConnexionTest, EndOfInputOnTheConsoleStopsAskingForThePath)
{
    test::PseudoTerminal terminal(80, false);
    ASSERT_TRUE(terminal.ok());
    std::FILE* sortie = std::tmpfile();
    platform::ScopedDialogs console(std::make_unique<platform::ConsoleDialogs>(terminal.input(), sortie));
    // Ctrl-D on the pseudo-terminal ends its input, as if the user could no longer answer.
    terminal.type("\x04");
    appel.connecter();
    EXPECT_TRUE(appel.ArretConnexion);
    EXPECT_TRUE(EstModeDegrade(appel));
    EXPECT_FALSE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_EQ(readRegistry().base, "");
    std::fflush(sortie);
    // Less than 400 bytes of output shows that the question was printed once and not repeated in a
    // loop.
    EXPECT_LT(std::ftell(sortie), 400) << "one question, one answer";
    std::fclose(sortie);
}

// A settings file that other accounts can read (an older version's, or widened by hand)
// still opens the database; the console says so once, however many calls read it.
TEST_F(ConnexionTest, ASettingsFileOthersCanReadStillServesWithOneWarningOnTheConsole)
{
    writeRegistry({t->path(), "SYSDBA", "masterkey"});
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKey(kCleRegistreVaren));
    // Mode 0644 lets other accounts read the settings file, which is the case that should trigger
    // the warning.
    ASSERT_EQ(::chmod(QFile::encodeName(key.location()).constData(), 0644), 0);
    std::FILE* entree = std::tmpfile();
    std::FILE* sortie = std::tmpfile();
    platform::ScopedDialogs console(std::make_unique<platform::ConsoleDialogs>(entree, sortie));
    // Two connect and release rounds check that the warning appears once, not once per call.
    for (int fois = 0; fois < 2; ++fois) {
        appel.connecter();
        EXPECT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
        appel.libererConnexion();
    }
    std::fflush(sortie);
    std::rewind(sortie);
    char texte[2048] = {};
    const size_t n = std::fread(texte, 1, sizeof texte - 1, sortie);
    std::fclose(sortie);
    std::fclose(entree);
    const QString affiche = QString::fromLocal8Bit(texte, qsizetype(n));
    EXPECT_EQ(affiche.count(QStringLiteral("Avertissement : le fichier ")), 1) << affiche.toStdString();
    EXPECT_TRUE(affiche.contains(key.location()
                                 + QStringLiteral(" (base de données, utilisateur et mot de passe) "
                                                  "est lisible par d'autres comptes")))
        << affiche.toStdString();
    EXPECT_FALSE(affiche.contains(QStringLiteral("masterkey")));
}

// The connection's error messages name the database, never its password.
TEST_F(ConnexionTest, AFailedConnectionNeverShowsThePassword)
{
    // A missing local file and two names pointing at unreachable hosts each fail in a different
    // way. Each failure's messages are checked for the password.
    for (const QString& base : {t->path() + ".absente", QStringLiteral("localhost/1:/nowhere/x.fdb"),
                                QStringLiteral("no-such-host.invalid:/nowhere/x.fdb")}) {
        SCOPED_TRACE(base.toStdString());
        writeRegistry({base, "SYSDBA", "s3cr3t-XYZ"});
        appel.connecter();
        EXPECT_TRUE(EstModeDegrade(appel));
        const QStringList messages = session.dialogs->messages();
        ASSERT_FALSE(messages.isEmpty());
        for (const QString& m : messages)
            EXPECT_FALSE(m.contains(QStringLiteral("s3cr3t"))) << m.toStdString();
        appel.libererConnexion();
        // Reset between rounds so that each registry value starts a fresh connection attempt.
        appel.ArretConnexion = false;
    }
}

TEST_F(ConnexionTest, VersionRecords)
{
    writeRegistry({t->path(), "SYSDBA", "masterkey"});
    appel.connecter();
    TFConnexion_mod& m = *appel.FConnexion_mod;
    // A program with no version record reads as 0.
    EXPECT_EQ(m.LectVersion("EXPORTVAREN"), 0);

    std::int16_t version = 0;
    // EcritVersion raises the passed version by one and stores it: 0 becomes 1. PESEE, starting at
    // 4, becomes 5 and then 6 over the two calls below.
    EXPECT_TRUE(m.EcritVersion("EXPORTVAREN", version));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(m.LectVersion("EXPORTVAREN"), 1);
    // For EXPORTVAREN the label column stays null, while for PESEE it holds LibelleProgramme's
    // label.
    EXPECT_TRUE(m.IBD_Verscript.fieldByName("VERSLIBE").isNull());

    std::int16_t pesee = 4;
    EXPECT_TRUE(m.EcritVersion("PESEE", pesee));
    EXPECT_EQ(m.IBD_Verscript.fieldByName("VERSLIBE").asString(), LibelleProgramme("PESEE"));
    EXPECT_FALSE(LibelleProgramme("PESEE").isEmpty());
    EXPECT_TRUE(LibelleProgramme("pesee").isEmpty());  // exact match only
    EXPECT_TRUE(m.EcritVersion("PESEE", pesee));
    EXPECT_EQ(m.LectVersion("PESEE"), 6);

    // The caller commits: the entry point's release does.
    appel.libererConnexion();
    EXPECT_EQ(appel.FConnexion_mod.get(), nullptr);
    EXPECT_TRUE(EstModeDegrade(appel));
    appel.connecter();
    EXPECT_EQ(appel.FConnexion_mod->LectVersion("PESEE"), 6);
}

TEST_F(ConnexionTest, VersionThatCannotBeWrittenSaysSo)
{
    // A trigger that raises REFUS makes every write to VERSCRIPT fail.
    test::creerRefus(*t, {.exception = "REFUS",
                          .declencheur = "VERSCRIPT_REFUS",
                          .table = "VERSCRIPT",
                          .message = "VERSCRIPT is read-only here"});
    writeRegistry({t->path(), "SYSDBA", "masterkey"});
    appel.connecter();
    std::int16_t version = 3;
    EXPECT_FALSE(appel.FConnexion_mod->EcritVersion("PESEE", version));
    // The version is still raised from 3 to 4 even though the write was refused and EcritVersion
    // returned false.
    EXPECT_EQ(version, 4);
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Erreur : ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("VERSCRIPT is read-only here"));
    EXPECT_TRUE(messages[0].endsWith(" Maj Table VERSCRIPT"));
}

// A freshly made Appel has no module, and EstModeDegrade treats that as degraded.
TEST(ConnexionState, NoModuleMeansDegraded)
{
    Appel appel;
    ASSERT_EQ(appel.FConnexion_mod.get(), nullptr);
    EXPECT_TRUE(EstModeDegrade(appel));
}

}  // namespace
