// varen definition: script files written and run through the registered database, as the
// editor's export and import buttons do.
#include "app/definition_command.h"
#include "app/export_command.h"
#include "platform/codepage.h"
#include "tests/export/export_fixture.h"

#include <QRegularExpression>

using namespace varen;
using test::Ligne;

namespace {

class DefinitionCommandTest : public test::ExportTest {
protected:
    // The command opens and ends its own connection, as an entry point does.
    void libere()
    {
        // Committing before dropping the data module ends the transaction, so the lines the test
        // added are there for the command's own connection.
        tr().commit();
        dm.reset();
        // The command connects by itself, so this process must not keep the connection open.
        contexte.libererConnexion();
    }
    int lance(const QStringList& args)
    {
        // Both buffers are cleared for each run, so each check sees that run's output alone.
        sortie.clear();
        erreur.clear();
        QTextStream out(&sortie), err(&erreur);
        // The result is the command's exit code: 0 on success, 1 for a failure with its message on
        // erreur, 2 for a usage error, as the tests below show.
        return runDefinitionCommand(args, out, err);
    }
    // The lines of a definition, one text per line, in position order.
    QStringList lignes(const QString& code)
    {
        db::Query q(&base(), &tr());
        // COALESCE turns each NULL into "<null>" or -1, so a missing value and an empty one
        // compare as different.
        q.setSql(
            "SELECT EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, COALESCE(EXPD_LIBELLE, '<null>'), "
            "COALESCE(EXPD_MASQUE, '<null>'), COALESCE(EXPD_LONGUEUR, -1), "
            "COALESCE(EXPD_EXPRESSION, '<null>') FROM EXPORTDETAIL WHERE EXPD_NOMFIC = '"
            + code + "' ORDER BY EXPD_POSITION");
        q.open();
        QStringList r;
        for (; !q.eof(); q.next()) {
            QStringList l;
            // The seven columns, in the order of the SELECT, joined with '|'.
            for (int i = 0; i < 7; ++i)
                l << q.field(i).asString();
            r << l.join('|');
        }
        return r;
    }
    QString sortie, erreur;
};

TEST_F(DefinitionCommandTest, ExportThenImportUnderAnotherCodeGivesTheSameLines)
{
    ouvrir();
    ajoute({.nomFic = "E",
            .position = 1,
            .table = "PESEE",
            .champ = "NO_BON",
            .libelle = "O'Neil",
            .format = "N",
            .masque = "cadreAvecZeros",
            .longueur = 8});
    ajoute({.nomFic = "E",
            .position = 2,
            .table = "PESEE",
            .champ = "SEXE",
            .libelle = "Sexe",
            .format = "A",
            .expression = "Resultat := CORRESPONDANCE('E', 'SEXE', ValeurInit);\r\nResultat := Resultat + 'é';"});
    // The lines as they were before the export; the lines imported under E2 must equal them.
    const QStringList attendu = lignes("E");
    ASSERT_EQ(attendu.size(), 2);
    libere();

    const QString chemin = dossier.path() + "/E.sql";
    ASSERT_EQ(lance({"export", "E", chemin}), 0) << erreur.toStdString();
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray octets = f.readAll();
    f.close();
    // The file is a series of INSERT statements, each opening with the column list.
    EXPECT_TRUE(octets.startsWith("INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, "));
    // A quote inside a label is doubled in the SQL literal.
    EXPECT_TRUE(octets.contains("'O''Neil'"));
    EXPECT_TRUE(octets.contains("'\xe9'"));  // Windows-1252
    EXPECT_TRUE(octets.endsWith("COMMIT ;\r\n"));

    // Each row's VALUES begins with the code, so replacing that text renames the whole definition
    // to E2 without touching the other values.
    octets.replace("VALUES ('E'", "VALUES ('E2'");
    const QString chemin2 = dossier.path() + "/E2.sql";
    QFile f2(chemin2);
    ASSERT_TRUE(f2.open(QIODevice::WriteOnly));
    f2.write(octets);
    f2.close();
    ASSERT_EQ(lance({"import", chemin2}), 0) << erreur.toStdString();

    // The command released its connection; the test reconnects to read, then commits and releases
    // again before the next command runs.
    contexte.connecter();
    EXPECT_EQ(lignes("E2"), attendu);
    tr().commit();
    contexte.libererConnexion();

    // Taken out, then read again from the same file: the same lines, the original kept.
    ASSERT_EQ(lance({"delete", "E2"}), 0) << erreur.toStdString();
    contexte.connecter();
    EXPECT_TRUE(lignes("E2").isEmpty());
    // Deleting E2 leaves the lines of E untouched.
    EXPECT_EQ(lignes("E"), attendu);
    tr().commit();
    contexte.libererConnexion();
    ASSERT_EQ(lance({"import", chemin2}), 0) << erreur.toStdString();
    contexte.connecter();
    EXPECT_EQ(lignes("E2"), attendu);
    // No dialog appears anywhere in the round trip.
    EXPECT_TRUE(session.dialogs->shown().empty());
}

TEST_F(DefinitionCommandTest, FailuresWriteNothingAndSayWhy)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    libere();
    const QString chemin = dossier.path() + "/absent.sql";
    // A code with no lines gives exit 1, and no file is created.
    EXPECT_EQ(lance({"export", "INCONNU", chemin}), 1);
    EXPECT_TRUE(erreur.contains("no definition 'INCONNU'"));
    EXPECT_FALSE(QFile::exists(chemin));

