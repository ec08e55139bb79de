// The export run against a demonstration database: the period, the header line, lot
// mode, scripted values, string mode, the file's bytes and the failures that end a run.
#include "export/ExpE_Classement.h"
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Requete.h"
#include "export/ExpE_Mod.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/number_text.h"
#include "platform/regional/format_settings.h"
#include "tests/export/export_fixture.h"

#include <QSet>

using namespace varen;

namespace {

struct Pesee {
    qint64 bon = 0, tuerie = 0;
    QString pesee;
};

class EditionTest : public test::ExportTest {
protected:
    void SetUp() override
    {
        test::ExportTest::SetUp();
        ouvrir({}, 40);
        // Every weighing far in the past, then three of them around the end of January 2023.
        db::Query u(&base(), &tr());
        u.setSql("UPDATE PESEE SET DATEPESEE = :D");
        u.paramByName("D").setAsDateTime(platform::encodeDate(1990, 1, 1));
        u.execSql();
        db::Query q(&base(), &tr());
        q.setSql("SELECT NO_BON, NO_TUERIE, NO_PESEE FROM PESEE ORDER BY NO_BON, NO_TUERIE, NO_PESEE");
        q.open();
        for (; !q.eof(); q.next())
            toutes.push_back({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asString()});
        q.close();
        ASSERT_GE(toutes.size(), 3u);
        const double janvier31 = platform::encodeDate(2023, 1, 31);
        dater(toutes[0], platform::encodeDate(2023, 1, 10) + 8.0 / 24);
        dater(toutes[1], janvier31);  // midnight: inside the period
        dater(toutes[2], janvier31 + 10.0 / 24);  // ten o'clock: after it
        fichier = dossier.path() + "/sortie.txt";
    }
    // Sets one column of one weighing; valeur binds :V.
    template <typename Valeur>
    void majPesee(const Pesee& p, const QString& colonne, Valeur valeur)
    {
        db::Query u(&base(), &tr());
        u.setSql("UPDATE PESEE SET " + colonne + " = :V WHERE NO_BON = :B AND NO_TUERIE = :T AND NO_PESEE = :P");
        valeur(u.paramByName("V"));
        u.paramByName("B").setAsInteger(p.bon);
        u.paramByName("T").setAsInteger(p.tuerie);
        u.paramByName("P").setAsString(p.pesee);
        u.execSql();
    }
    void dater(const Pesee& p, double quand)
    {
        majPesee(p, "DATEPESEE", [&](db::Param& v) { v.setAsDateTime(quand); });
    }
    void lignes(const QString& nfic, const std::vector<test::Ligne>& ls)
    {
        int pos = 0;
        for (test::Ligne l : ls) {
            l.nomFic = nfic;
            l.position = ++pos;
            ajoute(l);
        }
    }
    // The key of the weighing as the lines below write it.
    void definitionCle(const QString& nfic = "E")
    {
        lignes(nfic, {{.table = "PESEE", .champ = "NO_BON", .libelle = "Bon", .format = "A", .longueur = 3},
                      {.table = "PESEE", .champ = "NO_TUERIE", .libelle = "Tuerie", .format = "A"},
                      {.table = "PESEE", .champ = "NO_PESEE", .libelle = "Pesee", .format = "A", .longueur = 8}});
    }
    QString run(const QString& nfic, const QString& deb, const QString& fin, bool entete = false,
                const QString& noPesee = {}, int noBon = 0, int noTuerie = 0, const QString& chemin = {})
    {
        DemandeExport d;
        d.code = nfic;
        d.fichier = chemin.isEmpty() ? fichier : chemin;
        d.dateDeb = deb;
        d.dateFin = fin;
        d.entete = entete;
        d.debug = dm->Debug;
        d.modeLot = parLots;
        d.noBon = noBon;
        d.noTuerie = noTuerie;
        d.noPesee = noPesee;
        return TFExpE_Edit(*dm).Edition(d);
    }
    QByteArray contenu() const
    {
        QFile f(fichier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    static QString cle(const Pesee& p)
    {
        return QString::number(p.bon) + ';' + QString::number(p.tuerie) + ';' + p.pesee + ';';
    }
    QStringList lignesFichier() const
    {
        QString t = QString::fromLatin1(contenu());
        EXPECT_TRUE(t.isEmpty() || t.endsWith("\r\n"));
        t.chop(2);
        return t.isEmpty() ? QStringList() : t.split("\r\n");
    }

    platform::ScopedFormatSettings fr{platform::FormatSettings::french()};
    std::vector<Pesee> toutes;
    QString fichier;
    // The runs of the test in lot mode, as an export of a "_LOT" code is.
    bool parLots = false;
};

TEST_F(EditionTest, PeriodAndHeaderLine)
{
    definitionCle();
    tr().commitRetaining();  // nothing pending: the rows are written as they are fetched
    EXPECT_EQ(run("E", "01/01/2023", "31/01/2023", true), "");
    const QStringList l = lignesFichier();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], "Bon;;Pesee   ;");
    EXPECT_EQ(QSet<QString>(l.begin() + 1, l.end()), (QSet<QString>{cle(toutes[0]), cle(toutes[1])}));
    // The window's caption and labels.
    const auto& montre = session.dialogs->shown();
    ASSERT_FALSE(montre.empty());
    EXPECT_EQ(montre.front().caption, "Exportation : ");
    EXPECT_EQ(session.dialogs->progressCaptions(), (QStringList{"Exportation : ", "Exporation : E"}));
    EXPECT_TRUE(session.dialogs->progressTexts().join('\n').startsWith("Du 01/01/2023\nAu 31/01/2023"));
    // The bar's size is counted before the rows are read; it ends full.
    EXPECT_EQ(session.dialogs->progressRanges(), QList<int>{2});
    EXPECT_EQ(session.dialogs->progressPosition(), 2);
}

TEST_F(EditionTest, PeriodBoundaries)
{
    definitionCle();
    struct Cas {
        const char *deb, *fin;
        std::vector<int> attendues;
    };
    const std::vector<Cas> cas = {
        {"01/01/2023", "31/01/2023", {0, 1}},
        {"01/01/2023", "31/01/2023 10:00", {0, 1, 2}},
        {"11/01/2023", "31/01/2023 09:59", {1}},
        {"01/02/2023", "28/02/2023", {}},
    };
    for (const Cas& c : cas) {
        run("E", c.deb, c.fin);
        QSet<QString> attendu;
        for (int i : c.attendues)
            attendu << cle(toutes[size_t(i)]);
        const QStringList l = lignesFichier();
        EXPECT_EQ(QSet<QString>(l.begin(), l.end()), attendu) << c.deb << " " << c.fin;
        EXPECT_EQ(l.size(), attendu.size());
    }
}

TEST_F(EditionTest, EmptyPeriodGivesAnEmptyFileEvenWithHeader)
{
    definitionCle();
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ancien contenu");
    f.close();
    run("E", "01/01/2030", "31/01/2030", true);
    EXPECT_EQ(contenu(), QByteArray());
}

TEST_F(EditionTest, LotModeWritesTheFirstWeighingOfEachLot)
{
    definitionCle();
    QHash<QString, QStringList> parLot;
    for (const Pesee& p : toutes)
        parLot[QString::number(p.bon) + ';' + QString::number(p.tuerie) + ';'] << p.pesee;
    int lotsMultiples = 0;
    for (const auto& v : parLot)
        lotsMultiples += v.size() > 1;
    ASSERT_GT(lotsMultiples, 0) << "the demonstration needs lots of several weighings";

    parLots = true;
    run("E", "01/01/1980", "31/12/2030");
    const QStringList l = lignesFichier();
    EXPECT_EQ(l.size(), parLot.size());
    QSet<QString> lots;
    for (const QString& ligne : l) {
        const QStringList champs = ligne.split(';');
        ASSERT_EQ(champs.size(), 4);
        const QString lot = champs[0] + ';' + champs[1] + ';';
        EXPECT_TRUE(parLot.value(lot).contains(champs[2])) << qPrintable(ligne);
        lots << lot;
    }
    EXPECT_EQ(lots.size(), parLot.size());

    parLots = false;
    run("E", "01/01/1980", "31/12/2030");
    EXPECT_EQ(lignesFichier().size(), int(toutes.size()));
}

TEST_F(EditionTest, ScriptedValuesFailingScriptsAndWindows1252)
{
    lignes("S", {{.table = "PESEE", .champ = "NO_PESEE", .format = "A", .expression = "Resultat := 'é€' + ValeurInit;"},
                 {.table = "PESEE", .champ = "NO_BON", .format = "A", .expression = "Resultat := ; ne compile pas"},
                 {.table = "PESEE", .champ = "NO_TUERIE", .format = "A"},
                 {.table = "PESEE", .champ = "NO_PESEE", .format = "A", .expression = "Resultat := 'a;b';"}});
    run("S", "01/01/2023", "31/01/2023");
    const QByteArray octets = contenu();
    QSet<QByteArray> attendu;
    for (int i : {0, 1}) {
        const Pesee& p = toutes[size_t(i)];
        attendu << QByteArray("\xE9\x80") + p.pesee.toLatin1() + ";;" + QByteArray::number(p.tuerie) + ";a;b;";
    }
    ASSERT_TRUE(octets.endsWith("\r\n"));
    const QList<QByteArray> l = octets.left(octets.size() - 2).split('\n');
    QSet<QByteArray> lu;
    for (QByteArray ligne : l) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        lu << ligne;
    }
    EXPECT_EQ(lu, attendu);
    EXPECT_EQ(octets.count("\r\n"), 2);
}

