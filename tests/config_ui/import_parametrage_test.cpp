// Importing a definition file: only what a definition file is made of runs, all of it or
// nothing, and a bad file (another table, a syntax error, cut, UTF-8, empty, a COMMIT
// before a failing statement) writes nothing and says why in one message.
#include "config_ui/FichierParametrage.h"
#include "tests/config_ui/editeur_fixture.h"

#include <QFile>

using namespace varen;

namespace {

const QByteArray kColonnes =
    "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, "
    "EXPD_LIBELLE, EXPD_EXPORT, EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_DEBUT, "
    "EXPD_LONGUEUR, EXPD_CRITERE, EXPD_EXPRESSION)\r\n";

// One line of definition IMP as the export writes it (two lines of the file).
QByteArray insertion(int position, const QByteArray& libelle = "Champ")
{
    return kColonnes + "              VALUES ('IMP', '" + QByteArray::number(position) + "', 'PESEE', 'NO_BON', '"
           + libelle + "', 'O', NULL, 'A', 'cadre', NULL, '8', NULL, NULL);\r\n";
}

class ImportParametrageTest : public test::EditeurTest {
protected:
    void SetUp() override
    {
        test::EditeurTest::SetUp();
        // A weighing, which a file must never reach.
        exec("INSERT INTO BONENTRE (NO_BON, DATEENTREE) VALUES (1, 'TODAY')");
        tr().commitRetaining();
    }
    QString ecrire(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier.path() + "/" + nom;
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        return chemin;
    }
    // Everything of EXPORTDETAIL and BONENTRE, as another workstation sees it.
    QStringList tout()
    {
        QStringList l;
        db::Query q(&base(), &tr());
        q.setSql(
            "SELECT EXPD_NOMFIC || '/' || EXPD_POSITION || '/' || COALESCE(EXPD_LIBELLE, '') FROM EXPORTDETAIL"
            " UNION ALL SELECT 'BON ' || NO_BON FROM BONENTRE ORDER BY 1");
        for (q.open(); !q.eof(); q.next())
            l << q.field(0).asString();
        return l;
    }
};

TEST_F(ImportParametrageTest, ABadFileWritesNothingAndSaysWhy)
{
    QByteArray quarante;  // 19 good lines, then a comma missing on line 40
    for (int p = 1; p <= 19; ++p)
        quarante += insertion(p);
    quarante += kColonnes + "              VALUES ('IMP', '20' 'PESEE', 'NO_BON', 'x', 'O', NULL, 'A', 'cadre', "
                            "NULL, '8', NULL, NULL);\r\nCOMMIT ;\r\n";
    QByteArray coupe = insertion(1) + insertion(2);
    coupe.chop(40);
    struct Cas {
        const char* nom;
        QByteArray contenu;
        QStringList attendu;  // pieces of the message
    } cas[] = {
        {"another table",
         insertion(1) + "DELETE FROM BONENTRE;\r\n" + insertion(2) + "COMMIT ;\r\n",
         {"Erreur d'Analyse Script N° Instruction refusée", "\nLigne : 3 DELETE FROM BONENTRE"}},
        {"an insert into another table",
         insertion(1) + "INSERT INTO BONENTRE (NO_BON) VALUES (2);\r\n",
         {"Instruction refusée", "\nLigne : 3 INSERT INTO BONENTRE"}},
        {"a delete of other definitions",
         "DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC <> 'IMP';\r\n" + insertion(1),
         {"Instruction refusée", "\nLigne : 1 DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC <> 'IMP'"}},
        {"a value that is an expression",
         kColonnes
             + "  VALUES ('IMP', (SELECT COUNT(*) FROM BONENTRE), NULL, NULL, NULL, 'O', NULL, NULL, NULL, "
               "NULL, NULL, NULL, NULL);\r\n",
         {"Erreur de syntaxe", "\nLigne : 2 INSERT INTO EXPORTDETAIL"}},
        {"a syntax error on line 40", quarante, {"Erreur de syntaxe", "\nLigne : 40 INSERT INTO EXPORTDETAIL"}},
        {"cut in the middle", coupe, {"coupé", "\nLigne : 3 INSERT INTO EXPORTDETAIL"}},
        {"cut inside a text", insertion(1).left(kColonnes.size() + 37), {"coupé", "\nLigne : 2"}},
        {"UTF-8", insertion(1, "Libell\xc3\xa9"), {"UTF-8", "ligne 2"}},
        {"empty", "", {"vide"}},
        {"blank", "\r\n  \r\n", {"vide"}},
        {"only a commit", "COMMIT ;\r\n", {"aucune ligne de paramétrage"}},
        {"not text", QByteArray("\x00\x01\x02\xff", 4), {"pas un fichier texte"}},
        // A COMMIT in the middle commits nothing: the failure after it undoes the lines
        // before it too.
        {"a commit before a failing line",
         insertion(1) + "COMMIT ;\r\n" + insertion(1) + "COMMIT ;\r\n",
         {"Erreur d'Execution Script N° ", "\nLigne : 4 INSERT INTO EXPORTDETAIL"}},
    };
    // The user's own pending edit is not part of any of it.
    exec("UPDATE EXPORTDETAIL SET EXPD_LIBELLE = 'en cours' WHERE EXPD_NOMFIC = 'AUTRE' AND EXPD_POSITION = 1");
    const QStringList avant = tout();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QString erreur;
        EXPECT_FALSE(ed->ImportP(ecrire("f.csv", c.contenu), &erreur));
        for (const QString& morceau : c.attendu)
            EXPECT_TRUE(erreur.contains(morceau)) << erreur.toStdString();
        EXPECT_EQ(tout(), avant);
    }
    EXPECT_TRUE(dialogs->shown().empty());  // told to the caller, shown by no one here
    // Without a caller to tell, the message is shown.
    EXPECT_FALSE(ed->ImportP(ecrire("f.csv", "DELETE FROM BONENTRE;\r\n")));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Erreur d'Analyse Script N° Instruction refusée"));
}

