/*
 * Checks that strToDate, strToTime and strToDateTime read text in the order, separators and clock
 * style given by a FormatSettings, and that dateToStr, timeToStr and dateTimeToStr write values
 * back in those formats. Expected values are built with at(), which goes through encodeDate and
 * encodeTime, so they are the same DateTime day counts the date_time tests pin down. kFrench and
 * american() give two ways of writing dates, and calls that pass no settings fall back to the
 * global settings that ScopedFormatSettings replaces.
 */
#include "platform/regional/date_text.h"

#include "platform/errors.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

// Day first, '/' between parts and ',' before fractions of a second; the cases below show each of
// these.
const FormatSettings kFrench = FormatSettings::french();

// Only three fields change, so the date separator stays '/'; "1/31/2023" relies on that.
FormatSettings american()
{
    FormatSettings fs = FormatSettings::french();
    fs.shortDateFormat = QStringLiteral("M/d/yyyy");
    fs.longTimeFormat = QStringLiteral("h:nn:ss AM/PM");
    fs.decimalSeparator = QLatin1Char('.');
    return fs;
}

// The time defaults to midnight, so at(y, m, d) is a whole day count; at(1899, 12, 30, 10) is
// 10/24 of day 0.
DateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return composeDateTime(encodeDate(y, m, d), encodeTime(h, n, s, ms));
}

}  // namespace

