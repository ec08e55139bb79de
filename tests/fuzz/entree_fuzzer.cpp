// libFuzzer target: the export library's C entry points as a host calls them, with the
// host's counted UTF-16 strings, on a small demonstration database the target makes once
// (in a temporary folder, registered as the user's database there).
// - ExportVAREN_Exp with any sub-parameter string (and an export code among the
//   database's definitions, the built-in market line and an unknown one) into a file of
//   that folder;
// - ExportVAREN_ExpLigne with any slip, slaughter and weighing numbers, or those of one of
//   the database's weighings with one of them changed;
// - ExportVAREN_Exp of a definition "FUZZ" whose one line the input writes first: any
//   column of the weighing's main tables (values of every type the schema holds), a
//   format letter, a mask (a keyword or any text), a width and a start, as the editor
//   stores them (the start and width of "partie" go into the statement's SUBSTRING).
// The text comes first in the input, the choices from its last bytes, so that a seed is a
// sub-parameter string as a host writes it. Besides crashes, hangs and sanitizer
// reports, a result or an argument left with a wrong count, length or terminator is a
// bug. Run it with its standard input closed: message boxes go to the console.
#include "ExportVAREN.h"
#include "app/demo/demo_database.h"
#include "platform/database_location.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_script.h"
#include "platform/db/transaction.h"
#include "platform/codepage.h"
#include "platform/errors.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace varen;

namespace {

[[noreturn]] void echec(const char* pourquoi, const QString& detail = {})
{
    std::fprintf(stderr, "entree_fuzzer: %s %s\n", pourquoi, detail.toUtf8().constData());
    std::abort();
}

struct Cle {
    std::int32_t noBon = 0, noTuerie = 0;
    QString noPesee;
};

struct Colonne {
    QString table, champ;
};

struct Etat {
    QString dossier;  // the temporary folder: home, settings, database, output file
    QString fichier;  // the output file
    std::vector<Cle> pesees;
    std::vector<Colonne> colonnes;  // of PESEE, BONENTRE, LOTENTRE, ARTICLES, DAB
    // The target's own connection, which writes the line of "FUZZ" before each call.
    std::unique_ptr<db::Database> base;
    std::unique_ptr<db::Transaction> tr;
};
Etat* etat = nullptr;

// A host string: count, length, the characters, a null. A negative count is a constant
// that nobody counts or frees.
VarenChar* chaineHote(const std::u16string& s, std::int32_t references)
{
    if (s.empty())
        return nullptr;
    char* bloc = static_cast<char*>(std::malloc(8 + (s.size() + 1) * 2));
    const std::int32_t entete[2] = {references, std::int32_t(s.size())};
    std::memcpy(bloc, entete, 8);
    auto* c = reinterpret_cast<VarenChar*>(bloc + 8);
    std::memcpy(c, s.data(), s.size() * 2);
    c[s.size()] = 0;
    return c;
}
std::int32_t compte(const VarenChar* c)
{
    std::int32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(c) - 8, 4);
    return n;
}
std::int32_t longueur(const VarenChar* c)
{
    std::int32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(c) - 4, 4);
    return n;
}
void libere(VarenChar* c)
{
    if (c)
        std::free(reinterpret_cast<char*>(c) - 8);
}