// What the export writes, and what a hand-made file may add: the definition taken out
// first; comments; COMMIT without its ";" at the very end. Committed once, at the end.
TEST_F(ImportParametrageTest, DefinitionFilesRunWhole)
{
    ajoute({.nomFic = "IMP", .position = 99, .libelle = "ancienne", .exporte = "N"});
    tr().commitRetaining();
    const QByteArray fichier =
        "-- IMP, written by hand\r\n"
        "DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'IMP';\r\n"
        + insertion(1, "Un ; deux") + "/* the second */\r\n" + insertion(2, "O''Neil") + "COMMIT";
    QString erreur;
    ASSERT_TRUE(ed->ImportP(ecrire("f.csv", fichier), &erreur)) << erreur.toStdString();
    EXPECT_EQ(stocke("IMP"), QStringList({"Un ; deux", "O'Neil"}));
    // Committed: another workstation sees the lines.
    auto autre = t->connectAgain();
    db::Transaction trAutre(autre.get());
    db::Query q(autre.get(), &trAutre);
    q.setSql("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'IMP'");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST(FichierParametrage, TheStatementsOfAnExportedFile)
{
    const AnalyseParametrage a = analyserFichierParametrage(insertion(1) + insertion(2, "\xe9t\xe9") + "COMMIT ;\r\n");
    ASSERT_TRUE(a.valide()) << a.erreur.toStdString();
    ASSERT_EQ(a.instructions.size(), 3u);
    EXPECT_EQ(a.instructions[0].genre, InstructionParametrage::Genre::Insertion);
    EXPECT_EQ(a.instructions[1].ligne, 3);
    EXPECT_TRUE(a.instructions[1].texte.contains(QStringLiteral("'été'")));  // Windows-1252
    EXPECT_EQ(a.instructions[2].genre, InstructionParametrage::Genre::Validation);
}

}  // namespace
