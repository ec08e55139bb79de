#pragma once
// The regional settings every date and number conversion reads, as the host's
// platform kept them per user. Formats use the host's letters: d dd ddd dddd
// m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm.
#include <QChar>
#include <QString>
#include <array>

class QLocale;

namespace varen::platform {

struct FormatSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QChar dateSeparator;
    QChar timeSeparator;
    QChar decimalSeparator;
    QChar thousandSeparator;
    QString timeAMString;
    QString timePMString;
    std::array<QString, 12> shortMonthNames;  // January first
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames;  // Sunday first
    std::array<QString, 7> longDayNames;
    // Two-digit years read as the year closest to now within this many years back.
    int twoDigitYearCenturyWindow = 50;

    // The settings of a French Windows installation: what the host's users have,
    // and what a machine left in the C/POSIX locale gets.
    static FormatSettings french();
    // The settings of locale; the C locale gives french().
    static FormatSettings fromLocale(const QLocale& locale);
};

// The settings in force: those of the user's locale unless replaced.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);
// Back to the user's locale.
void resetFormatSettings();

// Replaces the settings for a scope (tests, a conversion with fixed formats).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings previous_;
};

}  // namespace varen::platform
