/*
 * Checks formatDateTime, which renders a date-time through a mask of format letters. The cases use
 * the French settings with the date and time separators replaced, so the output shows which
 * characters come from the settings and which are copied as written. A helper builds each value
 * from calendar parts, a table compares each mask's output, and a second test formats days before
 * day zero.
 */
#include "platform/regional/format_date_time.h"

#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

// Builds a date-time from its calendar parts. The time parts default to zero, so at(2023, 2, 5)
// falls at midnight, which is what makes the "c" mask drop its time.
DateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return composeDateTime(encodeDate(y, m, d), encodeTime(h, n, s, ms));
}

}  // namespace

TEST(FormatDateTime, FollowsTheHostsLetters)
{
    FormatSettings fs = FormatSettings::french();
    // The separators are changed so the mask's '/' and ':' are shown to be replaced, not copied.
    // "mm/dd/yyyy" gives "02-05-2023", and "hh:mm" gives "07h08", where "mm" after "hh" reads as
    // minutes (8), not the month (2).
    fs.dateSeparator = QLatin1Char('-');
    fs.timeSeparator = QLatin1Char('h');
    // Sunday 5 February 2023, 07:08:09.045 and 13:08:09.045
    const DateTime morning = at(2023, 2, 5, 7, 8, 9, 45);
    const DateTime afternoon = at(2023, 2, 5, 13, 8, 9, 45);
    struct Case {
        const char* format;
        DateTime value;
        const char* expected;
    };
    // An empty mask formats like "c". A 12-hour marker turns 13 into 1 and 0 into 12. Text in
    // double or single quotes, and letters that are not format letters such as 'x', are copied
    // unchanged.
    const Case cases[] = {
        {"d dd ddd dddd", morning, "5 05 dim. dimanche"},
        {"m mm mmm mmmm", morning, "2 02 févr. février"},
        {"yy yyyy y", morning, "23 2023 23"},
        {"h hh n nn s ss z zzz", morning, "7 07 8 08 9 09 45 045"},
        {"hh:mm", morning, "07h08"},
        {"hh mm", morning, "07 08"},
        {"mm/dd/yyyy", morning, "02-05-2023"},
        {"ddddd", morning, "05-02-2023"},
        {"dddddd", morning, "dimanche 5 février 2023"},
        {"t | tt", morning, "07h08 | 07h08h09"},
        {"c", morning, "05-02-2023 07h08h09"},
        {"c", at(2023, 2, 5), "05-02-2023"},
        {"", at(2023, 2, 5, 0, 0, 1), "05-02-2023 00h00h01"},
        {"h:nn am/pm", afternoon, "1h08 pm"},
        {"hh:nn AM/PM", morning, "07h08 AM"},
        {"h a/p", afternoon, "1 p"},
        {"h A/P", at(2023, 2, 5, 0, 30), "12 A"},
        {"h ampm", afternoon, "1 PM"},
        {"yyyy\"mm dd\"'hh' x", morning, "2023mm ddhh x"},
        {"\"h\"h", afternoon, "h13"},
        {"dd.mm.yyyy", morning, "05.02.2023"},
        {"[yyyymmdd-hhnnss]", afternoon, "[20230205-130809]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), c.value, fs), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FormatDateTime, DatesBeforeTheEpoch)
{
    const FormatSettings fs = FormatSettings::french();
    // The whole part picks the day and the fraction picks the time forward from that day's
    // midnight. For -1.25, day -1 is 29/12/1899 and 0.25 of a day is 06:00; it is not 28/12 18:00.
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), -1.25, fs), QStringLiteral("29/12/1899 06:00"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), 0, fs), QStringLiteral("30/12/1899"));
}