// The text of the input's bytes: UTF-8 as a host's file would hold it, or UTF-16 code
// units as they are (lone surrogates and nulls included).
std::u16string texte(const std::string& octets, bool brut)
{
    if (brut) {
        std::u16string s(octets.size() / 2, u'\0');
        std::memcpy(s.data(), octets.data(), s.size() * 2);
        return s;
    }
    const QString q = QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

std::u16string u16(const QString& q)
{
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

// Checks a string argument after the call: the library gave back the reference it took.
void rendu(VarenChar* c, std::int32_t references, const char* quoi)
{
    if (c && compte(c) != references)
        echec("an argument's reference count changed:", QString::fromLatin1(quoi));
}

// Checks the result slot and frees it.
void resultat(VarenChar* slot)
{
    if (!slot)
        return;
    if (compte(slot) != 1)
        echec("the result does not hold exactly one reference");
    if (longueur(slot) <= 0)
        echec("a result string of length 0 or less (empty must be null)");
    if (slot[longueur(slot)] != 0)
        echec("the result does not end with a null");
    libere(slot);
}

void preparer()
{
    static QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/entree_fuzzer-XXXXXX"));
    if (!dossier.isValid())
        echec("no temporary folder");
    etat = new Etat;
    etat->dossier = dossier.path();
    etat->fichier = dossier.path() + QStringLiteral("/export.txt");
    qputenv("HOME", dossier.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dossier.path() + QStringLiteral("/.config")).toLocal8Bit());
    // No window: message boxes are written on the console.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // A few weeks of weighings up to today, so that the market lines have some.
    const QString base = dossier.path() + QStringLiteral("/varen.fdb");
    demo::DemoOptions options;
    options.weighings = 40;
    options.days = 25;
    demo::createDemoDatabase(base, options);
    platform::registerDatabase(base, QString::fromLatin1(demo::kDemoUser), QString::fromLatin1(demo::kDemoPassword));

    db::Database bd(base);
    bd.params() = demo::demoConnectionParams();
    bd.connect();
    {
        db::Transaction tr(&bd);
        tr.start();
        // The demonstration's scripted definitions, as the editor's import runs them.
        for (const char* nom : {"DEMO_EXPORT.sql", "DEMO_EXPORT_LOT.sql"}) {
            QFile f(QString::fromUtf8(VAREN_DEMO_DIR "/") + QString::fromLatin1(nom));
            if (!f.open(QIODevice::ReadOnly))
                echec("cannot read", f.fileName());
            db::SqlScript script(&bd, &tr);
            script.setScript(platform::fromAnsi(f.readAll()));
            script.execute();
        }
        if (tr.active())
            tr.commit();
    }
    {
        db::Transaction tr(&bd);
        tr.start();
        db::Query q(&bd, &tr);
        q.setSql(QStringLiteral("SELECT NO_BON, NO_TUERIE, NO_PESEE FROM PESEE ORDER BY NO_BON, NO_TUERIE, NO_PESEE"));
        for (q.open(); !q.eof(); q.next())
            etat->pesees.push_back(
                {std::int32_t(q.field(0).asInteger()), std::int32_t(q.field(1).asInteger()), q.field(2).asString()});
        q.close();
        q.setSql(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME IN"
            " ('PESEE', 'BONENTRE', 'LOTENTRE', 'ARTICLES', 'DAB') ORDER BY 1, RDB$FIELD_POSITION"));
        for (q.open(); !q.eof(); q.next())
            etat->colonnes.push_back({q.field(0).asString(), q.field(1).asString()});
        q.close();
        q.setSql(
            QStringLiteral("INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP,"
                           " EXPD_LIBELLE, EXPD_EXPORT, EXPD_FORMAT) VALUES ('FUZZ', 1, 'PESEE', 'NO_BON', 'Bon',"
                           " 'O', 'N')"));
        q.execSql();
        tr.commit();
    }
    bd.disconnect();
    if (etat->pesees.empty())
        echec("the demonstration database has no weighing");

    // The market-line header installs the built-in definition MCH_NORM_N.
    VarenChar* slot = nullptr;
    ExportVAREN_ExpEntete(&slot);
    if (!slot)
        echec("ExportVAREN_ExpEntete gave no header on the demonstration database");
    resultat(slot);

    etat->base = std::make_unique<db::Database>(base);
    etat->base->params() = demo::demoConnectionParams();
    etat->base->connect();
    etat->tr = std::make_unique<db::Transaction>(etat->base.get());
}

const char* const kMasques[] = {"cadre", "cadreAGauche", "cadreADroite", "cadreAvecZeros", "cadreAvecX",
                                "hh:mm", "dd/mm/yyyy",   "partie",       "000.00",         "#,##0.0;-#;zéro"};
const char kFormats[] = {'A', 'D', '?', 'F', 'N', 'M', 'X', ' '};