// Each row's classification is that of its PESEE row when the row is written: what a
// script commits during the run shows in the rows after it, not in the column read (the
// definition lines are not committed when the run starts: it reads every row first).
TEST_F(EditionTest, ClassificationFollowsWhatScriptsCommit)
{
    for (int i : {0, 1}) {
        db::Query u(&base(), &tr());
        u.setSql("UPDATE PESEE SET CLASSEMENT = 'U3+=' WHERE NO_PESEE = :P");
        u.paramByName("P").setAsString(toutes[size_t(i)].pesee);
        u.execSql();
    }
    tr().commitRetaining();
    const auto formatClass = [](const char* classement) {
        PartiesClassement p;
        analyseClassement(QString::fromLatin1(classement), true, p);
        return p.FormatClass;
    };
    ASSERT_NE(formatClass("U3+="), formatClass("R2="));
    const std::vector<test::Ligne> colonnes = {
        {.table = "PESEE", .champ = "NO_PESEE", .format = "A"},
        {.table = "PESEE", .champ = "CLASSEMENT", .format = "A"},
        {.table = "PESEE", .champ = "CLASSEMENT_FORMATE"},
    };
    lignes("K", colonnes);
    auto avecScript = colonnes;
    avecScript[0].expression =
        "var q := TQuery.Create('update PESEE set CLASSEMENT = ''R2='''); q.execSql;"
        " commitBaseFirebird; Resultat := ValeurInit;";
    lignes("KS", avecScript);

    run("K", "01/01/2023", "31/01/2023");
    for (const QString& l : lignesFichier())
        EXPECT_EQ(l.section(';', 1), "U3+=;" + formatClass("U3+=") + ';');
    run("KS", "01/01/2023", "31/01/2023");
    const QStringList l = lignesFichier();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].section(';', 1), "U3+=;" + formatClass("U3+=") + ';');
    EXPECT_EQ(l[1].section(';', 1), "U3+=;" + formatClass("R2=") + ';');
}

