// The functions of the unit UEtiquette as scripts call them, case by case.
#include "host_support.h"

#include "infrastructure/Gest_UGestionParam.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "scripting/host/FonctionsScript.h"

#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <limits>

using namespace varen;
using namespace varen::test;

namespace {

// Adds a helper that evaluates a single expression through a one-line script.
class LibraryFunctions : public ScriptTest {
protected:
    // The value of one expression, or its error text.
    std::string valeur(const char* expression)
    {
        const Evaluation e = evaluer(QStringLiteral("Resultat := %1;").arg(QString::fromUtf8(expression)));
        // An error becomes "error: " plus its text, so one string comparison covers both success
        // and failure.
        return e.erreur.empty() ? e.valeur : "error: " + e.erreur;
    }
};

struct Cas {
    const char* expression;
    const char* attendu;
};

// Runs every case through f and reports the expression on a mismatch.
void verifier(const std::vector<Cas>& cas, const std::function<std::string(const char*)>& f)
{
    for (const Cas& c : cas)
        EXPECT_EQ(f(c.expression), c.attendu) << c.expression;
}

TEST_F(LibraryFunctions, FormatfloatRoundsTheKnownPatternsHalfAwayFromZeroFirst)
{
    verifier(
        {
            {"formatfloat('0.0', 12.25)", "12,3"},
            // Stored just under the half: still away from zero.
            {"formatfloat('0.00', 2.675)", "2,68"},
            {"formatfloat('0.000', 1.0005)", "1,001"},
            {"formatfloat('0', -2.5)", "-3"},
            {"formatfloat('0', -2.4)", "-2"},
            // A fraction between 0.49 and 0.5 goes up as well.
            {"formatfloat('0', 2.495)", "3"},
            {"formatfloat('0.00', 2.6749)", "2,68"},
            {"formatfloat('###0.0', 1234.56)", "1234,6"},
            // Other patterns are not pre-rounded.
            {"formatfloat('#,##0.00', 2.6749)", "2,67"},
            {"formatfloat('#,##0.00', 1234567.891)", "1 234 567,89"},
            {"formatfloat('0.0000', 1.23456)", "1,2346"},
            {"formatfloat('0.00;(0.00)', -1.5)", "(1,50)"},
        },
        [&](const char* e) { return valeur(e); });
}

TEST_F(LibraryFunctions, TextFunctions)
{
    // cadre repeats the padding text whole until the length is reached, on the left for a positive
    // width and on the right for a negative one. 'AB' padded with 'xy' to 5 therefore becomes
    // "xyxyAB", six characters. Text already longer than the width is returned unchanged.
    // getDefaut returns the default for empty, blank or 30/12/1899 input, and its third argument
    // quotes the value. Unquoted, a comma becomes a dot. cvF swaps the comma for the given
    // separator, which defaults to a dot, and an empty separator drops it.
    verifier(
        {
            {"cadre('TEST', 'X', -12)", "TESTXXXXXXXX"},
            {"cadre('TEST', '0', 6)", "00TEST"},
            {"cadre('TOOLONG', 'X', 3)", "TOOLONG"},
            {"cadre('AB', 'xy', 5)", "xyxyAB"},
            {"cadre('AB', 'xy', -5)", "ABxyxy"},
            // No padding text: the source as it is, rather than a loop without end.
            {"cadre('AB', '', 5)", "AB"},
            {"getDefaut('', 'NULL', True)", "NULL"},
            {"getDefaut('12,5', '0', False)", "12.5"},
            {"getDefaut('30/12/1899', 'NULL', True)", "NULL"},
            {"getDefaut('   ', 'x,y', False)", "x.y"},
            {"getDefaut(' a ', '0', True)", "' a '"},
            {"getDefaut('l''a', '0', True)", "'l'a'"},
            {"getDefaut('1,5', 'NULL', True)", "'1,5'"},
            {"cvF('1,5')", "1.5"},
            {"cvF('1,5', ';')", "1;5"},
            {"cvF('1,2,3', '')", "123"},
            {"stringReplace('AbA', 'a', 'x')", "xbx"},
            {"strReplace('AbA', 'a', 'x')", "xbx"},
            {"stringReplace('/VBF', '/', ',')", ",VBF"},
            {"stringReplace('abc', '', 'x')", "abc"},
            {"getClefCode128('37610425002123456')", "9"},
            {"getClefCode128('10614141123456789')", "7"},
            {"getClefCode128('1A0')", "7"},
            {"getClefCode128('')", "0"},
        },
        [&](const char* e) { return valeur(e); });
}

TEST_F(LibraryFunctions, CalcClassementSplitsAClassification)
{
    // The expected string joins the five var outputs and the result with '|'. "2U+3-" splits into
    // 2, U, +, 3, -. A missing tendency reads '='. An unknown conformation such as X returns False
    // but still fills the fat class 4.
    const struct {
        const char* classement;
        const char* parties;  // Couleur|Conformation|T_Conformation|Gras|T_Gras|result
    } cas[] = {
        {"2U+3-", "2|U|+|3|-|True"}, {"R", "|R|=|||False"},    {"3E", "|E|=|3|=|True"},
        {"", "|||||True"},           {"U3", "|U|=|3|=|True"},  {"O=2+", "|O|=|2|+|True"},
        {"1P-5=", "1|P|-|5|=|True"}, {"5R3", "|R|=|3|=|True"}, {"X4", "||=|4|=|False"},
    };
    for (const auto& c : cas) {
        const QString programme =
            QStringLiteral(
                "var a, b, c, d, e: String; var ok := calc_Classement('%1', a, b, c, d, e);"
                " Resultat := a + '|' + b + '|' + c + '|' + d + '|' + e + '|' + BoolToStr(ok, True);")
                .arg(QString::fromUtf8(c.classement));
        const Evaluation e = evaluer(programme);
        EXPECT_EQ(e.erreur, "") << c.classement;
        EXPECT_EQ(e.valeur, c.parties) << c.classement;
    }
}

TEST_F(LibraryFunctions, DatesAndTimes)
{
    // The cases -693593 and 2958465.5 are the first and last dates inside the years 1 to 9999.
    // MilliSecondsBetween gives the same positive count whichever argument is later. The
    // setParamDate cases leave 'x' for an in-range date and raise for 1e10.
    verifier(
        {
            {"formatdatetime('dd/mm/yyyy', EncodeDate(2014, 2, 1))", "01/02/2014"},
            {"formatdatetime('yyyymmdd hh:nn:ss', EncodeDate(2024, 12, 31) + EncodeTime(13, 5, 9, 0))",
             "20241231 13:05:09"},
            {"MilliSecondsBetween(EncodeDate(2024, 1, 1) + EncodeTime(0, 0, 1, 0), EncodeDate(2024, 1, 1))", "1000"},
            {"MilliSecondsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2) + EncodeTime(0, 0, 0, 250))",
             "86400250"},
            {"MilliSecondsBetween(0.5, -0.5)", "0"},
            {"Abs(now - Now) < 1", "True"},
            {"formatdatetime('dd/mm/yyyy', 2958465.5)", "31/12/9999"},
            {"formatdatetime('dd/mm/yyyy', -693593)", "01/01/0001"},
            // Out of the years 1 to 9999: a run-time error, not a date of zeros.
            {"formatdatetime('dd/mm/yyyy', 2958466)", "error: Erreur Script : Erreur Execution Script "},
            {"formatdatetime('dd/mm/yyyy', 1e10)", "error: Erreur Script : Erreur Execution Script "},
            {"formatdatetime('hh:nn', -1e10)", "error: Erreur Script : Erreur Execution Script "},
            {"'x'; TADOQuery.Create('select 1 where 1 = :D').setParamDate('D', 45000)", "x"},
            {"'x'; TADOQuery.Create('select 1 where 1 = :D').setParamDate('D', 1e10)",
             "error: Erreur Script : Erreur Execution Script "},
        },
        [&](const char* e) { return valeur(e); });
    const double avant = platform::now();
    // now comes back formatted with a French comma, so it is turned into a dot before parsing.
    const double lu = QString::fromStdString(valeur("now")).replace(',', '.').toDouble();
    // The tolerance of 1e-3 day is about 86 seconds on either side of the two host readings.
    EXPECT_GE(lu, avant - 1e-3);
    EXPECT_LE(lu, platform::now() + 1e-3);
}

TEST_F(LibraryFunctions, RaiseErreurRecordsCodeAndValue)
{
    const struct {
        const char* programme;
        const char* errScript;
    } cas[] = {
        {"raiseErreur('stock', 'E12');", "E12>stock"},
        {"raiseErreur('stock');", ">stock"},
        {"try raiseErreur('v', 'c'); except on E: Exception do Resultat := E.Message; end;", "c>v"},
    };
    // The TFP host runs the script directly, so errScript can be read afterwards. The stored form
    // is code>value, and a missing code leaves nothing before '>'. executionScript itself returns
    // empty text in every case.
    for (const auto& c : cas) {
        TFP hote(appel);
        hote.VScriptPrg = QString::fromUtf8(c.programme);
        EXPECT_EQ(hote.executionScript(), "") << c.programme;
        EXPECT_EQ(hote.errScript.toStdString(), c.errScript) << c.programme;
    }
    // Through evaluer, the caught exception's Message carries the same "c>v" text.
    EXPECT_EQ(
        evaluer(QStringLiteral("try raiseErreur('v', 'c'); except on E: Exception do Resultat := E.Message; end;"))
            .valeur,
        "c>v");
}

TEST_F(LibraryFunctions, MessagesGoThroughTheDialogs)
{
    // Two messages go to the dialog log, with a ProcessMessages call between them.
    const Evaluation e = evaluer(
        QStringLiteral("showmessage('bonjour'); ProcessMessages; showmessage('bloque', True); Resultat := 'fin';"));
    EXPECT_EQ(e.valeur, "fin");
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 2);
    // Each logged line starts with a dd/mm/yyyy date, optionally followed by a time, then " : "
    // and the text.
    const QRegularExpression forme(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d( \\d\\d:\\d\\d:\\d\\d)? : bonjour$"));
    EXPECT_TRUE(forme.match(messages[0]).hasMatch()) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].endsWith(" : bloque"));
    // The run must pump events three times in total.
    EXPECT_EQ(session.dialogs->processEventsCalls(), 3);
}

