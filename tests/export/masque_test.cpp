// Masks and format letters: padding keywords, date and time patterns, number patterns.
#include "export/ExpE_Masque.h"
#include "export/ExpE_Valeur.h"
#include "platform/errors.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_settings.h"
#include "platform/regional/number_text.h"
#include "tests/export/export_fixture.h"

#include <cmath>
#include <iomanip>
#include <cstring>
#include <limits>
#include <random>

using namespace varen;

namespace {

// One row of the mask table: the line's format letter, its mask text and width, the value as text,
// and the text the mask must give.
struct Cas {
    QChar format;
    const char* masque;
    int longueur;
    const char* valeur;
    const char* attendu;
};

// Each row traces one rule. "cadreAvecZeros" pads 42 to width 5 as 00042, and at width 1 cuts it
// to its first character, 4. "cadreADroite" keeps the first three letters of ABCDEFG and pads AB
// on the left. "cadre" and "cadreAGauche" pad on the right, and "cadreAvecX" pads with x. A '?'
// line reads the value as a date-time and gives an empty text, not an error, when the value does
// not read.
TEST(Masque, TableOfMasks)
{
    // The expected number texts need the French settings: a comma reads and writes the decimal
    // part of "12,5", and a space groups the thousands of "1 234,6".
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    const Cas cas[] = {
        {'N', "cadreAvecZeros", 5, "42", "00042"},
        {'N', "cadreAvecZeros", 1, "42", "4"},
        {'A', "cadreADroite", 3, "ABCDEFG", "ABC"},
        {'A', "cadreADroite", 5, "AB", "   AB"},
        {'A', "cadre", 5, "AB", "AB   "},
        {'A', "cadreAGauche", 5, "AB", "AB   "},
        {'A', "cadre", 2, "ABCD", "AB"},
        {'A', "cadreAvecX", 6, "AB", "ABxxxx"},
        {'A', "Cadre", 6, "AB", "AB"},  // keywords are compared exactly
        {'A', "partie", 6, "AB", "AB"},
        {'A', "autre", 6, "AB", "AB"},
        {'A', "cadre", 0, "AB", "AB"},  // no width: no mask
        {'A', "", 5, "AB", "AB"},
        {'?', "hh:mm", 5, "31/01/2023 07:05:09", "07:05"},
        {'?', "hh:mm", 5, "pas une heure", ""},
        {'D', "dd/mm/yyyy", 10, "31/01/2023 07:05:09", "31/01/2023"},
        {'F', "000.00", 6, "12,5", "012,50"},
        {'F', "000.00", 0, "12,5", "12,5"},
        {'F', "#,##0.0", 6, "1234,56", "1 234,6"},
        {'F', "cadre", 6, "3", "cadre"},  // an F line takes any mask as a pattern
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.masque) + " / " + c.valeur);
        EXPECT_EQ(appliqueMasqueLigne(c.format, c.masque, c.longueur, QString::fromUtf8(c.valeur)),
                  QString::fromUtf8(c.attendu));
    }
}

// The '?' line above gives an empty text for a value that does not read; an F or D line throws
// EConvertError instead.
TEST(Masque, ConversionErrorsEndTheRun)
{
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    EXPECT_THROW(appliqueMasqueLigne('F', "000.00", 6, "abc"), EConvertError);
    EXPECT_THROW(appliqueMasqueLigne('D', "dd/mm/yyyy", 10, "abc"), EConvertError);
}

// Found by the masks' fuzz target: an "N" line on a number or date beyond the 64-bit
// integers made up a number; the run now stops on a conversion error.
TEST(Masque, IntegerFormatOfAHugeNumberIsAConversionError)
{
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    // The call sets this out value; this test checks only the returned text or the throw.
    bool masque = false;
    // -2.5 gives -3, so the integer format does not cut toward zero.
    EXPECT_EQ(valeurSelonGenre(GenreFormat::Entier, db::Value(-2.5), masque), "-3");
    EXPECT_THROW(valeurSelonGenre(GenreFormat::Entier, db::Value(1e300), masque), EConvertError);
    EXPECT_THROW(valeurSelonGenre(GenreFormat::Entier, db::Value(db::DateTime{9.55024e+307}), masque), EConvertError);
}

