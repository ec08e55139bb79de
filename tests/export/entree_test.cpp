// ExportVAREN_Exp called through dlopen exactly as a host calls it: the host's counted
// UTF-16 strings, the result slot, error texts instead of exceptions, and a teardown that
// leaves no attachment or transaction behind.
#include "app/export_command.h"
#include "tests/export/hote_fixture.h"
#include "tests/support/terminal.h"

#include <unistd.h>

using namespace varen;

namespace {

using test::libereHote;
using test::longueur;

class EntreeTest : public test::HoteExportTest {};

TEST_F(EntreeTest, WritesTheFileAndReturnsAnEmptyResult)
{
    struct Cas {
        QString code, options;
        int lignes;
    };
    const std::vector<Cas> cas = {
        {"E", "", pesees},
        {"E", ";ENTETE=O", pesees + 1},
        {"E", ";ENTETE=o", pesees},
        {"E_LOT", ";ENTETE=O", lots + 1},
        {"E", ";PBON=nimporte", pesees},  // not a key the export reads
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(appel(c.code, periode + c.options, fichier), "") << qPrintable(c.code + c.options);
        const QStringList l = lignes();
        EXPECT_EQ(l.size(), c.lignes) << qPrintable(c.code + c.options);
        if (c.options.contains("ENTETE=O")) {
            EXPECT_EQ(l.value(0), "NO_BON    ;NO_TUERIE ;NO_PESEE  ;");
        }
    }
    ASSERT_GT(pesees, lots) << "the demonstration needs lots of several weighings";
}

TEST_F(EntreeTest, FailuresComeBackAsText)
{
    const QString absent = dossier.path() + "/absent/export.txt";
    struct Cas {
        QString code, sousParam, chemin, debut;
        bool fichierVide;
    };
    const std::vector<Cas> cas = {
        {"INCONNU", periode, fichier, "Type d'exportation iniexistante", false},
        {"", "", "", "Type d'exportation iniexistante", false},
        {"e", periode, fichier, "Type d'exportation iniexistante", false},
        {"E", "=;DATEFIN=31/12/2040", fichier, "EConvertError -- ", true},
        {"E", "=;DATEDEB=99/99/9999;DATEFIN=31/12/2040", fichier, "EConvertError -- ", true},
        {"E", periode, absent, "EInOutError -- ", false},
        // A filter that breaks the statement: shown, the file emptied, and an error back.
        {"E", periode + ";PUSAG=IN (", fichier, "EIBInterBaseError -- ", true},
    };
    for (const Cas& c : cas) {
        QFile::remove(fichier);
        const QString r = appel(c.code, c.sousParam, c.chemin);
        EXPECT_TRUE(r.startsWith(c.debut)) << qPrintable(c.code + " -> " + r);
        EXPECT_EQ(QFile::exists(fichier), c.fichierVide) << qPrintable(c.code);
        if (c.fichierVide) {
            EXPECT_EQ(QFileInfo(fichier).size(), 0);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dossier.path() + "/absent"));
}

// The run window shows as the call creates it, before the code is looked up: on a
// terminal, its line appears (and is cleared when the call ends) even for an unknown code.
TEST_F(EntreeTest, TheRunWindowShowsBeforeTheCodeIsLookedUp)
{
    test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    QByteArray vu;
    {
        test::StderrOnTerminal surTerminal(terminal);
        EXPECT_EQ(appel("INCONNU", periode, fichier), "Type d'exportation iniexistante");
        vu = terminal.read();
    }
    EXPECT_TRUE(vu.startsWith("\rExportation : \x1b[K")) << vu.toStdString();
    EXPECT_TRUE(vu.endsWith("\r\x1b[K")) << vu.toStdString();
}

// An export with DEBUG on a console shows both statements on standard error, and never
// the registered password (the embedded engine does not check it, so it may be anything).
TEST_F(EntreeTest, DebugOnTheConsoleShowsTheStatementsAndNoPassword)
{
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren));
        key.writeString("mot_passe", "s3cr3t-XYZ");
    }
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int sauve = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    const QString resultat = appel("E", periode + ";DEBUG=O", fichier);
    std::fflush(stderr);
    dup2(sauve, STDERR_FILENO);
    close(sauve);
    std::rewind(capture);
    QByteArray vu;
    char tampon[4096];
    while (const std::size_t n = std::fread(tampon, 1, sizeof tampon, capture))
        vu.append(tampon, qsizetype(n));
    std::fclose(capture);
    EXPECT_EQ(resultat, "");
    EXPECT_EQ(lignes().size(), pesees);
    const QString texte = QString::fromUtf8(vu);
    EXPECT_TRUE(texte.startsWith("-- Requête de la définition :\nSELECT PESEE.NO_BON")) << vu.toStdString();
    EXPECT_TRUE(texte.contains("\n\n-- Requête exécutée :\nSELECT PESEE.NO_BON")) << vu.toStdString();
    EXPECT_FALSE(texte.contains("s3cr3t")) << vu.toStdString();
}

