// The functions of SysUtils, StrUtils, DateUtils and Math that Delphi code pasted into an
// expression uses, against what Delphi gives for the same calls (French regional
// settings: decimal comma, dd/mm/yyyy).
#include "script_runner.h"

#include "platform/regional/format_settings.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

// Each case's expression is wrapped into a Print call and run, and the printed summary must equal
// the text Delphi gives for the same call. For example, IncMonth(EncodeDate(2023, 1, 31)) moves
// one month by default, February 2023 has 28 days, so the day drops to the month's last and
// DateToStr gives 28/02/2023.
TEST(DelphiFunctions, AgainstDelphisResults)
{
    // Sets the French settings for this test's scope. The expected texts depend on them:
    // FloatToStr gives 1,12 with a decimal comma, and DateToStr and StrToDateDef use dd/mm/yyyy.
    // Under other settings those cases would print or parse differently and fail.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // A table of C strings rather than a QString list, so each row reads as the Delphi call next
    // to Delphi's answer. Strings with é are decoded as UTF-8 when the program is built.
    const struct {
        // Delphi source of one expression; it must be a single expression, since it is pasted
        // inside Print( ... ).
        const char* expression;
        // Delphi's output text, exactly as printed. For example, the Round case gives 2*100 + 4*10
        // + (-2) = 238, since halves go to the even neighbour. The RoundTo pair concatenates two
        // strings, "2" + "4" = "24", rather than adding numbers.
        const char* delphi;
    } cases[] = {
        // Ordinals.
        {"Succ(5)", "6"},
        {"Pred(0)", "-1"},
        {"Succ(Pred(-7))", "-7"},
        // IncMonth keeps the day, or takes the month's last; the time of day stays.
        {"DateToStr(IncMonth(EncodeDate(2023, 1, 31)))", "28/02/2023"},
        {"DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1))", "29/02/2024"},
        {"DateToStr(IncMonth(EncodeDate(2023, 3, 31), -1))", "28/02/2023"},
        {"DateToStr(IncMonth(EncodeDate(2023, 12, 15), 1))", "15/01/2024"},
        {"DateToStr(IncMonth(EncodeDate(2023, 1, 15), -13))", "15/12/2021"},
        {"DateToStr(IncMonth(EncodeDate(2023, 5, 31), 0))", "31/05/2023"},
        {"FormatDateTime('dd/mm/yyyy hh:nn', IncMonth(EncodeDateTime(2023, 1, 31, 10, 30, 0, 0), 1))",
         "28/02/2023 10:30"},
        {"DateToStr(IncYear(EncodeDate(2024, 2, 29)))", "28/02/2025"},
        {"DateToStr(IncYear(EncodeDate(2024, 2, 29), 4))", "29/02/2028"},
        {"DateToStr(IncWeek(EncodeDate(2023, 12, 28)))", "04/01/2024"},
        {"FormatDateTime('dd/mm/yyyy hh:nn', IncHour(EncodeDateTime(2023, 1, 1, 23, 0, 0, 0), 2))", "02/01/2023 01:00"},
        {"FormatDateTime('hh:nn:ss', IncMinute(EncodeTime(10, 59, 0, 0), 2))", "11:01:00"},
        {"FormatDateTime('hh:nn:ss', IncSecond(EncodeTime(10, 0, 59, 0), 2))", "10:01:01"},
        {"FormatDateTime('ss.zzz', IncMilliSecond(EncodeTime(10, 0, 0, 999)))", "01.000"},
        // Parts and bounds of dates.
        {"DateToStr(DateOf(EncodeDateTime(2023, 6, 1, 18, 0, 0, 0)))", "01/06/2023"},
        {"TimeToStr(TimeOf(EncodeDateTime(2023, 6, 1, 18, 5, 7, 0)))", "18:05:07"},
        {"DateToStr(StartOfTheMonth(EncodeDate(2023, 2, 15)))", "01/02/2023"},
        {"FormatDateTime('dd/mm/yyyy hh:nn:ss.zzz', EndOfTheMonth(EncodeDate(2024, 2, 10)))",
         "29/02/2024 23:59:59.999"},
        {"DateToStr(StartOfTheYear(EncodeDate(2023, 7, 14)))", "01/01/2023"},
        {"FormatDateTime('dd/mm/yyyy hh:nn:ss.zzz', EndOfTheYear(EncodeDate(2023, 7, 14)))", "31/12/2023 23:59:59.999"},
        {"FormatDateTime('dd/mm/yyyy hh:nn:ss.zzz', EndOfTheDay(EncodeDateTime(2023, 7, 14, 8, 0, 0, 0)))",
         "14/07/2023 23:59:59.999"},
        {"FormatDateTime('dd/mm/yyyy hh:nn', StartOfTheDay(EncodeDateTime(2023, 7, 14, 8, 0, 0, 0)))",
         "14/07/2023 00:00"},
        {"DaysInMonth(EncodeDate(2023, 2, 1))", "28"},
        {"DaysInAMonth(2000, 2)", "29"},
        {"DaysInAMonth(2023, 4)", "30"},
        {"IsLeapYear(1900)", "False"},
        {"IsLeapYear(2000)", "True"},
        {"DayOfTheWeek(EncodeDate(2023, 1, 1))", "7"},
        {"DayOfWeek(EncodeDate(2023, 1, 1))", "1"},
        {"DayOfTheWeek(EncodeDate(2023, 1, 2))", "1"},
        {"DayOfTheYear(EncodeDate(2023, 3, 1))", "60"},
        {"DayOfTheYear(EncodeDate(2024, 12, 31))", "366"},
        {"WeekOf(EncodeDate(2021, 1, 1))", "53"},
        {"WeekOf(EncodeDate(2023, 1, 2))", "1"},
        {"MilliSecondOf(EncodeTime(1, 2, 3, 456))", "456"},
        // Spans: whole units, the sign ignored; months and years as Delphi approximates them.
        {"HoursBetween(EncodeDateTime(2023, 1, 1, 10, 0, 0, 0), EncodeDateTime(2023, 1, 1, 11, 0, 0, 0))", "1"},
        {"HoursBetween(EncodeDateTime(2023, 1, 2, 9, 0, 0, 0), EncodeDateTime(2023, 1, 1, 10, 0, 0, 0))", "23"},
        {"MinutesBetween(EncodeTime(10, 0, 0, 0), EncodeTime(10, 59, 59, 0))", "59"},
        {"SecondsBetween(EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 1, 0))", "1"},
        {"WeeksBetween(EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 14))", "1"},
        {"MonthsBetween(EncodeDate(2023, 1, 1), EncodeDate(2023, 2, 1))", "1"},
        {"MonthsBetween(EncodeDate(2023, 2, 1), EncodeDate(2023, 3, 1))", "0"},
        {"YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2001, 1, 1))", "1"},
        {"YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2010, 6, 1))", "10"},
        {"IsSameDay(EncodeDateTime(2023, 1, 1, 1, 0, 0, 0), EncodeDateTime(2023, 1, 1, 23, 0, 0, 0))", "True"},
        {"CompareDate(EncodeDateTime(2023, 1, 1, 23, 0, 0, 0), EncodeDate(2023, 1, 1))", "0"},
        {"CompareDateTime(EncodeDateTime(2023, 1, 1, 23, 0, 0, 0), EncodeDate(2023, 1, 1))", "1"},
        {"CompareDate(EncodeDate(2022, 1, 1), EncodeDate(2023, 1, 1))", "-1"},
        {"DateTimeToUnix(EncodeDate(1970, 1, 2))", "86400"},
        {"DateToStr(UnixToDateTime(0))", "01/01/1970"},
        {"DateToStr(StrToDateDef('31/02/2023', EncodeDate(2000, 1, 1)))", "01/01/2000"},
        {"DateToStr(StrToDateDef('28/02/2023', 0))", "28/02/2023"},
        // StrUtils: the part comes first in StartsStr and its kin, the text first in ContainsStr.
        {"ContainsText('Abattoir', 'TOIR')", "True"},
        {"ContainsStr('Abattoir', 'TOIR')", "False"},
        {"AnsiContainsText('Éleveur', 'éLEV')", "True"},
        {"StartsText('ab', 'Abattoir')", "True"},
        {"StartsStr('ab', 'Abattoir')", "False"},
        {"AnsiStartsStr('Ab', 'Abattoir')", "True"},
        {"EndsStr('oir', 'Abattoir')", "True"},
        {"EndsText('OIR', 'Abattoir')", "True"},
        {"AnsiEndsText('X', 'Abattoir')", "False"},
        {"ReplaceStr('a-b-c', '-', '+')", "a+b+c"},
        {"ReplaceText('aXbxc', 'x', '.')", "a.b.c"},
        {"AnsiReplaceStr('aXbxc', 'x', '.')", "aXb.c"},
        {"SameStr('a', 'A')", "False"},
        {"AnsiSameText('été', 'ÉTÉ')", "True"},
        {"AnsiCompareText('abc', 'ABD')", "-1"},
        {"AnsiPos('b', 'abc')", "2"},
        {"AnsiLeftStr('abcdef', 2) + AnsiRightStr('abcdef', 2) + AnsiMidStr('abcdef', 3, 2)", "abefcd"},
        {"AnsiRightStr('ab', 5)", "ab"},
        {"AnsiReverseString('abc')", "cba"},
        {"LastDelimiter('\\.', 'c:\\dir\\fic.txt')", "11"},
        {"LastDelimiter('/', 'abc')", "0"},
        {"StuffString('abcdef', 2, 3, 'XY')", "aXYef"},
        {"StuffString('abc', 4, 0, 'd')", "abcd"},
        {"AnsiQuotedStr('a\"b', '\"')", "\"a\"\"b\""},
        {"AnsiDequotedStr('\"a\"\"b\"', '\"')", "a\"b"},
        {"AnsiDequotedStr('abc', '\"')", "abc"},
        {"UpCase('abc')", "Abc"},
        // Conversions.
        {"StrToInt64('9000000000') + 1", "9000000001"},
        {"StrToInt64Def('x', -1)", "-1"},
        // Math: RoundTo takes exact halves to the even neighbour, on the double's own value
        // (1.245 is a little over its half), SimpleRoundTo away from zero.
        {"FloatToStr(RoundTo(1234567, 3))", "1235000"},
        {"FloatToStr(RoundTo(1.124, -2))", "1,12"},
        {"FloatToStr(RoundTo(1.125, -2))", "1,12"},
        {"FloatToStr(RoundTo(1.126, -2))", "1,13"},
        {"FloatToStr(RoundTo(1.245, -2))", "1,25"},
        {"FloatToStr(RoundTo(2.5, 0)) + FloatToStr(RoundTo(3.5, 0))", "24"},
        {"FloatToStr(SimpleRoundTo(1234567, 3))", "1235000"},
        {"FloatToStr(SimpleRoundTo(1.234, -2))", "1,23"},
        {"FloatToStr(SimpleRoundTo(1.235, -2))", "1,24"},
        {"FloatToStr(SimpleRoundTo(-1.235, -2))", "-1,24"},
        {"FloatToStr(SimpleRoundTo(2.5, 0))", "3"},
        {"Round(2.5) * 100 + Round(3.5) * 10 + Round(-2.5)", "238"},
        {"FloatToStr(IntPower(2, 10))", "1024"},
        {"FloatToStr(IntPower(2, -2))", "0,25"},
        {"FloatToStr(Log10(1000))", "3"},
        {"FloatToStr(Log2(8))", "3"},
        {"FloatToStr(LogN(3, 81))", "4"},
        {"FloatToStr(Tan(0))", "0"},
        {"InRange(5, 1, 10)", "True"},
        {"InRange(10.5, 1, 10)", "False"},
        {"EnsureRange(15, 1, 10)", "10"},
        {"FloatToStr(EnsureRange(-0.5, 0, 1))", "0"},
        {"CompareValue(1.5, 2)", "-1"},
        {"CompareValue(3, 3)", "0"},
        {"SameValue(0.1 + 0.2, 0.3)", "True"},
        {"SameValue(1, 1.01, 0.001)", "False"},
        {"IsZero(1e-15)", "True"},
        {"IsZero(0.001)", "False"},
    };
    // Uses EXPECT rather than ASSERT, so one wrong function does not hide the others: every case
    // runs and each mismatch is reported separately.
    for (const auto& c : cases) {
        // fromUtf8 keeps accented literals such as 'Éleveur' and 'été' intact in the program text.
        // The trailing semicolon makes the expression a complete statement.
        const QString program = QStringLiteral("Print(%1);").arg(QString::fromUtf8(c.expression));
        // Streams the expression into the failure message, so a mismatch names its own case
        // instead of only an index into the table.
        EXPECT_EQ(summary(program), c.delphi) << c.expression;
    }
}

