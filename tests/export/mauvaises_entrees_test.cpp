// Bad input at the export entry point, called through dlopen as a host calls it: sub-parameter
// strings of any content, periods that do not read, output paths that cannot be written,
// definitions, masks, criteria and filters that are wrong, scripts that fail. Each call ends
// with its error text or its message box, the process goes on, the file holds what the run
// wrote before it stopped, and the teardown leaves no attachment or transaction open.
#include "export/ExpE_Masque.h"
#include "export/ExpE_Mod.h"
#include "platform/regional/format_settings.h"
#include "tests/export/hote_fixture.h"

#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace varen;

namespace {

const QByteArray kAncien = "ancien contenu\r\n";

// The library's own message boxes: without a window system they are written to the
// standard error, which this captures for the duration of one call.
class CaptureErreur {
public:
    CaptureErreur()
    {
        std::fflush(stderr);
        fichier_.open();
        sauve_ = dup(2);
        dup2(fichier_.handle(), 2);
    }
    // The message boxes "Erreur : ..." shown meanwhile.
    QStringList erreurs()
    {
        std::fflush(stderr);
        dup2(sauve_, 2);
        close(sauve_);
        sauve_ = -1;
        fichier_.seek(0);
        QStringList r;
        for (const QString& l : QString::fromLocal8Bit(fichier_.readAll()).split('\n'))
            if (l.startsWith("Erreur : "))
                r << l;
        return r;
    }
    ~CaptureErreur()
    {
        if (sauve_ >= 0)
            erreurs();
    }

private:
    QTemporaryFile fichier_;
    int sauve_ = -1;
};

class MauvaisesEntreesTest : public test::HoteExportTest {
protected:
    void SetUp() override
    {
        // Message boxes on the console even where a display is set.
        plateforme = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        test::HoteExportTest::SetUp();
        // The same period with # and | as separators, so that a filter value may hold "=" and ";".
        diese = QString(periode).replace('=', '#').replace(';', '|');
    }
    void TearDown() override
    {
        test::HoteExportTest::TearDown();
        if (plateforme.isNull())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", plateforme);
    }
    // Definition lines (and data changes) written while the library is not connected.
    void prepare(const std::vector<test::Ligne>& ls, const QStringList& sql = {})
    {
        contexte.connecter();
        ASSERT_NE(contexte.FConnexion_mod.get(), nullptr);
        for (const test::Ligne& l : ls)
            ajoute(l);
        for (const QString& s : sql)
            exec(s);
        contexte.libererConnexion();
    }
    // The key of the weighing, then the given lines, under the code nfic.
    static std::vector<test::Ligne> avecCle(const QString& nfic, std::vector<test::Ligne> autres)
    {
        std::vector<test::Ligne> ls = {{.table = "PESEE", .champ = "NO_BON", .libelle = "Bon", .format = "A"},
                                       {.table = "PESEE", .champ = "NO_TUERIE", .libelle = "Tuerie", .format = "A"},
                                       {.table = "PESEE", .champ = "NO_PESEE", .libelle = "Pesee", .format = "A"}};
        ls.insert(ls.end(), autres.begin(), autres.end());
        int pos = 0;
        for (test::Ligne& l : ls) {
            l.nomFic = nfic;
            l.position = ++pos;
        }
        return ls;
    }
    void ecrireAncien(const QString& chemin)
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAncien);
    }
    QByteArray contenu(const QString& chemin) const
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    QString diese;
    QByteArray plateforme;

    // Partiel: that many whole lines, then the values of the row that ended the run.
    enum class Fichier { Vide, Inchange, Lignes, Partiel };
    struct Cas {
        const char* nom;
        QString code, sousParam, chemin;
        QString resultat;  // exact, or the beginning when it ends in " -- "
        Fichier fichier = Fichier::Vide;
        int lignes = 0;  // Fichier::Lignes: how many
        bool messageErreur = false;  // one message box "Erreur : ..."
    };
    void verifie(const std::vector<Cas>& cas)
    {
        for (const Cas& c : cas) {
            SCOPED_TRACE(c.nom);
            ecrireAncien(fichier);
            QStringList messages;
            QString r;
            {
                CaptureErreur capture;
                r = appel(c.code, c.sousParam, c.chemin);
                messages = capture.erreurs();
            }
            if (c.resultat.endsWith(" -- "))
                EXPECT_TRUE(r.startsWith(c.resultat)) << qPrintable(r.left(300));
            else
                EXPECT_EQ(r.left(300), c.resultat);
            EXPECT_EQ(messages.size(), c.messageErreur ? 1 : 0) << qPrintable(messages.join('\n').left(300));
            switch (c.fichier) {
                case Fichier::Vide:
                    EXPECT_EQ(contenu(fichier), QByteArray());
                    break;
                case Fichier::Inchange:
                    EXPECT_EQ(contenu(fichier), kAncien);
                    break;
                case Fichier::Lignes:
                    EXPECT_EQ(lignes().size(), c.lignes);
                    break;
                case Fichier::Partiel: {
                    const QStringList l = QString::fromLatin1(contenu(fichier)).split("\r\n");
                    EXPECT_EQ(l.size(), c.lignes + 1);
                    EXPECT_FALSE(l.last().isEmpty()) << "the failing row's first values";
                    break;
                }
            }
        }
    }
};