TEST_F(LibraryFunctions, GetValeurFichierIniReadsThroughTheParameterFacade)
{
    {
        // No connection module: the facade works on INI files.
        TGestionParam param(QStringLiteral("Essai.ini"), QStringLiteral("INI_CONFIG"), appel.FConnexion_mod.get());
        param.WriteString(QStringLiteral("GENERAL"), QStringLiteral("SITE"), QStringLiteral("Abattoir Nord"));
    }
    // The '.ini' extension may be left off, and section and key match regardless of case. An
    // absent key yields the default.
    verifier(
        {
            {"getValeurFichierIni('Essai.ini', 'GENERAL', 'SITE', 'defaut')", "Abattoir Nord"},
            {"getValeurFichierIni('Essai', 'general', 'site', 'defaut')", "Abattoir Nord"},
            {"getValeurFichierIni('Essai.ini', 'GENERAL', 'ABSENT', 'defaut')", "defaut"},
        },
        [&](const char* e) { return valeur(e); });
}

TEST_F(LibraryFunctions, PauseWaitsWithoutPumping)
{
    const auto debut = std::chrono::steady_clock::now();
    // A negative pause is accepted without error, and the 'x' result survives both calls.
    EXPECT_EQ(valeur("'x'; pause(60); pause(-5)"), "x");
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(60));
    // The wait must not pump events, unlike the dialog calls.
    EXPECT_EQ(session.dialogs->processEventsCalls(), 0);
}