    // The path that was never written: the import fails with exit 1.
    EXPECT_EQ(lance({"import", chemin}), 1);
    EXPECT_TRUE(erreur.contains("no file"));

    // A script the database refuses: the module's message, and nothing kept.
    const QString faux = dossier.path() + "/faux.sql";
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION) VALUES ('E', '1');\r\nCOMMIT ;\r\n");
    f.close();
    // The database refuses this row; the module reports it in a dialog numbered by statement, and
    // the command exits 1.
    EXPECT_EQ(lance({"import", faux}), 1);
    ASSERT_EQ(session.dialogs->shown().size(), 1u);
    EXPECT_TRUE(session.dialogs->shown()[0].text.startsWith("Erreur d'Execution Script N° "));

    // A file holding other SQL runs none of it: the weighings stay, the command fails.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_EXPORT) VALUES ('E', '2', 'O');\r\n"
        "DELETE FROM EXPORTDETAIL;\r\nCOMMIT ;\r\n");
    f.close();
    EXPECT_EQ(lance({"import", faux}), 1);
    ASSERT_EQ(session.dialogs->shown().size(), 2u);
    EXPECT_TRUE(session.dialogs->shown()[1].text.contains("Instruction refusée"));
    EXPECT_TRUE(session.dialogs->shown()[1].text.contains("Ligne : 2 DELETE FROM EXPORTDETAIL"));
    contexte.connecter();
    EXPECT_EQ(lignes("E").size(), 1);
    tr().commit();
    contexte.libererConnexion();

    // An export without a file path and an unknown subcommand are both usage errors, exit 2, with
    // the usage text on erreur.
    EXPECT_EQ(lance({"export", "E"}), 2);
    EXPECT_EQ(lance({"frobnicate"}), 2);
    EXPECT_TRUE(erreur.contains("usage: varen definition"));
}