QString mega(QChar c)
{
    return QString(1 << 20, c);
}

TEST_F(MauvaisesEntreesTest, SubParameterStringsOfAnyContent)
{
    const QChar haut(0xD800), bas(0xDC00);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the BMP: two UTF-16 units
    const QString sansPeriode = "EConvertError -- ";
    const std::vector<Cas> cas = {
        // Nothing that gives DATEDEB: the period does not read, the file has been emptied.
        {"empty", "E", "", fichier, sansPeriode},
        {"one character", "E", "=", fichier, sansPeriode},
        {"blanks", "E", "   ", fichier, sansPeriode},
        {"separators only", "E", "=;", fichier, sansPeriode},
        {"item separators only", "E", ";;;;;;", fichier, sansPeriode},
        {"key/value separators only", "E", "=;=;=;=", fichier, sansPeriode},
        {"keys without separator", "E", "=;DATEDEB;DATEFIN;PUSAG", fichier, sansPeriode},
        {"a key as separators", "E", "DATEDEB=01/01/1980", fichier, sansPeriode},
        {"1 MB of item separators", "E", mega(';'), fichier, sansPeriode},
        {"1 MB of key/value separators", "E", mega('='), fichier, sansPeriode},
        {"1 MB item", "E", "=;" + mega('x'), fichier, sansPeriode},
        {"1 MB date", "E", "=;DATEDEB=" + mega('9') + ";DATEFIN=31/12/2040", fichier, sansPeriode},
        {"accents", "E", QString::fromUtf8("é€;DATEDEBé01/01/1980"), fichier, sansPeriode},
        {"outside the BMP", "E", emoji + emoji + "DATEDEB" + emoji, fichier, sansPeriode},
        {"lone high surrogate", "E", QString(haut), fichier, sansPeriode},
        {"lone surrogates", "E", QString(bas) + haut + "DATEDEB" + bas + haut, fichier, sansPeriode},
        {"NUL characters", "E", QString("=;DATEDEB=") + QChar(0) + ";" + QChar(0), fichier, sansPeriode},
        // Lone surrogates as separators are separators like any other: DATEFIN is missing.
        {"surrogate separators", "E", QString(haut) + bas + "DATEDEB" + haut + "01/01/1980", fichier, sansPeriode},
        // Garbage around a good period: the keys it does not give read as empty.
        {"no value separator", "E", periode + ";PUSAG;PFOUR", fichier, "", Fichier::Lignes, pesees},
        {"1 MB of garbage after the period", "E", periode + ";" + mega('x'), fichier, "", Fichier::Lignes, pesees},
        {"1 MB of separators after the period", "E", periode + mega(';'), fichier, "", Fichier::Lignes, pesees},
        {"garbage keys", "E", periode + ";" + emoji + "=" + haut + ";" + bas + "=" + emoji + ";=;==", fichier, "",
         Fichier::Lignes, pesees},
        {"blank filter", "E", periode + ";PUSAG=   ;PIDF=", fichier, "", Fichier::Lignes, pesees},
        // Filters of any text: a statement that matches no weighing, or one the server refuses
        // (shown, the file emptied, the error back to the host).
        {"accented filter", "E", diese + QString::fromUtf8("|PELEV#= 'é€'"), fichier, "", Fichier::Vide},
        // The server cannot compare this one with the column: a failing query, shown as a
        // message, and its error comes back.
        {"filter outside the BMP", "E", diese + "|PART#= '" + emoji + "'", fichier, "EIBInterBaseError -- ",
         Fichier::Vide, 0, true},
        {"filter with a lone surrogate", "E", diese + "|PIDF#= '" + haut + "'", fichier, "", Fichier::Vide},
    };
    verifie(cas);

    // Every key the export reads is empty in strings that do not give it.
    const char* cles[] = {"PUSAG", "PFOUR", "PELEV",   "PART",    "PFAM",   "PESP",
                          "PLOT",  "PIDF",  "DATEDEB", "DATEFIN", "ENTETE", "DEBUG"};
    for (const Cas& c : cas) {
        if (c.resultat != sansPeriode)
            continue;
        for (const char* cle : cles) {
            const bool donnee = QByteArray(cle).startsWith("DATE") && c.sousParam.contains("DATEDEB");
            if (!donnee) {
                EXPECT_EQ(exportation::TDM::getSousParam(cle, c.sousParam), "") << c.nom << " " << cle;
            }
        }
    }
}