TEST_F(LibraryFunctions, FermerApplicationEndsTheProcessAtOnce)
{
    // The threadsafe style re-runs the test binary for the death test, rather than forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // fermerApplication must exit with code 0 before showmessage runs. If traitementDws returns
    // instead, _Exit(3) gives a different code and the test fails.
    EXPECT_EXIT(
        {
            QString erreur;
            traitementDws(appel, QString(), 0, 0, QString(),
                          QStringLiteral("fermerApplication; showmessage('jamais');"), erreur);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScriptFunctions, DirectCallsMatchTheScriptFunctions)
{
    // The direct calls run under French format settings, the same as the scripts.
    platform::ScopedFormatSettings french(platform::FormatSettings::french());
    EXPECT_EQ(script::prearrondiFormatFloat("0.00", 2.675), 2.68);
    // Only the known patterns are pre-rounded: '#0.00' leaves 2.675 untouched.
    EXPECT_EQ(script::prearrondiFormatFloat("#0.00", 2.675), 2.675);
    EXPECT_EQ(script::cadre("A", "-", 4), "---A");
    // A width of 2^40, and the most negative qint64, whose magnitude has no qint64 value, must
    // throw rather than pad.
    EXPECT_THROW(script::cadre("A", "-", qint64(1) << 40), varen::Exception);
    EXPECT_THROW(script::cadre("A", "-", std::numeric_limits<qint64>::min()), varen::Exception);
}

}  // namespace