TEST_F(EntreeTest, NullArgumentsAndNullSlotContent)
{
    VarenChar* slot = nullptr;
    EXPECT_EQ(exp(&slot, nullptr, nullptr, nullptr), &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(QString::fromUtf16(slot, longueur(slot)), "Type d'exportation iniexistante");
    libereHote(slot);
    verifieTeardown();
}

// varen export is such a host: the line count on success, the error text and exit 1 otherwise.
TEST_F(EntreeTest, ExportCommand)
{
    struct Cas {
        QStringList args;
        int code;
        QString sortie, erreur;
    };
    const std::vector<Cas> cas = {
        {{"E", periode + ";ENTETE=O", fichier},
         0,
         QString::number(pesees + 1) + " lignes écrites dans " + fichier + "\n",
         ""},
        {{"INCONNU", periode, fichier}, 1, "", "Type d'exportation iniexistante\n"},
        {{"E", periode + ";PUSAG=IN (", fichier}, 1, "", "EIBInterBaseError -- "},
        {{"E", periode}, 2, "", "usage: varen export [--quiet] CODE SUBPARAMS OUTFILE"},
    };
    for (const Cas& c : cas) {
        QString sortie, erreur;
        QTextStream out(&sortie), err(&erreur);
        EXPECT_EQ(runExportCommand(c.args, out, err, VAREN_EXPORT_LIBRARY), c.code) << qPrintable(c.args.join(' '));
        EXPECT_EQ(sortie, c.sortie);
        EXPECT_TRUE(c.erreur.isEmpty() ? erreur.isEmpty() : erreur.startsWith(c.erreur)) << erreur.toStdString();
        verifieTeardown();
    }
    QString sortie, erreur;
    QTextStream out(&sortie), err(&erreur);
    EXPECT_EQ(runExportCommand({"E", periode, fichier}, out, err, dossier.path() + "/absente.so"), 2);
}

// On a terminal the command shows one progress line redrawn in place and cleared at the
// end, and nothing else; --quiet shows nothing.
TEST_F(EntreeTest, ExportCommandProgressOnATerminal)
{
    for (const bool silencieux : {false, true}) {
        test::PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        QStringList args = {"E", periode + ";ENTETE=O", fichier};
        if (silencieux)
            args.prepend("--quiet");
        QString sortie, erreur;
        QTextStream out(&sortie), err(&erreur);
        QByteArray vu;
        {
            test::StderrOnTerminal surTerminal(terminal);
            EXPECT_EQ(runExportCommand(args, out, err, VAREN_EXPORT_LIBRARY), 0);
            vu = terminal.read();
        }
        qunsetenv("VAREN_QUIET");
        EXPECT_EQ(sortie, QString::number(pesees + 1) + " lignes écrites dans " + fichier + "\n");
        if (silencieux) {
            EXPECT_EQ(vu, QByteArray()) << vu.toStdString();
            continue;
        }
        EXPECT_FALSE(vu.contains('\n')) << vu.toStdString();
        EXPECT_TRUE(vu.contains("\rExporation : E [")) << vu.toStdString();
        EXPECT_TRUE(vu.contains(QString(" 100 % %1/%1").arg(pesees).toLatin1())) << vu.toStdString();
        EXPECT_TRUE(vu.endsWith("\r\x1b[K")) << vu.toStdString();
    }
}

}  // namespace
