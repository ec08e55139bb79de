// ExportVAREN_Exp called through dlopen exactly as a host calls it: the host's counted
// UTF-16 strings, the result slot, error texts instead of exceptions, and a teardown that
// leaves no attachment or transaction behind.
#include "app/export_command.h"
#include "export/include/ExportVAREN.h"
#include "platform/regional/date_text.h"
#include "platform/regional/format_settings.h"
#include "tests/export/export_fixture.h"

#include <QLocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

using namespace varen;

namespace {

using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*);
using FnFinalize = void (*)();

// The host side of the string layout: count, length, characters, null.
VarenChar* chaineHote(const QString& s, std::int32_t references = 1)
{
    if (s.isEmpty())
        return nullptr;
    char* bloc = static_cast<char*>(std::malloc(8 + (size_t(s.size()) + 1) * 2));
    const std::int32_t entete[2] = {references, std::int32_t(s.size())};
    std::memcpy(bloc, entete, 8);
    auto* c = reinterpret_cast<VarenChar*>(bloc + 8);
    std::memcpy(c, s.utf16(), size_t(s.size()) * 2);
    c[s.size()] = 0;
    return c;
}
std::int32_t references(const VarenChar* c) { return reinterpret_cast<const std::int32_t*>(c)[-2]; }
std::int32_t longueur(const VarenChar* c) { return reinterpret_cast<const std::int32_t*>(c)[-1]; }
void libereHote(VarenChar* c)
{
    if (c && references(c) > 0)
        std::free(reinterpret_cast<char*>(c) - 8);
}

class EntreeTest : public test::ExportTest {
protected:
    void SetUp() override
    {
        test::ExportTest::SetUp();
        ouvrir({}, 30);
        int pos = 0;
        for (const char* nfic : {"E", "E_LOT"})
            for (const char* champ : {"NO_BON", "NO_TUERIE", "NO_PESEE"})
                ajoute({.nomFic = nfic, .position = ++pos, .table = "PESEE", .champ = champ, .libelle = champ,
                        .format = "A", .longueur = 10});
        db::Query q(&base(), &tr());
        q.setSql("SELECT COUNT(*), (SELECT COUNT(*) FROM LOTENTRE L WHERE EXISTS (SELECT 1 FROM PESEE P WHERE"
                 " P.NO_BON = L.NO_BON AND P.NO_TUERIE = L.NO_TUERIE)) FROM PESEE");
        q.open();
        pesees = int(q.field(0).asInteger());
        lots = int(q.field(1).asInteger());
        q.close();
        // The library opens the database itself: this process lets go of it first.
        dm.reset();
        LibereConnexion();

        bibliotheque = dlopen(VAREN_EXPORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(bibliotheque, nullptr) << dlerror();
        exp = reinterpret_cast<FnExp>(dlsym(bibliotheque, "ExportVAREN_Exp"));
        finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
        ASSERT_NE(exp, nullptr);
        ASSERT_NE(finalize, nullptr);
        const auto fs = platform::FormatSettings::fromLocale(QLocale::system());
        periode = "=;DATEDEB=" + platform::dateToStr(platform::encodeDate(1980, 1, 1), fs) +
                  ";DATEFIN=" + platform::dateToStr(platform::encodeDate(2040, 12, 31), fs);
        fichier = dossier.path() + "/export.txt";
    }
    void TearDown() override
    {
        if (finalize) {
            finalize();
            finalize();  // the second call does nothing
        }
        // The library stays loaded: its Qt and client-library state lives as long as the process.
        test::ExportTest::TearDown();
    }

    // Calls the export as a host: counted arguments, a result slot holding an old value.
    QString appel(const QString& code, const QString& sousParam, const QString& chemin)
    {
        VarenChar* a = chaineHote(code);
        VarenChar* b = chaineHote(sousParam);
        VarenChar* c = chaineHote(chemin);
        VarenChar* slot = chaineHote("ancienne valeur");  // the library releases it
        VarenChar** rendu = exp(&slot, a, b, c);
        EXPECT_EQ(rendu, &slot);
        for (VarenChar* arg : {a, b, c})
            if (arg) {
                EXPECT_EQ(references(arg), 1);  // the library's own reference is given back
                libereHote(arg);
            }
        QString texte;
        if (slot) {
            EXPECT_EQ(references(slot), 1);
            EXPECT_GT(longueur(slot), 0);
            EXPECT_EQ(slot[longueur(slot)], 0);
            texte = QString::fromUtf16(slot, longueur(slot));
            libereHote(slot);
        }
        verifieTeardown();
        return texte;
    }
    // No other attachment and no transaction of the call remain on the database.
    void verifieTeardown()
    {
        TFConnexion_mod::Create();
        ASSERT_NE(FConnexion_mod, nullptr);
        db::Query q(&base(), &tr());
        q.setSql("SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                 " AND MON$SYSTEM_FLAG = 0), (SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <>"
                 " CURRENT_CONNECTION) FROM RDB$DATABASE");
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 0) << "attachments left open";
        EXPECT_EQ(q.field(1).asInteger(), 0) << "transactions left open";
        q.close();
        LibereConnexion();
    }
    QStringList lignes() const
    {
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly))
            return {"<absent>"};
        QString t = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(t.isEmpty() || t.endsWith("\r\n"));
        t.chop(2);
        return t.isEmpty() ? QStringList() : t.split("\r\n");
    }

    void* bibliotheque = nullptr;
    FnExp exp = nullptr;
    FnFinalize finalize = nullptr;
    int pesees = 0, lots = 0;
    QString periode, fichier;
};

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
        if (c.options.contains("ENTETE=O"))
            EXPECT_EQ(l.value(0), "NO_BON    ;NO_TUERIE ;NO_PESEE  ;");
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
    };
    for (const Cas& c : cas) {
        QFile::remove(fichier);
        const QString r = appel(c.code, c.sousParam, c.chemin);
        EXPECT_TRUE(r.startsWith(c.debut)) << qPrintable(c.code + " -> " + r);
        EXPECT_EQ(QFile::exists(fichier), c.fichierVide) << qPrintable(c.code);
        if (c.fichierVide)
            EXPECT_EQ(QFileInfo(fichier).size(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(dossier.path() + "/absent"));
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
        {{"E", periode + ";ENTETE=O", fichier}, 0, QString::number(pesees + 1) + " lignes écrites dans " + fichier + "\n", ""},
        {{"INCONNU", periode, fichier}, 1, "", "Type d'exportation iniexistante\n"},
        {{"E", periode}, 2, "", "usage: varen export CODE SUBPARAMS OUTFILE"},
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

}  // namespace