TEST_F(MauvaisesEntreesTest, FailuresGiveTheirOutcome)
{
    // A definition whose only line is not exported.
    prepare({{.nomFic = "SANS", .position = 1, .table = "PESEE", .champ = "NO_BON", .exporte = "N", .format = "A"}});
    // Masks of garbage: a text line keeps its value, a number line takes the text as a pattern.
    prepare(avecCle(
        "MASQUES",
        {{.table = "PESEE", .champ = "NO_PESEE", .format = "A", .masque = "%$\"'E+;;", .longueur = 5},
         {.table = "PESEE", .champ = "NO_PESEE", .format = "A", .masque = "cadre\xC3\xA9", .longueur = 5},
         {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "\"", .longueur = 5},
         {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "E+E-E+0;;;;", .longueur = 5},
         {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "#.#.#,,,'x", .longueur = 5},
         {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "." + QString(48, '0'), .longueur = 5},
         {.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = QString(50, '0'), .longueur = 5}}));
    // A "partie" line without start or length does not make a statement.
    prepare(avecCle("PARTIE", {{.table = "PESEE", .champ = "NO_PESEE", .format = "A", .masque = "partie"}}));
    // A criterion that is not SQL.
    prepare(avecCle("CRITERE", {{.table = "PESEE", .champ = "NO_BON", .format = "A", .critere = "= = 3"}}));
    // Values that the F conversion and the date mask cannot read: the run stops on the first
    // one, and the header and the lines before it stay in the file. The lines sort on the
    // value, so NOMBRE meets its one unreadable value on the last row; under DATE no value reads.
    const QStringList valeurs = {"UPDATE PESEE SET OBSPESEE = '1'",
                                 "UPDATE PESEE SET OBSPESEE = 'pas un nombre' WHERE RDB$DB_KEY = (SELECT FIRST 1"
                                 " RDB$DB_KEY FROM PESEE)"};
    prepare(avecCle("NOMBRE", {{.table = "PESEE",
                                .champ = "OBSPESEE",
                                .libelle = "Obs",
                                .tri = 1,
                                .format = "F",
                                .masque = "000.00",
                                .longueur = 6}}),
            valeurs);
    prepare(avecCle("DATE", {{.table = "PESEE",
                              .champ = "OBSPESEE",
                              .libelle = "Obs",
                              .tri = 1,
                              .format = "A",
                              .masque = "dd/mm/yyyy",
                              .longueur = 10}}));
    // Scripts that fail to compile or while running: empty values, the run goes on.
    prepare(
        avecCle("SCRIPT",
                {{.table = "PESEE", .champ = "NO_BON", .format = "A", .expression = "Resultat := ;"},
                 {.table = "PESEE",
                  .champ = "NO_BON",
                  .format = "A",
                  .expression = "Resultat := IntToStr(StrToInt(ValeurInit) div 0);"},
                 {.table = "PESEE",
                  .champ = "NO_BON",
                  .format = "A",
                  .expression = "Resultat := IntToStr(StrToInt('x' + ValeurInit));"},
                 {.table = "PESEE", .champ = "NO_BON", .format = "A", .expression = "raise Exception.Create('panne');"},
                 {.table = "PESEE",
                  .champ = "NO_BON",
                  .format = "A",
                  .expression = "var q := TQuery.Create('SELECT = = 3 FROM PESEE'); q.First;"
                                " Resultat := q.getStringByName('X');"}}));

    const QChar haut(0xD800);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString erreurDate = "EConvertError -- ";
    const auto fs = platform::FormatSettings::fromLocale(QLocale::system());
    const QString premier = platform::dateToStr(platform::encodeDate(1, 1, 1), fs);
    const QString dernier = platform::dateToStr(platform::encodeDate(9999, 12, 31), fs);
    const std::vector<Cas> cas = {
        {"DATEFIN that is not a date", "E", "=;DATEDEB=01/01/1980;DATEFIN=31/02/2040", fichier, erreurDate},
        {"DATEFIN in words", "E", "=;DATEDEB=01/01/1980;DATEFIN=demain", fichier, erreurDate},
        {"DATEFIN missing", "E", "=;DATEDEB=01/01/1980", fichier, erreurDate},
        {"widest period", "E", "=;DATEDEB=" + premier + ";DATEFIN=" + dernier, fichier, "", Fichier::Lignes, pesees},
        {"period the wrong way round", "E", "=;DATEDEB=" + dernier + ";DATEFIN=" + premier, fichier, ""},
        {"year out of range", "E", "=;DATEDEB=01/01/10000;DATEFIN=31/12/2040", fichier, erreurDate},
        {"null sub-parameter string", "E", QString(), fichier, erreurDate},
        {"null output path", "E", periode, QString(), "EInOutError -- ", Fichier::Inchange},
        {"output path that is a folder", "E", periode, dossier.path(), "EInOutError -- ", Fichier::Inchange},
        {"code with NUL", QString("E") + QChar(0), periode, fichier, "Type d'exportation iniexistante",
         Fichier::Inchange},
        // Codes the database cannot even compare with its column: its error comes back.
        {"1 MB code", mega('E'), periode, fichier, "EIBInterBaseError -- ", Fichier::Inchange},
        {"code outside the BMP", "E" + emoji + haut, periode, fichier, "EIBInterBaseError -- ", Fichier::Inchange},
        // A name that the system would cut at the null character names no file.
        {"path with NUL", "E", periode, fichier + QChar(0) + "x", "EInOutError -- ", Fichier::Inchange},
        {"1 MB path", "E", periode, dossier.path() + "/" + mega('x'), "EInOutError -- ", Fichier::Inchange},
        {"definition without exported lines", "SANS", periode, fichier, "EDatabaseError -- "},
        {"masks of garbage", "MASQUES", periode, fichier, "", Fichier::Lignes, pesees},
        {"partie without start", "PARTIE", periode, fichier, "EIBInterBaseError -- ", Fichier::Vide, 0, true},
        {"criterion that is not SQL", "CRITERE", periode, fichier, "EIBInterBaseError -- ", Fichier::Vide, 0, true},
        {"filter that is not SQL", "E", diese + "|PUSAG#= = 3", fichier, "EIBInterBaseError -- ", Fichier::Vide, 0,
         true},
        {"filter with an open parenthesis", "E", diese + "|PFOUR#IN (", fichier, "EIBInterBaseError -- ", Fichier::Vide,
         0, true},
        {"filter with an open quote", "E", diese + "|PLOT#= 'abc", fichier, "EIBInterBaseError -- ", Fichier::Vide, 0,
         true},
        {"filter that is a comment", "E", diese + "|PESP#--", fichier, "EIBInterBaseError -- ", Fichier::Vide, 0, true},
        // A parameter nobody binds reads as null: no weighing matches.
        {"filter with an unknown parameter", "E", diese + "|PELEV#= :INCONNU", fichier, "", Fichier::Vide},
        // Not cut at the null character, which would drop the filters after it.
        {"filter with NUL", "E", diese + "|PUSAG#IS NOT NULL" + QChar(0) + "|PFOUR#= -12345", fichier,
         "EIBClientError -- ", Fichier::Vide, 0, true},
        {"1 MB filter", "E", diese + "|PUSAG#IN ('" + mega('A') + "')", fichier, "EIBInterBaseError -- ", Fichier::Vide,
         0, true},
        {"F value that does not read", "NOMBRE", periode + ";ENTETE=O", fichier, "EConvertError -- ", Fichier::Partiel,
         pesees},
        {"date mask on a value that does not read", "DATE", periode + ";ENTETE=O", fichier, "EConvertError -- ",
         Fichier::Partiel, 1},
        {"scripts that fail", "SCRIPT", periode, fichier, "", Fichier::Lignes, pesees},
    };
    verifie(cas);

    // Masks of garbage on text lines leave the value as it is; failing scripts write it empty.
    ecrireAncien(fichier);
    ASSERT_EQ(appel("MASQUES", periode, fichier), "");
    for (const QString& l : lignes()) {
        const QStringList champs = l.split(';');
        ASSERT_GE(champs.size(), 5) << qPrintable(l);
        EXPECT_EQ(champs[3], champs[2]) << qPrintable(l);
        EXPECT_EQ(champs[4], champs[2]) << qPrintable(l);
    }
    ASSERT_EQ(appel("SCRIPT", periode, fichier), "");
    for (const QString& l : lignes())
        EXPECT_TRUE(l.endsWith(";;;;;;")) << qPrintable(l);
    // The F conversion stopped on the last row: the header and every row before it are there,
    // then the last row's values before the one that failed, without a line end.
    ASSERT_TRUE(appel("NOMBRE", periode + ";ENTETE=O", fichier).startsWith("EConvertError -- "));
    const QStringList l = QString::fromLatin1(contenu(fichier)).split("\r\n");
    ASSERT_EQ(l.size(), pesees + 1);
    EXPECT_EQ(l[0], ";;;Obs   ;");
    for (int i = 1; i < l.size() - 1; ++i)
        EXPECT_TRUE(l[i].endsWith(";001.00;") || l[i].endsWith(";001,00;")) << qPrintable(l[i]);
    EXPECT_EQ(l.last().count(';'), 3) << qPrintable(l.last());

    // A host that gives no result slot gets nothing back, and the call still tears down.
    EXPECT_EQ(exp(nullptr, nullptr, nullptr, nullptr), nullptr);
    verifieTeardown();
}