// The run's own number, date and time texts against the platform's general functions,
// on the values an export meets and on any double at all, in two regional settings.
TEST(TextesRapides, SameTextsAsThePlatform)
{
    // These values are picked where two texts most easily differ: both zeros, decimals that round
    // at the last digit (2.675, 0.1 + 0.2), the 15- to 16-digit boundary, the smallest subnormal,
    // the largest double, both infinities, NaN, and day numbers with and without a time part.
    std::vector<double> valeurs = {0.0,
                                   -0.0,
                                   1,
                                   -1,
                                   0.1,
                                   0.125,
                                   2.675,
                                   12.5,
                                   301.25,
                                   -280.35,
                                   1e15,
                                   1e15 + 1,
                                   999999999999999.0,
                                   9999999999999999.0,
                                   1e16,
                                   123456789012345.6,
                                   0.001,
                                   0.0001,
                                   0.00012345,
                                   1e-300,
                                   5e-324,
                                   1e300,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   0.1 + 0.2,
                                   1.0 / 3,
                                   2.0 / 3,
                                   44957.0,
                                   44957.4305555,
                                   -1.25,
                                   -693594.0,
                                   -693595.0,
                                   2958465.99999,
                                   2958466.0};
    // A fixed seed gives the same 500000 extra values on every run, five for each pass, so a
    // failure can be replayed.
    std::mt19937_64 hasard(20231);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = hasard();
        double d;
        // Copying 64 random bits into a double covers any double, NaNs, infinities and subnormals
        // included, without breaking aliasing rules.
        std::memcpy(&d, &bits, sizeof d);
        valeurs.push_back(d);  // any double
        // Integers from -1000000 to 999999 divided by 100 give two-decimal values from -10000.00
        // to 9999.99.
        valeurs.push_back(double(std::int64_t(hasard() % 2000000) - 1000000) / 100);  // NUMERIC(9,2)
        valeurs.push_back(double(hasard() % 100000000) / 1000);
        // 44000 plus up to 1999.99999 days, in steps of 1e-5 of a day.
        valeurs.push_back(44000.0 + double(hasard() % 200000000) / 100000);  // date-times of the period
        // A random 53-bit integer scaled by 2 to a power from -60 to 59 gives exact doubles that
        // use the whole mantissa at many magnitudes.
        valeurs.push_back(std::ldexp(double(hasard() % (1ull << 53)), int(hasard() % 120) - 60));
    }
    // Separators for decimals, dates and times that differ from the French ones, so each text must
    // follow the settings in force.
    platform::FormatSettings autres = platform::FormatSettings::french();
    autres.decimalSeparator = QLatin1Char('.');
    autres.dateSeparator = QLatin1Char('-');
    autres.timeSeparator = QLatin1Char('.');
    for (const platform::FormatSettings& reglages : {platform::FormatSettings::french(), autres}) {
        platform::ScopedFormatSettings portee(reglages);
        // Every mismatch is counted, but only the first five are reported so a broken function
        // does not flood the output; the count is checked after the loop.
        int ecarts = 0;
        for (double v : valeurs) {
            // texteFlottant, texteDate and texteHeure must match the platform's floatToStr and
            // formatDateTime character for character, for every value above.
            const bool ok = texteFlottant(v) == platform::floatToStr(v)
                            && texteDate(v) == platform::formatDateTime("dd/mm/yyyy", v)
                            && texteHeure(v) == platform::formatDateTime("hh:nn:ss", v);
            // setprecision(17) prints the double with enough digits to tell it from its
            // neighbours.
            if (!ok && ++ecarts <= 5)
                ADD_FAILURE() << std::setprecision(17) << v << ": " << qPrintable(texteFlottant(v)) << " / "
                              << qPrintable(platform::floatToStr(v)) << ", " << qPrintable(texteDate(v)) << ", "
                              << qPrintable(texteHeure(v));
        }
        EXPECT_EQ(ecarts, 0);
    }
}

class FormatTest : public test::ExportTest {};

// valeurSelonFormat sets its last argument to say whether the line's mask still applies: false for
// D and M, true for the other letters here. A null timestamp under D gives 00/00/0000, a null
// under F or N gives 0, and text under M, A or no letter keeps its blanks.
TEST_F(FormatTest, FormatLettersOfColumns)
{
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    ouvrir();
    db::Query q(&base(), &tr());
    // RDB$DATABASE has one row, so the query gives one row of these seven constants.
    q.sql() << "SELECT CAST(NULL AS TIMESTAMP) VIDE, CAST('2023-01-31 10:20:30' AS TIMESTAMP) QUAND,"
            << "CAST(12.5 AS DOUBLE PRECISION) DEMI, CAST(3 AS DOUBLE PRECISION) TROIS, 42 ENTIER,"
            << "CAST(NULL AS INTEGER) ENTIERVIDE, CAST(' texte ' AS VARCHAR(10)) TEXTE FROM RDB$DATABASE";
    q.open();
    struct C {
        const char* lettre;
        const char* colonne;
        const char* attendu;
        bool masque;
    } cas[] = {
        {"D", "VIDE", "00/00/0000", false}, {"D", "QUAND", "31/01/2023", false}, {"?", "QUAND", "10:20:30", true},
        {"F", "DEMI", "12,5", true},        {"F", "TROIS", "3", true},           {"F", "VIDE", "0", true},
        {"N", "ENTIER", "42", true},        {"N", "ENTIERVIDE", "0", true},      {"M", "TEXTE", " texte ", false},
        {"", "TEXTE", " texte ", true},     {"A", "TEXTE", " texte ", true},
    };
    for (const C& c : cas) {
        SCOPED_TRACE(std::string(c.lettre) + " " + c.colonne);
        // Starting from the opposite of the expected flag proves that the call sets it, whichever
        // way it goes.
        bool masque = !c.masque;
        EXPECT_EQ(valeurSelonFormat(c.lettre, q.fieldByName(c.colonne), masque), c.attendu);
        EXPECT_EQ(masque, c.masque);
    }
}

}  // namespace
