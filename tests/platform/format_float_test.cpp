/*
 * Checks formatFloat's masks, first under the French settings (decimal comma, space between
 * thousands) and then with the separators swapped, both passed in and made process-wide through
 * ScopedFormatSettings.
 */
#include "platform/regional/format_float.h"

#include <gtest/gtest.h>

using namespace varen::platform;

TEST(FormatFloat, MasksAsTheExportsUseThem)
{
    const FormatSettings fs = FormatSettings::french();
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Rounding is half away from zero on the stored binary value, so 2.5 gives 3 but 1.005 and
    // 2.675 round down. In "pos;neg;zero" masks, the zero section is chosen after rounding, so
    // -0.001 at two places shows "zéro". An empty negative section falls back to the first section
    // with a minus sign. "E+" always writes the exponent's sign and "E-" writes only a minus. An
    // empty mask gives the general form, and 1e20 under "0" switches to an exponent.
    const Case cases[] = {
        {"0.00", 3.14159, "3,14"},
        {"#,##0.00", 1234.5, "1 234,50"},
        {"000", 7, "007"},
        {"0", 1234.5, "1235"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0,13"},
        {"0.00", 1.005, "1,00"},  // 1.005 is stored just below the half
        {"0.00", 2.675, "2,67"},
        {"0.0", 0.05, "0,1"},
        {"#,##0", 1234567, "1 234 567"},
        {"#,##0.00", -1234567.891, "-1 234 567,89"},
        {"#,##0", 999.5, "1 000"},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.256, "1,26"},
        {"#.##", 0.5, ",5"},
        {"#.##", 0, ""},
        {"#", 0, ""},
        {"0.##", 5, "5"},
        {"00.000", 3.5, "03,500"},
        {".00", 12.5, "12,50"},
        {"0000000000", 412.5, "0000000413"},
        {"000-000", 12345, "012-345"},
        {"\"Poids : \"0.0\" kg\"", 412.46, "Poids : 412,5 kg"},
        {"'#'000", 5, "#005"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00)", 5, "5,00"},
        {"0.00;(0.00);\"zéro\"", 0, "zéro"},
        {"0.00;;\"zéro\"", -3, "-3,00"},
        {"0.00;(0.00);\"zéro\"", -0.001, "zéro"},
        {"0.00", -0.001, "0,00"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00E+00", 0.000123, "1,23E-04"},
        {"0.###E+0", 0, "0E+0"},
        {"0E+000", 9.99, "1E+001"},
        {"00.0e-0", 1234.5, "12,3e2"},
        {"", 3.14, "3,14"},
        {"0", 1e20, "1E20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, fs), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators)
{
    FormatSettings fs = FormatSettings::french();
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.5, fs), QStringLiteral("1,234.50"));
    // Without a settings argument, formatFloat uses the process-wide settings set by the scope.
    // 2.25 is exact in binary, so it rounds half up to "2.3".
    ScopedFormatSettings scope(fs);
    EXPECT_EQ(formatFloat(QStringLiteral("0.0"), 2.25), QStringLiteral("2.3"));
}