// Root writes anywhere whatever the permissions say: these cases only mean something for
// an ordinary user.
TEST_F(MauvaisesEntreesTest, OutputPathWithoutWritePermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which ignores file permissions";
    const QString protege = dossier.path() + "/protege";
    ASSERT_TRUE(QDir().mkpath(protege));
    ASSERT_EQ(chmod(QFile::encodeName(protege).constData(), 0555), 0);
    const QString lectureSeule = dossier.path() + "/lecture_seule.txt";
    ecrireAncien(lectureSeule);
    ASSERT_EQ(chmod(QFile::encodeName(lectureSeule).constData(), 0444), 0);
    const std::vector<Cas> cas = {
        {"read-only folder", "E", periode, protege + "/export.txt", "EInOutError -- ", Fichier::Inchange},
        {"read-only file", "E", periode, lectureSeule, "EInOutError -- ", Fichier::Inchange},
    };
    verifie(cas);
    EXPECT_FALSE(QFile::exists(protege + "/export.txt"));
    EXPECT_EQ(contenu(lectureSeule), kAncien);
    chmod(QFile::encodeName(protege).constData(), 0755);
    chmod(QFile::encodeName(lectureSeule).constData(), 0644);
}

// Any text under an F line is taken as a number pattern and gives some text; any text under
// another letter that is not a mask keyword leaves the value as it is.
TEST(MasqueDeRebut, NeverFails)
{
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    const QString motifs[] = {"\"",
                              "'",
                              "\"abc",
                              "''''",
                              "E+",
                              "E-",
                              "e+0000000",
                              "0E+",
                              "E+0E-0E+0",
                              ";",
                              ";;",
                              ";;;",
                              ";;;;;#",
                              "#;#;#;#",
                              ".",
                              "..",
                              ",",
                              ",,,.,,,",
                              "0.0.0",
                              "#,#.#,#",
                              "0E+\"",
                              "\"E+\"0",
                              "%$!",
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString(QChar(0xD800)),
                              QString(QChar(0)),
                              QString(400, '0'),
                              "." + QString(400, '0'),
                              QString(400, '#') + "." + QString(400, '#'),
                              "0." + QString(400, '0') + "E+" + QString(400, '0'),
                              QString(400, ',')};
    const QString valeurs[] = {"0", "-1", "12,5", "1E300", "-1E-300", "123456789012345678"};
    for (const QString& m : motifs) {
        for (const QString& v : valeurs) {
            SCOPED_TRACE(qPrintable(m.left(20) + " / " + v));
            QString r;
            EXPECT_NO_THROW(r = appliqueMasqueLigne('F', m, 5, v));
            EXPECT_EQ(appliqueMasqueLigne('A', m, 5, v), v);
            EXPECT_EQ(appliqueMasqueLigne('N', m, 5, v), v);
        }
    }
}

}  // namespace
