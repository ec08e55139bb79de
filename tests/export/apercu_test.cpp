// The definition editor's preview: the export's own lines without a file, stopped at 50,
// inside a savepoint that takes away what its scripts write and keeps the editor's
// pending lines; a value that fails stays in its cell.
#include "tests/export/export_fixture.h"

#include "app/export_command.h"
#include "export/ExpE_Apercu.h"
#include "platform/codepage.h"
#include "platform/db/transaction.h"
#include "platform/regional/regional.h"

#include <QFile>
#include <QTextStream>

using namespace varen;
using namespace varen::test;

namespace {

class ApercuTest : public ExportTest {
protected:
    // The whole demonstration period, in the notation the run reads.
    DemandeExport demande(const QString& code, bool entete = false)
    {
        DemandeExport d = demandeApercu(code);
        d.dateDeb = platform::dateToStr(platform::encodeDate(1980, 1, 1));
        d.dateFin = platform::dateToStr(platform::encodeDate(2040, 12, 31));
        d.entete = entete;
        return d;
    }
    QStringList lire(const QString& sql)
    {
        db::Query q(&base(), &tr());
        q.setSql(sql);
        QStringList l;
        for (q.open(); !q.eof(); q.next()) {
            QStringList champs;
            for (int i = 0; i < q.fieldCount(); ++i)
                champs << q.field(i).asString().trimmed();
            l << champs.join('|');
        }
        return l;
    }
};

// The first n lines of a file, line ends included, as bytes.
QByteArray premieresLignes(const QString& chemin, int n)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return "<absent>";
    const QByteArray tout = f.readAll();
    int fin = 0;
    for (int i = 0; i < n && fin < tout.size(); ++i) {
        const int p = tout.indexOf("\r\n", fin);
        fin = p < 0 ? int(tout.size()) : p + 2;
    }
    return tout.left(fin);
}

}  // namespace

// The text tab is, byte for byte, what varen export writes first for the same criteria,
// with and without the header; the grid holds the same values under the labels.
TEST_F(ApercuTest, TheTextIsTheFirstFiftyLinesOfTheExport)
{
    ouvrir({}, 120);
    ed->CreeTable("DETAIL");
    ASSERT_TRUE(ed->ImportP(VAREN_DEMO_DIR "/DEMO_EXPORT.sql"));
    tr().commitRetaining();
    struct Vu {
        QString code;
        bool entete;
        ApercuExport apercu;
    };
    std::vector<Vu> vus;
    for (const QString code : {"DETAIL", "DEMO_EXPORT"})
        for (bool entete : {false, true})
            vus.push_back({code, entete, apercuDefinition(*dm, demande(code, entete))});
    // The library opens the database itself, as the command does: this process lets go of it.
    ed.reset();
    dm.reset();
    contexte.libererConnexion();
    const auto fs = platform::FormatSettings::fromLocale(QLocale::system());
    const QString periode = "=;DATEDEB=" + platform::dateToStr(platform::encodeDate(1980, 1, 1), fs)
                            + ";DATEFIN=" + platform::dateToStr(platform::encodeDate(2040, 12, 31), fs);
    for (const Vu& v : vus) {
        SCOPED_TRACE(v.code.toStdString() + (v.entete ? " with header" : ""));
        const ApercuExport& a = v.apercu;
        const QString fichier = dossier.path() + "/" + v.code + ".txt";
        QString sortie, erreur;
        QTextStream out(&sortie), err(&erreur);
        ASSERT_EQ(runExportCommand({"--quiet", v.code, periode + (v.entete ? ";ENTETE=O" : ""), fichier}, out, err,
                                   VAREN_EXPORT_LIBRARY),
                  0)
            << erreur.toStdString();
        const QByteArray attendu = premieresLignes(fichier, 50);
        EXPECT_EQ(platform::toAnsi(a.texte), attendu);
        EXPECT_EQ(a.texte.count("\r\n"), 50);
        EXPECT_EQ(int(a.lignes.size()), v.entete ? 49 : 50);
        EXPECT_TRUE(a.tronque);
        ASSERT_FALSE(a.lignes.empty());
        // The grid: one title per value, the values of the text's line.
        const int premiere = v.entete ? 1 : 0;
        const QStringList ligne = a.texte.split("\r\n")[premiere].split(';');
        ASSERT_EQ(a.lignes[0].size(), size_t(a.titres.size()));
        for (size_t c = 0; c < a.lignes[0].size(); ++c) {
            EXPECT_EQ(a.lignes[0][c].valeur, ligne[int(c)]) << c;
            EXPECT_EQ(a.lignes[0][c].erreur, "") << c;
        }
    }
    // DETAIL's titles are its labels.
    EXPECT_EQ(vus[0].apercu.titres.value(0), "N° agrément CE");
}