// The codes the shell's completion offers, and a delete that names nothing is a failure.
TEST_F(DefinitionCommandTest, ListGivesEachCodeOnceAndDeleteOfAnUnknownCodeFails)
{
    ouvrir();
    ajoute({.nomFic = "B", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    ajoute({.nomFic = "A", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    ajoute({.nomFic = "A", .position = 2, .table = "PESEE", .champ = "SEXE"});
    libere();
    ASSERT_EQ(lance({"list"}), 0) << erreur.toStdString();
    // A has two lines yet is listed once; codes come sorted, one per line.
    EXPECT_EQ(sortie, "A\nB\n");

    EXPECT_EQ(lance({"delete", "C"}), 1);
    EXPECT_TRUE(erreur.contains("no definition 'C'")) << erreur.toStdString();
    // A failed delete reports no deletion.
    EXPECT_FALSE(sortie.contains("deleted"));
    ASSERT_EQ(lance({"delete", "A"}), 0) << erreur.toStdString();
    ASSERT_EQ(lance({"list"}), 0);
    EXPECT_EQ(sortie, "B\n");
    // list takes no argument: one given is a usage error.
    EXPECT_EQ(lance({"list", "B"}), 2);
}

TEST_F(DefinitionCommandTest, CreateDetailMakesTheReferenceDefinitionOnce)
{
    ouvrir();
    libere();
    // The database has no DETAIL yet, so the first run builds it.
    ASSERT_EQ(lance({"create-detail"}), 0) << erreur.toStdString();
    EXPECT_TRUE(sortie.contains("DETAIL ready"));
    contexte.connecter();
    const QStringList premiere = lignes("DETAIL");
    EXPECT_GT(premiere.size(), 20);
    // Position 2 as lignes formats it: table, field, empty label, mask, length 10, no expression.
    EXPECT_TRUE(premiere.contains(QStringLiteral("2|PESEE|NO_BON||cadreAvecZeros|10|<null>")))
        << premiere.join('\n').toStdString();
    tr().commit();
    contexte.libererConnexion();

    // The second run finds DETAIL and leaves its lines exactly as they were.
    ASSERT_EQ(lance({"create-detail"}), 0);
    EXPECT_TRUE(sortie.contains("already there"));
    contexte.connecter();
    EXPECT_EQ(lignes("DETAIL"), premiere);
    EXPECT_TRUE(session.dialogs->shown().empty());
}

// The files the demonstration installs are in the exact form the editor writes, and run.
TEST_F(DefinitionCommandTest, DemoDefinitionFilesReadBackIdenticallyAndExport)
{
    ouvrir({}, 30);
    libere();
    for (const QString& code : {QStringLiteral("DEMO_EXPORT"), QStringLiteral("DEMO_EXPORT_LOT")}) {
        const QString source = QStringLiteral(VAREN_DEMO_DIR "/") + code + QStringLiteral(".sql");
        ASSERT_EQ(lance({"import", source}), 0) << erreur.toStdString();
        const QString retour = dossier.path() + u'/' + code + QStringLiteral(".sql");
        // Import then export must give back the installed file byte for byte.
        ASSERT_EQ(lance({"export", code, retour}), 0) << erreur.toStdString();
        QFile a(source), b(retour);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << code.toStdString();

        const QString csv = dossier.path() + u'/' + code + QStringLiteral(".csv");
        QString o, e;
        QTextStream out(&o), err(&e);
        // The criteria give dates as day/month/year; ENTETE=O puts a header in l[0], so l[1] is
        // the first data row.
        ASSERT_EQ(runExportCommand({code, "=;DATEDEB=01/01/1980;DATEFIN=31/12/2100;ENTETE=O", csv}, out, err,
                                   QStringLiteral(VAREN_EXPORT_LIBRARY)),
                  0)
            << e.toStdString();
        const QStringList l = platform::readAnsiTextLines(csv);
        ASSERT_GE(l.size(), 2);
        // Bon, tuerie, date, article, sex through CORRESPONDANCE, cold weight "0.00", hot weight by script.
        const QString ligne = code.endsWith("_LOT") ? l[1].section(';', 1) : l[1];
        EXPECT_TRUE(QRegularExpression(R"(^\d{8};\d{6};\d\d/\d\d/\d{4};.{20};[12];\d+[,.]\d\d; *\d+[,.]\d kg;$)")
                        .match(ligne)
                        .hasMatch())
            << ligne.toStdString();
    }
}

// A demonstration database switched to database mode (LICENCE row 1 set to O) before any
// program used it: the first command makes the parameter tables on its way and does its work.
TEST_F(DefinitionCommandTest, CreateDetailOnADatabaseSwitchedToDatabaseModeBeforeAnyUse)
{
    const QString chemin = dossier.path() + "/site.fdb";
    // A new demonstration database at chemin, not yet opened by any program.
    demo::createDemoDatabase(chemin, demo::DemoOptions{5, 2, 1});
    {
        db::Database d(chemin);
        d.params() = demo::demoConnectionParams();
        d.connect();
        db::Transaction t(&d);
        db::Query q(&d, &t);
        // LICENCE row 1 is switched before any command has used the database.
        q.setSql("UPDATE LICENCE SET LICEENRG = 'O' WHERE LICECODE = 1");
        q.execSql();
        t.commit();
        d.disconnect();
    }
    // The command finds its database through these registry values, so they point it at the new
    // file.
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
    key.writeString("nom_base", chemin);
    key.writeString("nom_user", "SYSDBA");
    key.writeString("mot_passe", "masterkey");

    ASSERT_EQ(lance({"create-detail"}), 0) << erreur.toStdString();
    // The first run reports the definition ready, the second finds it already there.
    EXPECT_EQ(sortie, "definition DETAIL ready\n");
    ASSERT_EQ(lance({"create-detail"}), 0) << erreur.toStdString();
    EXPECT_EQ(sortie, "definition DETAIL already there\n");
    // No message of any kind, not only no dialog.
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
}

}  // namespace