// Without the column PESEE.CLASSEMENT the classification comes with the rows, not from
// one reading of the weighing per row, until a script writes: the rows after it read
// their weighing again (here through a stand-in reading that tells them apart).
TEST_F(EditionTest, ClassificationComesWithTheRowsUntilAScriptWrites)
{
    for (int i : {0, 1})
        majPesee(toutes[size_t(i)], "CLASSEMENT", [](db::Param& v) { v.setAsString("U3+="); });
    tr().commitRetaining();
    dm->IBQ_Pesee.sql() = QStringList{
        "SELECT 'R2=' CLASSEMENT FROM PESEE WHERE NO_BON = :PBON AND NO_TUERIE = :PTUERIE AND NO_PESEE = :PPESEE"};
    const auto formatClass = [](const char* classement) {
        PartiesClassement p;
        analyseClassement(QString::fromLatin1(classement), true, p);
        return p.FormatClass;
    };
    lignes("K", {{.table = "PESEE", .champ = "NO_PESEE", .format = "A"},
                 {.table = "PESEE", .champ = "COULEUR"},
                 {.table = "PESEE", .champ = "CLASSEMENT_FORMATE"}});
    lignes("KS", {{.table = "PESEE",
                   .champ = "NO_PESEE",
                   .format = "A",
                   .expression = "var q := TQuery.Create('update PESEE set NO_IDF = NO_IDF where 1 = 0'); q.execSql;"
                                 " Resultat := ValeurInit;"},
                  {.table = "PESEE", .champ = "COULEUR"},
                  {.table = "PESEE", .champ = "CLASSEMENT_FORMATE"}});
    tr().commitRetaining();
    run("K", "01/01/2023", "31/01/2023");
    QStringList l = lignesFichier();
    ASSERT_EQ(l.size(), 2);
    for (const QString& ligne : l)
        EXPECT_EQ(ligne.section(';', 1), ';' + formatClass("U3+=") + ';');
    run("KS", "01/01/2023", "31/01/2023");
    l = lignesFichier();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].section(';', 1), ';' + formatClass("U3+=") + ';');
    EXPECT_EQ(l[1].section(';', 1), ';' + formatClass("R2=") + ';');
}

