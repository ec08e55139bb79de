/*
 * Checks the text-number conversions. strToFloat reads with the settings' decimal separator and
 * floatToStr writes the shortest general form with it. strToInt and strToInt64 read decimal and
 * hexadecimal, and intToStr writes an integer. Each refused text must raise EConvertError whose
 * message quotes the text as given.
 */
#include "platform/regional/number_text.h"

#include "platform/errors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace varen::platform;

namespace {

// Built once at namespace scope and shared by the tests.
const FormatSettings kFrench = FormatSettings::french();

// Only the decimal separator changes, so the same numbers show that the separator comes from the
// settings passed in.
FormatSettings withPoint()
{
    FormatSettings fs = FormatSettings::french();
    fs.decimalSeparator = QLatin1Char('.');
    return fs;
}

}  // namespace

TEST(NumberText, ReadsFloatsWithTheDecimalSeparator)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Blanks around the number and a leading sign are accepted. The separator may start or end the
    // number. An underflow such as 1E-400 reads as 0.
    const Case cases[] = {
        {"3,14", 3.14},  {"-0,5", -0.5}, {" +12 ", 12}, {",5", 0.5}, {"5,", 5},
        {"1,5E3", 1500}, {"2e-2", 0.02}, {"1E-400", 0}, {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(strToFloat(QString::fromUtf8(c.text), kFrench), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("3.14"), withPoint()), 3.14);

    // Under French settings a point is not a separator, so "3.14" is refused. Thousand separators,
    // an exponent without digits, an overflow such as 1E400 and trailing letters are refused too.
    for (const char* bad : {"abc", "", "3.14", "1 000", "1,2,3", "1E", "--1", "1E400", ",", "12abc"}) {
        try {
            strToFloat(QString::fromUtf8(bad), kFrench);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const varen::EConvertError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(NumberText, FloatToStrWritesTheShortestGeneralForm)
{
    struct Case {
        double value;
        const char* expected;
    };
    // Values are written to 15 significant digits, so 0.1 + 0.2 shows as 0,3 and 1/3 as fifteen
    // threes. 1234567890123456 has 16 digits and switches to an exponent, while 123456789012345
    // has 15 and stays plain. Below 0.0001 the exponent form is used. Negative zero is written as
    // "0".
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3.14, "3,14"},
        {-2.5, "-2,5"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {123456789012345, "123456789012345"},
        {1234567890123456, "1,23456789012346E15"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1,5E-7"},
        {412.5, "412,5"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatToStr(c.value, kFrench), QString::fromUtf8(c.expected)) << c.expected;
    EXPECT_EQ(floatToStr(3.14, withPoint()), QStringLiteral("3.14"));
}

TEST(NumberText, IntegersBothWays)
{
    struct Case {
        const char* text;
        int expected;
    };
    // "$" and "0x" prefixes read as hexadecimal. "$FFFFFFFF" wraps to -1 in 32 bits. Leading
    // blanks are accepted.
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12", 12},
        {"007", 7},
        {"$FF", 255},
        {"0x1f", 31},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToInt(QString::fromUtf8(c.text)), c.expected) << c.text;

    // Unlike strToFloat, trailing blanks are refused. Values beyond the 32-bit range, a bare "$",
    // an exponent and a blank after the sign are refused too.
    for (const char* bad : {"x", "", "12 ", "1.5", "2147483648", "-2147483649", "$", "1e3", "- 1"}) {
        try {
            strToInt(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const varen::EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(bad)));
        }
    }
    // The 64-bit reader accepts the most negative value, whose magnitude has no positive
    // counterpart.
    EXPECT_EQ(strToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(intToStr(-1234567890123LL), QStringLiteral("-1234567890123"));
}