// Writes the line of "FUZZ" from the input's last bytes and its first text; false when
// the database refuses it (not the library's business).
bool ligneFuzz(FuzzedDataProvider& d)
{
    const Colonne& c = etat->colonnes[d.ConsumeIntegral<std::uint16_t>() % etat->colonnes.size()];
    const char format = d.PickValueInArray(kFormats);
    const QString masque = d.ConsumeBool()
                               ? QString::fromUtf8(d.PickValueInArray(kMasques))
                               : platform::fromAnsi(QByteArray::fromStdString(d.ConsumeRandomLengthString(50)));
    auto smallint = [&]() -> db::Value {
        if (d.ConsumeIntegralInRange(0, 7) == 0)
            return {};
        return db::Value(
            std::int64_t(d.ConsumeBool() ? d.ConsumeIntegralInRange<int>(-2, 40) : d.ConsumeIntegral<std::int16_t>()));
    };
    const db::Value debut = smallint(), longueur = smallint();
    try {
        etat->tr->start();
        db::Query q(etat->base.get(), etat->tr.get());
        q.setSql(
            QStringLiteral("UPDATE EXPORTDETAIL SET EXPD_TABLE = :T, EXPD_CHAMP = :C, EXPD_FORMAT = :F,"
                           " EXPD_MASQUE = :M, EXPD_DEBUT = :D, EXPD_LONGUEUR = :L WHERE EXPD_NOMFIC = 'FUZZ'"));
        q.paramByName(QStringLiteral("T")).setValue(c.table);
        q.paramByName(QStringLiteral("C")).setValue(c.champ);
        q.paramByName(QStringLiteral("F"))
            .setValue(format == ' ' ? db::Value() : db::Value(QString(QLatin1Char(format))));
        q.paramByName(QStringLiteral("M")).setValue(masque);
        q.paramByName(QStringLiteral("D")).setValue(debut);
        q.paramByName(QStringLiteral("L")).setValue(longueur);
        q.execSql();
        etat->tr->commit();
    } catch (const Exception&) {
        if (etat->tr->active())
            etat->tr->rollback();
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    try {
        preparer();
    } catch (const Exception& e) {
        echec("cannot make the demonstration database:", e.message());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider d(data, size);
    // The choices, from the end of the input.
    const std::uint8_t choix = d.ConsumeIntegral<std::uint8_t>();
    const bool ligne = (choix & 0x03) == 0x03;
    const bool brut = choix & 0x04;  // UTF-16 code units as they are
    const std::int32_t references = (choix & 0x08) ? -1 : 1;  // constants, or counted strings
    const bool ancienResultat = choix & 0x10;  // the slot holds an older result to release
    const bool definitionFuzz = (choix & 0x80) && !ligne;  // the export of "FUZZ", written first

    VarenChar* slot = ancienResultat ? chaineHote(u"ancien résultat", 1) : nullptr;
    if (!ligne) {
        static const char16_t* const codes[] = {u"DEMO_EXPORT", u"DEMO_EXPORT_LOT", u"MCH_NORM_N", u"INCONNU"};
        std::u16string code = codes[(choix >> 5) & 0x03];
        if (definitionFuzz) {
            if (!ligneFuzz(d)) {
                libere(slot);
                return 0;
            }
            code = u"FUZZ";
        }
        VarenChar* a = chaineHote(code, references);
        VarenChar* c = chaineHote(u16(etat->fichier), references);
        VarenChar* b = chaineHote(texte(d.ConsumeRemainingBytesAsString(), brut), references);
        VarenChar** r = ExportVAREN_Exp(&slot, a, b, c);
        if (r != &slot)
            echec("ExportVAREN_Exp did not return the result slot");
        rendu(a, references, "code");
        rendu(b, references, "sub-parameter string");
        rendu(c, references, "file");
        libere(a);
        libere(b);
        libere(c);
    } else {
        const Cle& cle = etat->pesees[d.ConsumeIntegral<std::uint8_t>() % etat->pesees.size()];
        const std::int32_t noBon = d.ConsumeBool() ? cle.noBon : d.ConsumeIntegral<std::int32_t>();
        const std::int32_t noTuerie = d.ConsumeBool() ? cle.noTuerie : d.ConsumeIntegral<std::int32_t>();
        const bool saPesee = d.ConsumeBool();
        const std::u16string pesee = saPesee ? u16(cle.noPesee) : texte(d.ConsumeRemainingBytesAsString(), brut);
        VarenChar* p = chaineHote(pesee, references);
        VarenChar** r = ExportVAREN_ExpLigne(&slot, noBon, noTuerie, p);
        if (r != &slot)
            echec("ExportVAREN_ExpLigne did not return the result slot");
        rendu(p, references, "weighing number");
        libere(p);
    }
    resultat(slot);
    return 0;
}