// A LEFT join that nothing names but that can repeat a weighing (the sire's breed on its
// code alone, a code known in two families) still repeats it, the rows in the order of
// the whole FROM clause; the progress bar counts them.
TEST_F(EditionTest, RowsRepeatedByAPartialKeyJoinStay)
{
    exec("UPDATE DAB SET RACE_PERE = (SELECT FIRST 1 CODE FROM RACES ORDER BY CODE)");
    exec("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) SELECT FIRST 1 CODE, 'Z', 'Doublon' FROM RACES ORDER BY CODE");
    definitionCle();
    tr().commitRetaining();
    TRequeteExport entier(*dm);
    entier.ConstruitRequete("E", {});
    db::Query& q = dm->IBQ_ExpReq;
    q.paramByName("PDATEDEB").setAsDateTime(platform::encodeDate(1980, 1, 1));
    q.paramByName("PDATEFIN").setAsDateTime(platform::encodeDate(2030, 12, 31));
    QStringList attendu;
    for (q.open(); !q.eof(); q.next())
        attendu << q.field(3).asString() + ';' + q.field(4).asString() + ';' + q.field(5).asString() + ';';
    q.close();
    ASSERT_GT(attendu.size(), int(toutes.size()));
    run("E", "01/01/1980", "31/12/2030");
    EXPECT_EQ(lignesFichier(), attendu);
    EXPECT_EQ(session.dialogs->progressRanges().value(0), attendu.size());
}

// Numbers and dates of every row, many of them repeated (the run keeps the texts it has
// made for a column), as the platform's conversions write them.
TEST_F(EditionTest, NumbersAndDatesOfEveryRow)
{
    lignes("V", {{.table = "PESEE", .champ = "NO_PESEE", .format = "A"},
                 {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "000.00", .longueur = 6},
                 {.table = "PESEE", .champ = "POIDS_CHAUD", .format = "F"},
                 {.table = "PESEE", .champ = "DATEPESEE", .format = "D"},
                 {.table = "PESEE", .champ = "NO_BON", .format = "N", .masque = "cadreAvecZeros", .longueur = 8}});
    run("V", "01/01/1980", "31/12/2030");
    db::Query q(&base(), &tr());
    q.setSql("SELECT NO_PESEE, POIDS_FROID, POIDS_CHAUD, DATEPESEE, NO_BON FROM PESEE");
    q.open();
    QStringList attendu;
    for (; !q.eof(); q.next()) {
        const QString date = platform::formatDateTime("dd/mm/yyyy", q.field(3).asDateTime());
        attendu << q.field(0).asString() + ';'
                       + platform::formatFloat("000.00",
                                               platform::strToFloat(platform::floatToStr(q.field(1).asFloat())))
                       + ';' + platform::floatToStr(q.field(2).asFloat()) + ';'
                       + (date == "30/12/1899" ? QStringLiteral("00/00/0000") : date) + ';'
                       + QString::number(q.field(4).asInteger()).rightJustified(8, '0') + ';';
    }
    QStringList lu = lignesFichier();
    lu.sort();
    attendu.sort();
    EXPECT_EQ(lu, attendu);
    EXPECT_EQ(lu.size(), int(toutes.size()));
}

