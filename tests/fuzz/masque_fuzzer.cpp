// libFuzzer target: the value formatter of an export line. A value of any kind (null,
// integer, float, text, date-time, bytes) goes through a format letter, a mask with a
// width (any mask text, the keywords more often), the fixed formatting of the reference
// exports and, for the floating-point and date-time patterns, the platform's formatters
// with any pattern. A conversion error is an answer (it ends an export with its message);
// anything else escaping, a crash, a hang or a sanitizer report is a bug, and so is a
// padding keyword whose result is not exactly as wide as its line.
#include "export/ExpE_Classement.h"
#include "export/ExpE_Masque.h"
#include "export/ExpE_Valeur.h"
#include "platform/db/value.h"
#include "platform/errors.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/format_settings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

using namespace varen;

namespace {

const char* const kMotsCles[] = {"cadre",
                                 "cadreAGauche",
                                 "cadreADroite",
                                 "cadreAvecZeros",
                                 "cadreAvecX",
                                 "hh:mm",
                                 "dd/mm/yyyy",
                                 "partie",
                                 "000.00",
                                 "#,##0.0",
                                 "0.###E+00",
                                 "#;-#;zero",
                                 "\"x\"0'y'",
                                 "dddd d mmmm yyyy",
                                 "c",
                                 "hh:nn:ss.zzz am/pm"};
const char kLettres[] = {'D', '?', 'F', 'N', 'M', 'A', ' ', 'd', 'f'};
const char* const kColonnesDetail[] = {"CONSIGNE", "MRS", "CLASSEMENT", "DATE_SORTIE", "AUTRE"};

[[noreturn]] void echec(const char* pourquoi, const QString& detail)
{
    std::fprintf(stderr, "masque_fuzzer: %s: %s\n", pourquoi, detail.toUtf8().constData());
    std::abort();
}

QString texte(FuzzedDataProvider& d, size_t max)
{
    const std::string s = d.ConsumeRandomLengthString(max);
    // Either bytes as Windows-1252 text arrives, or UTF-8 (accents, signs beyond Latin-1).
    return d.ConsumeBool() ? QString::fromLatin1(s.data(), qsizetype(s.size()))
                           : QString::fromUtf8(s.data(), qsizetype(s.size()));
}

db::Value valeur(FuzzedDataProvider& d)
{
    switch (d.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return {};
        case 1:
            return db::Value(d.ConsumeIntegral<std::int64_t>());
        case 2:
            return db::Value(d.ConsumeFloatingPoint<double>());
        case 3: {
            // Dates of the years the platform writes, and any double.
            return db::Value(db::DateTime{d.ConsumeBool() ? d.ConsumeFloatingPointInRange(-700000.0, 3000000.0)
                                                          : d.ConsumeFloatingPoint<double>()});
        }
        case 4: {
            const std::string s = d.ConsumeRandomLengthString(64);
            return db::Value(QByteArray(s.data(), qsizetype(s.size())));
        }
        default:
            return db::Value(texte(d, 200));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider d(data, size);
    platform::FormatSettings reglages = platform::FormatSettings::french();
    if (d.ConsumeBool()) {
        reglages.decimalSeparator = QLatin1Char('.');
        reglages.thousandSeparator = QLatin1Char(',');
        reglages.dateSeparator = QLatin1Char('-');
        reglages.timeSeparator = QLatin1Char('.');
    }
    platform::ScopedFormatSettings portee(reglages);

    const QChar lettre = QLatin1Char(d.PickValueInArray(kLettres));
    const QString masque = d.ConsumeBool() ? QString::fromLatin1(d.PickValueInArray(kMotsCles)) : texte(d, 40);
    // EXPD_LONGUEUR is a SMALLINT.
    const int largeur = d.ConsumeIntegralInRange<int>(-32768, 32767) % (d.ConsumeBool() ? 40 : 32768);
    const bool clasteng = d.ConsumeBool();
    const QString colonne = QString::fromLatin1(d.PickValueInArray(kColonnesDetail));
    const db::Value v = valeur(d);
    const QString classement = texte(d, 12);
    const double nombre = d.ConsumeFloatingPoint<double>();
    const QString motif = texte(d, 60);

    try {
        bool avecMasque = false;
        QString ecrit = valeurSelonGenre(genreFormat(QString(lettre)), v, avecMasque);
        if (avecMasque) {
            const MasqueLigne m(lettre, masque.trimmed(), largeur);
            ecrit = m.applique(ecrit);
            const auto genre = MasqueLigne::genreDuMot(masque.trimmed());
            const bool cadre = genre == MasqueLigne::Genre::Gauche || genre == MasqueLigne::Genre::Droite
                               || genre == MasqueLigne::Genre::Zeros || genre == MasqueLigne::Genre::X;
            if (cadre && lettre != u'F' && largeur > 0 && ecrit.size() != largeur)
                echec("padding mask of the wrong width", masque + QStringLiteral(" -> ") + ecrit);
        }
        FormatDetail(colonne, v, ecrit, clasteng);
    } catch (const EConvertError&) {
        // A value the format or mask cannot read: the run stops with this message.
    }

    PartiesClassement p;
    analyseClassement(classement, d.ConsumeBool(), p);
    if (p.FormatClass.size() > 6)
        echec("classification longer than its parts", classement + QStringLiteral(" -> ") + p.FormatClass);

    // The formatters themselves, with any pattern.
    platform::formatFloat(motif, nombre);
    platform::formatDateTime(motif, nombre);
    return 0;
}
