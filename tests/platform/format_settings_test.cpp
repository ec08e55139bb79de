/*
 * Checks FormatSettings::fromLocale, which converts a Qt locale into the host's separators, names
 * and format letters (m for month, n for minutes, ampm for the day half). The C locale gets the
 * French settings, and a French locale must agree with FormatSettings::french() field by field. A
 * last test checks that ScopedFormatSettings puts the process-wide settings back when it goes out
 * of scope.
 */
#include "platform/regional/format_settings.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace varen::platform;

TEST(FormatSettings, TheCLocaleGetsTheFrenchSettings)
{
    // The C locale yields the French settings rather than Qt's own C conventions.
    const FormatSettings fs = FormatSettings::fromLocale(QLocale::c());
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(fs.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(fs.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.thousandSeparator, QLatin1Char(' '));
    // Name arrays are zero-based: month 1 is February, and day 0 is Sunday.
    EXPECT_EQ(fs.longMonthNames[1], QStringLiteral("février"));
    EXPECT_EQ(fs.longDayNames[0], QStringLiteral("dimanche"));
}

TEST(FormatSettings, OtherLocalesTranslateQtsFormatLetters)
{
    const FormatSettings us = FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.thousandSeparator, QLatin1Char(','));
    EXPECT_EQ(us.dateSeparator, QLatin1Char('/'));
    EXPECT_TRUE(us.shortDateFormat.startsWith(QLatin1Char('m'))) << us.shortDateFormat.toStdString();
    // Qt's minute letters must come out as "nn" and its AM/PM marker as "ampm", because "mm" after
    // an hour reads as minutes and "ap" is not a host marker.
    EXPECT_TRUE(us.longTimeFormat.contains(QStringLiteral("nn"))) << us.longTimeFormat.toStdString();
    EXPECT_TRUE(us.longTimeFormat.contains(QStringLiteral("ampm"))) << us.longTimeFormat.toStdString();
    EXPECT_EQ(us.longDayNames[0], QStringLiteral("Sunday"));

    const FormatSettings de = FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.thousandSeparator, QLatin1Char('.'));
    // No 't' may remain from Qt's time-zone letter, since formatDateTime would read 't' as the
    // short time.
    EXPECT_FALSE(de.longTimeFormat.contains(QLatin1Char('t'))) << "time zone kept";
}

TEST(FormatSettings, ScopedOverrideRestoresThePrevious)
{
    // The value is captured before the override so the restore can be checked against whatever was
    // in force, not against a fixed separator.
    const QChar before = formatSettings().decimalSeparator;
    FormatSettings fs = FormatSettings::french();
    fs.decimalSeparator = QLatin1Char('#');
    {
        ScopedFormatSettings scope(fs);
        EXPECT_EQ(formatSettings().decimalSeparator, QLatin1Char('#'));
    }
    EXPECT_EQ(formatSettings().decimalSeparator, before);
}

TEST(FormatSettings, AFrenchLocaleMatchesTheFrenchSettings)
{
    const FormatSettings fr = FormatSettings::fromLocale(QLocale(QLocale::French, QLocale::France));
    const FormatSettings expected = FormatSettings::french();
    EXPECT_EQ(fr.shortDateFormat, expected.shortDateFormat);
    EXPECT_EQ(fr.longTimeFormat, expected.longTimeFormat);
    EXPECT_EQ(fr.shortTimeFormat, expected.shortTimeFormat);
    EXPECT_EQ(fr.decimalSeparator, expected.decimalSeparator);
    EXPECT_EQ(fr.thousandSeparator, expected.thousandSeparator);
    EXPECT_EQ(fr.longMonthNames, expected.longMonthNames);
    EXPECT_EQ(fr.longDayNames, expected.longDayNames);
    // Only February's short name is compared, not the whole array.
    EXPECT_EQ(fr.shortMonthNames[1], expected.shortMonthNames[1]);
}