// A value that ends the run in the middle of a row: the rows before it are whole, and
// the values of that row computed before it are in the file, without a line end.
TEST_F(EditionTest, AFailingValueLeavesTheRowsValuesBeforeIt)
{
    lignes("P", {{.table = "PESEE", .champ = "NO_PESEE", .tri = 1, .format = "A"},
                 {.table = "PESEE", .champ = "NO_IDF", .format = "N"}});
    auto idf = [&](const Pesee& p, const QString& texte) {
        majPesee(p, "NO_IDF", [&](db::Param& v) { v.setAsString(texte); });
    };
    const bool ordre = toutes[0].pesee < toutes[1].pesee;
    const Pesee& premiere = ordre ? toutes[0] : toutes[1];
    const Pesee& seconde = ordre ? toutes[1] : toutes[0];
    idf(premiere, "12");
    idf(seconde, "douze");
    EXPECT_THROW(run("P", "01/01/2023", "31/01/2023"), EConvertError);
    EXPECT_EQ(QString::fromLatin1(contenu()), premiere.pesee + ";12;\r\n" + seconde.pesee + ';');
}

// DEBUG shows the statement the definition means (every join, no hidden column) and the
// one that runs, each under its own heading.
TEST_F(EditionTest, DebugShowsTheDefinitionsStatementAndTheOneThatRuns)
{
    definitionCle();
    tr().commitRetaining();
    TRequeteExport entier(*dm);
    entier.ConstruitRequete("E", {});
    const QStringList definition = dm->IBQ_ExpReq.sql();
    EXPECT_TRUE(session.dialogs->shown().empty()) << "only a run shows it";
    dm->Debug = true;
    EXPECT_EQ(run("E", "01/01/2023", "31/01/2023"), "");
    const QStringList executee = dm->IBQ_ExpReq.sql();
    ASSERT_NE(executee, definition);
    EXPECT_TRUE(executee.join('\n').contains("PESEE.CLASSEMENT"));
    EXPECT_GT(definition.join('\n').count("LEFT OUTER JOIN"), executee.join('\n').count("LEFT OUTER JOIN"));
    EXPECT_EQ(session.dialogs->messages(), QStringList{"-- Requête de la définition :\n" + definition.join('\n')
                                                       + "\n\n-- Requête exécutée :\n" + executee.join('\n')});
}

TEST_F(EditionTest, StringModeGivesTheValuesOrTheHeaderOnly)
{
    definitionCle();
    const Pesee& p = toutes[0];
    TFExpE_Edit e(*dm);
    e.afficher = false;
    DemandeExport d;
    d.code = "E";
    d.dateDeb = "01/01/1980";
    d.dateFin = "31/12/2030";
    d.noBon = int(p.bon);
    d.noTuerie = int(p.tuerie);
    d.noPesee = p.pesee;
    const QString valeurs = e.Edition(d);
    EXPECT_EQ(valeurs, QString::number(p.bon) + '|' + QString::number(p.tuerie) + '|' + p.pesee + '|');
    d.entete = true;
    const QString entete = e.Edition(d);
    EXPECT_EQ(entete, "Bon||Pesee   |");
    EXPECT_TRUE(session.dialogs->shown().empty());
    EXPECT_FALSE(QFile::exists(fichier));
}

TEST_F(EditionTest, FailuresThatEndTheRun)
{
    definitionCle();
    // A path in a missing folder: no folder is created.
    const QString absent = dossier.path() + "/absent/sortie.txt";
    EXPECT_THROW(run("E", "01/01/2023", "31/01/2023", false, {}, 0, 0, absent), EInOutError);
    EXPECT_FALSE(QFileInfo::exists(dossier.path() + "/absent"));
    // Dates that do not read: the file has been emptied first.
    for (const char* deb : {"", "32/01/2023", "hier"}) {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        EXPECT_THROW(run("E", deb, "31/01/2023"), EConvertError) << deb;
        EXPECT_EQ(contenu(), QByteArray()) << deb;
    }
    // A definition without any exported line: no statement to bind the period to.
    lignes("N", {{.table = "PESEE", .champ = "NO_BON", .exporte = "N", .format = "A"}});
    {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_THROW(run("N", "01/01/2023", "31/01/2023"), Exception);
    EXPECT_EQ(contenu(), QByteArray());
    // A definition line whose criterion breaks the statement: shown, empty file, and the
    // error goes back to the caller rather than an empty success.
    lignes("C", {{.table = "PESEE", .champ = "NO_BON", .format = "A", .critere = "= = 3"}});
    EXPECT_THROW(run("C", "01/01/2023", "31/01/2023"), EDatabaseError);
    EXPECT_EQ(contenu(), QByteArray());
    const QStringList m = session.dialogs->messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("Erreur : ")) << qPrintable(m[0]);
}

}  // namespace
