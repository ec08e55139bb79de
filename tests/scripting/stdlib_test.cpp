// The standard functions, as expressions and the text they print (French
// regional settings: decimal comma, dd/mm/yyyy).
#include "script_runner.h"

#include "platform/regional/format_settings.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

// Each expression is printed through Print and its text compared, the failing expression named in
// the report.
TEST(StandardFunctions, Table)
{
    // Held for the whole test, so every number and date below is written and read with a decimal
    // comma and day-first dates.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // Some expected values are sums that pin several results at once: Round(2.5) + Round(3.5) * 10
    // is 42 only as 2 + 4 * 10, so halves round to the even neighbour; YearOf + MonthOf + DayOf
    // gives 2021 + 7 + 14 = 2042; Ord('A') + Ord(True) is 65 + 1 = 66; Abs(-3) + Abs(-2.5) is 3 +
    // 2,5.
    const struct {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"IntToStr(-42)", "-42"},
        {"StrToInt(' 12') + 1", "13"},
        {"StrToInt('$1F')", "31"},
        {"StrToIntDef('x', 7)", "7"},
        {"FloatToStr(1.5)", "1,5"},
        {"FloatToStr(1/3)", "0,333333333333333"},
        {"StrToFloat('2,25') * 2", "4,5"},
        {"StrToFloatDef('2.25', -1)", "-1"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Copy('abcdef', 0, 2)", "ab"},
        {"Copy('abcdef', 5, 100)", "ef"},
        {"Copy('abcdef', 4)", "def"},
        {"Copy('abc', 9, 1) + '|'", "|"},
        {"Length('été')", "3"},
        {"Pos('cd', 'abcdcd')", "3"},
        {"Pos('x', 'abc')", "0"},
        {"PosEx('cd', 'abcdcd', 4)", "5"},
        {"UpperCase('éa') + LowerCase('AB')", "ÉAab"},
        {"'[' + Trim('  a b  ') + ']'", "[a b]"},
        {"'[' + TrimLeft('  a ') + ']' + '[' + TrimRight(' a  ') + ']'", "[a ][ a]"},
        {"StringOfChar('-', 3)", "---"},
        {"DupeString('ab', 3)", "ababab"},
        {"LeftStr('abcdef', 2) + RightStr('abcdef', 2)", "abef"},
        {"QuotedStr('l''eau')", "'l''eau'"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToHex(-1, 1)", "FFFFFFFFFFFFFFFF"},
        {"Chr(65) + Chr(233)", "Aé"},
        {"Ord('A') + Ord(True)", "66"},
        {"Odd(3) and not Odd(4)", "True"},
        {"Abs(-3) + Abs(-2.5)", "5,5"},
        {"Round(2.5) + Round(3.5) * 10", "42"},
        {"Round(-2.6)", "-3"},
        {"Trunc(-2.7)", "-2"},
        {"Frac(2.75)", "0,75"},
        {"Int(-2.75)", "-2"},
        {"Sqrt(16)", "4"},
        {"Power(2, 10)", "1024"},
        {"Min(3, 4) + Max(3, 4)", "7"},
        {"Min(2.5, 4)", "2,5"},
        {"DateToStr(EncodeDate(2024, 3, 9))", "09/03/2024"},
        {"DateTimeToStr(EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 0, 0))", "09/03/2024 14:05:00"},
        {"TimeToStr(EncodeTime(8, 30, 15, 0))", "08:30:15"},
        {"StrToDate('01/02/2023') - EncodeDate(2023, 2, 1)", "0"},
        {"DateTimeToStr(StrToDateTime('31/12/2023 23:59'))", "31/12/2023 23:59:00"},
        {"YearOf(EncodeDate(2021, 7, 14)) + MonthOf(EncodeDate(2021, 7, 14)) + DayOf(EncodeDate(2021, 7, 14))", "2042"},
        {"DayOfWeek(EncodeDate(2024, 1, 7))", "1"},
        {"DateToStr(IncDay(EncodeDate(2024, 2, 28), 2))", "01/03/2024"},
        {"EncodeDate(1899, 12, 30)", "0"},
        {"FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 3, 9))", "2024-03-09"},
        {"FormatFloat('0.00', 3.14159)", "3,14"},
        {"VarToStr(Null) + '|'", "|"},
        {"Format('%s-%d', ['a', 7])", "a-7"},
        {"Format('%5s|%-5s|', ['ab', 'cd'])", "   ab|cd   |"},
        {"Format('%.2f', [3.14159])", "3,14"},
        {"Format('%f', [2])", "2,00"},
        {"Format('%3d|%.3d|%x', [5, 5, 255])", "  5|005|FF"},
        {"Format('%1:s%0:s', ['a', 'b'])", "ba"},
        {"Format('100%%', [])", "100%"},
        {"StringReplace('AbA', 'a', 'x', True)", "xbx"},
        {"SameText('abc', 'ABC')", "True"},
        {"BoolToStr(True, True)", "True"},
        {"IfThen(True, 'a', 'b') + IfThen(False, 'a', 'b')", "ab"},
        {"'[' + IfThen(False, 'a') + ']'", "[]"},
        {"IfThen(1 > 2, 3, 4) * 10 + IfThen(False, 5)", "40"},
        {"IfThen(True, 1.5, 2)", "1,5"},
        {"IfThen(False, 2, 0.25)", "0,25"},
    };
    // Other rows pin edge rules: StrToFloatDef('2.25', -1) falls back because the period is not
    // the decimal separator here, Copy from 0 acts as from 1 and past the end gives an empty text,
    // IntToHex(-1, 1) shows all 16 digits of a 64-bit value, and IfThen without its last value
    // yields 0 or an empty text.
    for (const auto& c : cases) {
        // The expression becomes the single argument of Print, so each row shows exactly the text
        // that expression converts to.
        const QString program = QStringLiteral("Print(%1);").arg(QString::fromUtf8(c.expression));
        // summary gives the printed text only on success; a compile message or run-time error
        // comes back prefixed with "compile:" or "runtime:" and cannot match.
        EXPECT_EQ(summary(program), c.printed) << c.expression;
    }
}

TEST(StandardFunctions, ProceduresWithVarParameters)
{
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // Delete(s, 2, 3) on 'abcdef' removes 'bcd', leaving 'aef'; Insert('XY', s, 2) puts XY before
    // the second character, giving 'aXYef'; the two printed lines are joined with a newline.
    EXPECT_EQ(summary(QStringLiteral("var s := 'abcdef'; Delete(s, 2, 3); Print(s); Insert('XY', s, 2); Print(s);")),
              "aef\naXYef");
    // DecodeTime fills its four var parameters from EncodeTime(1, 2, 3, 4), so their sum 1 + 2 + 3
    // + 4 prints as 10.
    EXPECT_EQ(summary(QStringLiteral(
                  "var h, n, s, ms: Integer; DecodeTime(EncodeTime(1, 2, 3, 4), h, n, s, ms); Print(h + n + s + ms);")),
              "10");
}

// No regional settings are needed: these messages hold no number or date formatted by them.
TEST(StandardFunctions, FormatRejectsMismatchedArguments)
{
    // A string given to %d fails on that specifier; column 7 is where Format begins, right after
    // the six characters of "Print(".
    EXPECT_EQ(
        summary(QStringLiteral("Print(Format('%d', ['x']));")),
        "runtime: Runtime Error: EConvertError: Format '%d' invalid or incompatible with argument [line: 1, column: 7]");
    // Two %s with one argument fail on the second specifier, which has no argument to take.
    EXPECT_EQ(
        summary(QStringLiteral("Print(Format('%s %s', ['x']));")),
        "runtime: Runtime Error: EConvertError: Format '%s' invalid or incompatible with argument [line: 1, column: 7]");
}

// Date-times outside 01/01/0001 .. 31/12/9999 have no text and no parts: every
// function that decodes one ends the run with the conversion error.
TEST(StandardFunctions, DateTimesOutOfRangeEndTheRun)
{
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    // The edges still convert: in the expected texts -693593 is 01/01/0001 and 2958465 is
    // 31/12/9999, and a negative value's fraction still reads as time of day, -693593.75 giving
    // 0.75 × 24 = 18:00.
    const struct {
        const char* program;
        const char* expected;
    } inRange[] = {
        {"Print(FormatDateTime('dd/mm/yyyy hh:nn', -693593));", "01/01/0001 00:00"},
        {"Print(FormatDateTime('dd/mm/yyyy hh:nn', -693593.75));", "01/01/0001 18:00"},
        {"Print(DateTimeToStr(2958465.99999));", "31/12/9999 23:59:59"},
        {"Print(YearOf(2958465.5));", "9999"},
    };
    for (const auto& c : inRange)
        EXPECT_EQ(summary(QString::fromUtf8(c.program)), c.expected) << c.program;
    // Every template gets every out-of-range value at %1; the DecodeDate and DecodeTime ones reach
    // the same conversion through var parameters.
    const char* const calls[] = {
        "Print(FormatDateTime('dd/mm/yyyy', %1));",
        "Print(DateToStr(%1));",
        "Print(DateTimeToStr(%1));",
        "Print(TimeToStr(%1));",
        "Print(YearOf(%1));",
        "Print(MonthOf(%1));",
        "Print(DayOf(%1));",
        "Print(HourOf(%1));",
        "Print(MinuteOf(%1));",
        "Print(SecondOf(%1));",
        "Print(DayOfWeek(%1));",
        "var y, m, d: Integer; DecodeDate(%1, y, m, d); Print(y);",
        "var h, n, s, z: Integer; DecodeTime(%1, h, n, s, z); Print(h);",
    };
    // One value just past each end, 2958466 and -693594, and two far ones; shown is how the
    // message prints each, 1e10 as 10000000000.
    const struct {
        const char* value;
        const char* shown;
    } outOfRange[] = {
        {"2958466", "2958466"}, {"1e10", "10000000000"}, {"-1e10", "-10000000000"}, {"-693594", "-693594"}};
    for (const char* call : calls) {
        for (const auto& v : outOfRange) {
            const QString program = QString::fromUtf8(call).arg(QString::fromUtf8(v.value));
            const std::string s = summary(program);
            // The position suffix is cut off before comparing, since the column of the failing
            // call differs from template to template.
            EXPECT_EQ(s.substr(0, s.find(" [line")),
                      std::string("runtime: Runtime Error: EConvertError: Date-time out of range (") + v.shown + ")")
                << program.toStdString();
        }
    }
}
