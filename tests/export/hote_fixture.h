#pragma once
// The export library loaded through dlopen and called exactly as a host calls it: the
// host's counted UTF-16 strings, the result slot, and a check after each call that the
// teardown left no attachment or transaction behind. The database holds the definitions
// "E" and "E_LOT" (the weighing's key, three columns).
#include "export/include/ExportVAREN.h"
#include "platform/regional/date_text.h"
#include "platform/regional/format_settings.h"
#include "tests/export/export_fixture.h"

#include <QLocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace varen::test {

using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*);
using FnFinalize = void (*)();

// The host side of the string layout: count, length, characters, null.
inline VarenChar* chaineHote(const QString& s, std::int32_t references = 1)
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
inline std::int32_t references(const VarenChar* c)
{
    return reinterpret_cast<const std::int32_t*>(c)[-2];
}
inline std::int32_t longueur(const VarenChar* c)
{
    return reinterpret_cast<const std::int32_t*>(c)[-1];
}
inline void libereHote(VarenChar* c)
{
    if (c && references(c) > 0)
        std::free(reinterpret_cast<char*>(c) - 8);
}

class HoteExportTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        ouvrir({}, 30);
        int pos = 0;
        for (const char* nfic : {"E", "E_LOT"})
            for (const char* champ : {"NO_BON", "NO_TUERIE", "NO_PESEE"})
                ajoute({.nomFic = nfic,
                        .position = ++pos,
                        .table = "PESEE",
                        .champ = champ,
                        .libelle = champ,
                        .format = "A",
                        .longueur = 10});
        db::Query q(&base(), &tr());
        q.setSql(
            "SELECT COUNT(*), (SELECT COUNT(*) FROM LOTENTRE L WHERE EXISTS (SELECT 1 FROM PESEE P WHERE"
            " P.NO_BON = L.NO_BON AND P.NO_TUERIE = L.NO_TUERIE)) FROM PESEE");
        q.open();
        pesees = int(q.field(0).asInteger());
        lots = int(q.field(1).asInteger());
        q.close();
        // The library opens the database itself: this process lets go of it first.
        dm.reset();
        contexte.libererConnexion();

        bibliotheque = dlopen(VAREN_EXPORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(bibliotheque, nullptr) << dlerror();
        exp = reinterpret_cast<FnExp>(dlsym(bibliotheque, "ExportVAREN_Exp"));
        finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
        ASSERT_NE(exp, nullptr);
        ASSERT_NE(finalize, nullptr);
        const auto fs = platform::FormatSettings::fromLocale(QLocale::system());
        periode = "=;DATEDEB=" + platform::dateToStr(platform::encodeDate(1980, 1, 1), fs)
                  + ";DATEFIN=" + platform::dateToStr(platform::encodeDate(2040, 12, 31), fs);
        fichier = dossier.path() + "/export.txt";
    }
    void TearDown() override
    {
        if (finalize) {
            finalize();
            finalize();  // the second call does nothing
        }
        // The library stays loaded: its Qt and client-library state lives as long as the process.
        ExportTest::TearDown();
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
        contexte.connecter();
        ASSERT_NE(contexte.FConnexion_mod.get(), nullptr);
        db::Query q(&base(), &tr());
        q.setSql(
            "SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
            " AND MON$SYSTEM_FLAG = 0), (SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <>"
            " CURRENT_CONNECTION) FROM RDB$DATABASE");
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 0) << "attachments left open";
        EXPECT_EQ(q.field(1).asInteger(), 0) << "transactions left open";
        q.close();
        contexte.libererConnexion();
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

}  // namespace varen::test