// A Try conversion returns False and leaves its variable as it was, or True with the converted
// value. The same variable is reused across calls, so the second call shows the value the first
// one left behind.
TEST(DelphiFunctions, TryConversionsTellAndKeepTheVariable)
{
    // The float and date strings below only parse with a decimal comma and day-first dates, so
    // these settings must hold for the whole test.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // Lines printed by successive Print calls are joined with a newline. Here i starts at 7, '12x'
    // fails and i stays 7, then '12' succeeds and i becomes 12.
    EXPECT_EQ(summary(QStringLiteral("var i := 7; Print(TryStrToInt('12x', i)); Print(i); "
                                     "Print(TryStrToInt('12', i)); Print(i);")),
              "False\n7\nTrue\n12");
    // '2,5' is a valid float only because of the decimal comma. FloatToStr then prints it back
    // with the same comma.
    EXPECT_EQ(summary(QStringLiteral("var f: Float; Print(TryStrToFloat('2,5', f)); Print(FloatToStr(f));")),
              "True\n2,5");
    // 31/02/2023 is not a real date, so the first call is False. The second call sets d, and
    // DateToStr shows the value from that successful call.
    EXPECT_EQ(summary(QStringLiteral("var d: Float; Print(TryStrToDate('31/02/2023', d)); "
                                     "Print(TryStrToDate('01/03/2023', d)); Print(DateToStr(d));")),
              "False\nTrue\n01/03/2023");
    // An impossible month is an error, as in Delphi.
    EXPECT_EQ(summary(QStringLiteral("Print(DaysInAMonth(2023, 13));")).rfind("runtime: ", 0), 0u);
}

// Expressions written before these functions existed declared their own under the same
// names: they still compile, and their own function is the one called.
TEST(DelphiFunctions, AnExpressionsOwnFunctionOfTheSameNameWins)
{
    // Settings are needed again because the expected date below is printed with DateToStr.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // The expression's own declarations shadow the built-in functions of the same names. Its
    // IncMonth adds 30 days: 31/01/2023 + 30 = 02/03/2023, where the built-in one would give
    // 28/02/2023. Its Succ(1) gives 11 instead of 2, and a variable named RoundTo simply holds its
    // text.
    EXPECT_EQ(
        summary(QStringLiteral("function IncMonth(d: Float; n: Integer): Float; begin Result := d + 30 * n; end;\n"
                               "function Succ(x: Integer): Integer; begin Result := x + 10; end;\n"
                               "var RoundTo := 'texte';\n"
                               "Print(DateToStr(IncMonth(EncodeDate(2023, 1, 31), 1))); Print(Succ(1)); "
                               "Print(RoundTo);")),
        "02/03/2023\n11\ntexte");
}
