/*
 * Checks the DateTime double, whose whole part counts days from 1899-12-30 and whose fraction is
 * the time of day, even for values below zero. The checks cover the encode and decode functions,
 * composeDateTime, dateOf, timeOf, dayOfWeek, conversion to and from Qt types, now() and date().
 * They also show how rounding to milliseconds acts at midnight, in the middle of the range and at
 * its ends.
 */
#include "platform/regional/date_time.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace varen::platform;

// Each case must also decode back to its date. 1900-01-01 is 2 because 1899-12-31 is 1.
TEST(DateTime, DayCountsFromThe30thOfDecember1899)
{
    struct Case {
        int y, m, d;
        double days;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},    {1900, 1, 1, 2},      {1899, 12, 29, -1}, {1996, 1, 1, 35065},
        {2023, 1, 31, 44957}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeDate(c.y, c.m, c.d), c.days) << c.y << '-' << c.m << '-' << c.d;
        int y = 0, m = 0, d = 0;
        decodeDate(c.days, y, m, d);
        EXPECT_EQ(std::tuple(y, m, d), std::tuple(c.y, c.m, c.d)) << c.days;
    }
}

TEST(DateTime, RejectsImpossibleDatesAndTimes)
{
    // Only years 1 to 9999 and valid calendar days are accepted; the lines after this one limit
    // hours to below 24, minutes to below 60 and milliseconds to below 1000.
    EXPECT_THROW(encodeDate(2023, 2, 29), varen::EConvertError);
    EXPECT_THROW(encodeDate(0, 1, 1), varen::EConvertError);
    EXPECT_THROW(encodeDate(10000, 1, 1), varen::EConvertError);
    EXPECT_THROW(encodeTime(24, 0, 0), varen::EConvertError);
    EXPECT_THROW(encodeTime(10, 60, 0), varen::EConvertError);
    EXPECT_THROW(encodeTime(10, 0, 0, 1000), varen::EConvertError);
}

TEST(DateTime, FractionIsTheTimeOfDayAlsoBeforeTheEpoch)
{
    struct Case {
        double value;
        int y, m, d, h, n, s, ms;
    };
    // -1.25 reads as day -1 at 06:00, not day -2 at 18:00. -0.5 has whole part 0, so it is
    // 1899-12-30 at 12:00.
    const Case cases[] = {
        {2.75, 1900, 1, 1, 18, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
        {44957.5 + 1.0 / 86400000 * 1234, 2023, 1, 31, 12, 0, 1, 234},
        // Just short of midnight rounds into the next day, not to 24:00.
        {44957.99999999999, 2023, 2, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int y, m, d, h, n, s, ms;
        decodeDate(c.value, y, m, d);
        decodeTime(c.value, h, n, s, ms);
        EXPECT_EQ(std::tuple(y, m, d, h, n, s, ms), std::tuple(c.y, c.m, c.d, c.h, c.n, c.s, c.ms)) << c.value;
    }
    EXPECT_EQ(composeDateTime(encodeDate(1899, 12, 29), encodeTime(6, 0, 0)), -1.25);
    EXPECT_EQ(composeDateTime(encodeDate(1900, 1, 1), encodeTime(18, 0, 0)), 2.75);
    // dateOf drops the fraction toward zero, and timeOf returns its size as a positive value.
    EXPECT_EQ(dateOf(-1.25), -1.0);
    EXPECT_EQ(timeOf(-1.25), 0.25);
    // The week runs from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(dayOfWeek(encodeDate(2023, 1, 29)), 1);  // a Sunday
    EXPECT_EQ(dayOfWeek(encodeDate(2023, 2, 4)), 7);
}

TEST(DateTime, ConvertsToAndFromQt)
{
    const QDateTime qt(QDate(2023, 1, 31), QTime(10, 30, 15, 250));
    const DateTime value = fromQDateTime(qt);
    EXPECT_DOUBLE_EQ(value, composeDateTime(encodeDate(2023, 1, 31), encodeTime(10, 30, 15, 250)));
    EXPECT_EQ(toQDateTime(value), qt);
    EXPECT_EQ(toQDate(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(toQTime(-1.25), QTime(6, 0));
    // A value far beyond the range gives an invalid QDateTime; nothing is thrown.
    EXPECT_FALSE(toQDateTime(1e300).isValid());
}

TEST(DateTime, NowAndToday)
{
    const DateTime before = fromQDateTime(QDateTime::currentDateTime());
    const DateTime current = now();
    EXPECT_GE(current, before);
    // 1.0 / 24 / 60 is one minute expressed in days.
    EXPECT_LT(current - before, 1.0 / 24 / 60);
    EXPECT_EQ(date(), fromQDate(QDate::currentDate()));
    EXPECT_EQ(date(), dateOf(date()));
}

// The first and last days of the range keep their date even when the time rounds up to
// the next millisecond's midnight (the database stores tenths of a millisecond).
TEST(DateTime, TheEndsOfTheRangeKeepTheirDate)
{
    // 863999999/864000000 of a day is one tenth of a millisecond short of midnight. Rounding to
    // milliseconds would carry past the last day, so decoding keeps 23:59:59.999 here.
    const double dernier = encodeDate(9999, 12, 31) + 863999999.0 / 864000000.0;  // 23:59:59.9999
    const double premier = encodeDate(1, 1, 1) - 863999999.0 / 864000000.0;
    for (const double v : {dernier, premier}) {
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        decodeDate(v, y, m, d);
        decodeTime(v, h, n, s, ms);
        EXPECT_EQ(QDate(y, m, d), v > 0 ? QDate(9999, 12, 31) : QDate(1, 1, 1));
        EXPECT_EQ(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
        EXPECT_EQ(toQDateTime(v), QDateTime(v > 0 ? QDate(9999, 12, 31) : QDate(1, 1, 1), QTime(23, 59, 59, 999)));
        EXPECT_NE(dayOfWeek(v), 0);
    }
    // Inside the range the rounding still carries into the next day.
    int y = 0, m = 0, d = 0;
    // One tenth of a millisecond short of midnight on 2023-12-31 rounds up to 2024-01-01 at 00:00.
    decodeDate(encodeDate(2023, 12, 31) + 863999999.0 / 864000000.0, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 1, 1));
}