// A preview whose script writes leaves the database as it was and the editor's pending
// lines as they were, itself included in what it shows; a value that fails is in its cell.
TEST_F(ApercuTest, ScriptsWritesGoPendingLinesStayFailuresStayInTheirCells)
{
    ouvrir({}, 20);
    ajoute({.nomFic = "ESSAI", .position = 1, .table = "PESEE", .champ = "NO_BON", .libelle = "Bon", .format = "A"});
    ajoute({.nomFic = "ESSAI",
            .position = 2,
            .table = "PESEE",
            .champ = "NO_PESEE",
            .libelle = "Ecrit",
            .format = "A",
            .expression = "var q := TQuery.Create('INSERT INTO CORRESPONDANCE VALUES (''APERCU'', ''R'', '''"
                          " + ValeurInit + ''', ''D'')'); q.execSql; Resultat := 'ecrit';"});
    ajoute({.nomFic = "ESSAI",
            .position = 3,
            .table = "PESEE",
            .champ = "NO_PESEE",
            .libelle = "Echec",
            .format = "A",
            .expression = "Resultat := IntToStr(StrToInt('abc'));"});
    tr().commitRetaining();
    const QString correspondances = "SELECT COR_PROCESS, COR_VALEUR_VAREN FROM CORRESPONDANCE ORDER BY 1, 2";
    const QStringList enregistrees = lire(correspondances);
    // Pending in the editor: a line typed and posted, not saved.
    ajoute({.nomFic = "ESSAI",
            .position = 4,
            .table = "PESEE",
            .champ = "NO_TUERIE",
            .libelle = "En cours",
            .format = "A"});
    exec("INSERT INTO CORRESPONDANCE VALUES ('EN', 'COURS', 'V', 'D')");
    const QStringList lignesAvant = lire(
        "SELECT EXPD_POSITION, EXPD_LIBELLE FROM EXPORTDETAIL"
        " WHERE EXPD_NOMFIC = 'ESSAI' ORDER BY 1");
    ASSERT_EQ(lignesAvant.size(), 4);
    const QStringList avant = lire(correspondances);
    ASSERT_EQ(avant.size(), enregistrees.size() + 1);

    const ApercuExport a = apercuDefinition(*dm, demande("ESSAI"));
    EXPECT_EQ(a.titres, QStringList({"Bon", "Ecrit", "Echec", "En cours"}));
    ASSERT_FALSE(a.lignes.empty());
    for (const auto& l : a.lignes) {
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[1].valeur, "ecrit");
        EXPECT_EQ(l[1].erreur, "");
        EXPECT_EQ(l[2].valeur, "");
        EXPECT_TRUE(l[2].erreur.startsWith("Erreur Script : Erreur Execution Script")) << l[2].erreur.toStdString();
        EXPECT_TRUE(l[2].erreur.contains("[line: 1, column: ")) << l[2].erreur.toStdString();
        EXPECT_FALSE(l[3].valeur.isEmpty());  // the pending line is previewed
    }
    // What the scripts wrote is gone; the pending work is there, still pending.
    EXPECT_EQ(lire(correspondances), avant);
    EXPECT_EQ(lire("SELECT EXPD_POSITION, EXPD_LIBELLE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'ESSAI' ORDER BY 1"),
              lignesAvant);
    EXPECT_EQ(tr().openSavepoints(), 0);
    EXPECT_TRUE(tr().active());
    tr().rollback();
    EXPECT_EQ(lire("SELECT COUNT(*) FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'ESSAI'"), QStringList{"3"});
    EXPECT_EQ(lire(correspondances), enregistrees);
}

// A conversion that would end the export shows in its cell; no row: an empty preview.
TEST_F(ApercuTest, AConversionFailureAndAnEmptyPeriod)
{
    ouvrir({}, 10);
    ajoute({.nomFic = "CONV", .position = 1, .table = "PESEE", .champ = "NO_BON", .libelle = "Bon", .format = "A"});
    ajoute({.nomFic = "CONV",
            .position = 2,
            .table = "PESEE",
            .champ = "SEXE",
            .libelle = "Mal",
            .format = "F",
            .masque = "0.00"});
    tr().commitRetaining();
    const ApercuExport a = apercuDefinition(*dm, demande("CONV"));
    ASSERT_FALSE(a.lignes.empty());
    for (const auto& l : a.lignes) {
        ASSERT_EQ(l.size(), 2u);
        EXPECT_FALSE(l[0].valeur.isEmpty());
        EXPECT_EQ(l[0].erreur, "");
        // A sex is no number: the export would stop here.
        EXPECT_EQ(l[1].valeur, "");
        EXPECT_TRUE(l[1].erreur.contains("floating point")) << l[1].erreur.toStdString();
    }
    EXPECT_EQ(a.texte.section("\r\n", 0, 0), a.lignes[0][0].valeur + ";;");
    DemandeExport vide = demande("CONV");
    vide.dateDeb = vide.dateFin = platform::dateToStr(platform::encodeDate(1990, 1, 1));
    const ApercuExport rien = apercuDefinition(*dm, vide);
    EXPECT_TRUE(rien.lignes.empty());
    EXPECT_EQ(rien.texte, "");
    EXPECT_FALSE(rien.tronque);
    EXPECT_EQ(rien.titres, QStringList({"Bon", "Mal"}));
}