TEST(DateText, ReadsDatesInTheShortDateOrder)
{
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* text;
        FormatSettings fs;
        DateTime expected;
    };
    // Spaces around the text are ignored, single-digit parts are accepted, a missing year takes
    // the current one, and a four-digit year such as 0031 stays year 31 instead of falling into
    // the century window.
    const Case cases[] = {
        {"31/01/2023", kFrench, at(2023, 1, 31)},   {" 1/2/2023 ", kFrench, at(2023, 2, 1)},
        {"29/02/2024", kFrench, at(2024, 2, 29)},   {"31/01", kFrench, at(thisYear, 1, 31)},
        {"1/31/2023", american(), at(2023, 1, 31)}, {"31/01/0031", kFrench, at(31, 1, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToDate(QString::fromUtf8(c.text), c.fs), c.expected) << c.text;

    // Both the order of the parts and the separator come from the settings, so both must change to
    // read "2023-01-31".
    FormatSettings ymd = kFrench;
    ymd.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    ymd.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(strToDate(QStringLiteral("2023-01-31"), ymd), at(2023, 1, 31));
}

TEST(DateText, TwoDigitYearsFallInTheCenturyWindow)
{
    // With the usual 50-year window a two-digit year is the one within 50 years before now.
    const int thisYear = QDate::currentDate().year();
    // Writing Y for the current year, the digits of Y-49 must give Y-49, and the digits of Y-51
    // must give Y+49, because Y-51 lies outside the window.
    for (const int twoDigits : {0, 23, thisYear % 100, (thisYear - 49) % 100, (thisYear - 51) % 100}) {
        int y = 0, m = 0, d = 0;
        // The number is padded with '0' to two digits, so 0 is read as "00".
        decodeDate(strToDate(QStringLiteral("01/01/%1").arg(twoDigits, 2, 10, QLatin1Char('0')), kFrench), y, m, d);
        EXPECT_EQ(y % 100, twoDigits);
        // Together with the next check, this keeps the result in [Y-50, Y+50).
        EXPECT_GE(y, thisYear - 50) << twoDigits;
        EXPECT_LT(y, thisYear + 50) << twoDigits;
    }
}

TEST(DateText, ReadsTimesAndDateTimes)
{
    struct Case {
        const char* text;
        DateTime expected;
    };
    // Text with no date lands on day 0 (1899-12-30). "12:30 am" is 0:30 and "12 PM" is noon, and
    // an hour on its own is accepted only when AM or PM follows it.
    const Case times[] = {
        {"10:00", at(1899, 12, 30, 10)},
        {"7:05:09", at(1899, 12, 30, 7, 5, 9)},
        {"23:59:59,5", at(1899, 12, 30, 23, 59, 59, 500)},
        {"10:00 PM", at(1899, 12, 30, 22)},
        {"12:30 am", at(1899, 12, 30, 0, 30)},
        {"12 PM", at(1899, 12, 30, 12)},
    };
    for (const Case& c : times)
        EXPECT_DOUBLE_EQ(strToTime(QString::fromUtf8(c.text), kFrench), c.expected) << c.text;

    // A date earlier than day 0 keeps its time as a positive distance into that day: day -1 at
    // 06:00 is -1 - 0.25 = -1.25, not -0.75.
    const Case dateTimes[] = {
        {"31/01/2023", at(2023, 1, 31)},
        {"31/01/2023 10:00", at(2023, 1, 31, 10)},
        {"31/01/2023  10:00:30 ", at(2023, 1, 31, 10, 0, 30)},
        {"29/12/1899 06:00", -1.25},
        {"10:00", at(1899, 12, 30, 10)},
    };
    for (const Case& c : dateTimes)
        EXPECT_DOUBLE_EQ(strToDateTime(QString::fromUtf8(c.text), kFrench), c.expected) << c.text;
}

TEST(DateText, InvalidTextNamesItself)
{
    struct Case {
        DateTime (*convert)(const QString&, const FormatSettings&);
        const char* text;
        const char* message;
    };
    // Each message quotes the whole input as given, even when it is empty. strToDate refuses a
    // wrong separator, a following time and a five-digit year.
    const Case cases[] = {
        {strToDate, "32/01/2023", "'32/01/2023' is not a valid date"},
        {strToDate, "29/02/2023", "'29/02/2023' is not a valid date"},
        {strToDate, "31-01-2023", "'31-01-2023' is not a valid date"},
        {strToDate, "31/01/2023 10:00", "'31/01/2023 10:00' is not a valid date"},
        {strToDate, "", "'' is not a valid date"},
        {strToDate, "31/01/20231", "'31/01/20231' is not a valid date"},
        {strToTime, "25:00", "'25:00' is not a valid time"},
        {strToTime, "10", "'10' is not a valid time"},
        {strToTime, "13:00 PM", "'13:00 PM' is not a valid time"},
        {strToDateTime, "31/01/2023 10h00", "'31/01/2023 10h00' is not a valid date and time"},
        {strToDateTime, "demain", "'demain' is not a valid date and time"},
    };
    for (const Case& c : cases) {
        try {
            // Only EConvertError is caught; any other exception escapes and fails the test.
            c.convert(QString::fromUtf8(c.text), kFrench);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const varen::EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // 7 marks the output, to show that a failed tryStrToDate returns false and leaves its output
    // as it was.
    DateTime untouched = 7;
    EXPECT_FALSE(tryStrToDate(QStringLiteral("x"), untouched, kFrench));
    EXPECT_EQ(untouched, 7);
}

TEST(DateText, WritesInTheSettingsFormats)
{
    // The time of day is dropped, and day and month are written with two digits.
    EXPECT_EQ(dateToStr(at(2023, 1, 5, 10), kFrench), QStringLiteral("05/01/2023"));
    EXPECT_EQ(timeToStr(at(2023, 1, 5, 7, 5, 9), kFrench), QStringLiteral("07:05:09"));
    EXPECT_EQ(dateTimeToStr(at(2023, 1, 5, 7, 5, 9), kFrench), QStringLiteral("05/01/2023 07:05:09"));
    // At midnight no time part is written.
    EXPECT_EQ(dateTimeToStr(at(2023, 1, 5), kFrench), QStringLiteral("05/01/2023"));
    // 13:07 becomes "1:07:00 PM": the hour has no padding, the minutes do.
    EXPECT_EQ(dateTimeToStr(at(2023, 1, 5, 13, 7), american()), QStringLiteral("1/5/2023 1:07:00 PM"));
}

TEST(DateText, UsesTheGlobalSettingsByDefault)
{
    // For the life of scope, the calls below that are given no settings use american().
    ScopedFormatSettings scope(american());
    EXPECT_EQ(dateToStr(at(2023, 1, 31)), QStringLiteral("1/31/2023"));
    EXPECT_EQ(strToDate(QStringLiteral("1/31/2023")), at(2023, 1, 31));
}
