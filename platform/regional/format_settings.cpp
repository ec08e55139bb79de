/*
 * Turns a QLocale into the host's regional settings and keeps one process-wide FormatSettings that
 * conversions read by default. fromLocale rewrites Qt's date and time patterns into the host's
 * letters with fromQtFormat, then takes each separator from the converted pattern with
 * firstSeparator. The current settings are built from the system locale on the first call of
 * current(). setFormatSettings and resetFormatSettings overwrite that one object.
 * ScopedFormatSettings copies it on entry and writes the copy back on exit, so nested scopes must
 * end in reverse order.
 */
#include "platform/regional/format_settings.h"

#include <QLocale>

#include <initializer_list>

namespace varen::platform {
namespace {

// Qt's date-time letters to the host's: M is the month, m the minute, H a 24-hour
// hour, AP/ap the am/pm marker, t the time zone (the host has none: dropped).
QString fromQtFormat(const QString& qt)
{
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        // Quoted text is copied with its quotes and its letters left as they are; an unclosed
        // quote copies the rest of the pattern.
        if (c == QLatin1Char('\'')) {
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qt.size() : end + 1;
            out += QStringView(qt).sliced(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('M')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            out += QLatin1Char('n');
        } else if (c == QLatin1Char('H')) {
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Both AP and a lone A, in either case, become the one host marker: "HH:mm AP" gives
            // "hh:nn ampm".
            if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                ++i;
            out += QStringLiteral("ampm");
        } else if (c != QLatin1Char('t')) {
            out += c;
        }
    }
    // Dropping t can leave a stray space ("HH:mm:ss t" gives "hh:nn:ss "); simplified trims it and
    // folds doubled spaces.
    return out.simplified();
}

// Either kind of quote opens or closes quoted text, whose characters are skipped. The first other
// character that is neither a letter nor a space is the separator, so "dd.mm.yyyy" gives '.'. A
// pattern of only letters and spaces gives fallback.
QChar firstSeparator(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

struct Current {
    FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
};

Current& current()
{
    static Current instance;
    return instance;
}

}  // namespace

FormatSettings FormatSettings::french()
{
    FormatSettings fs;
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char(' ');
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    // Writes the names in order from index 0, so each list must hold no more names than its array:
    // 12 months, 7 days.
    const auto list = [](std::initializer_list<const char*> names, auto& into) {
        std::size_t i = 0;
        for (const char* name : names)
            into[i++] = QString::fromUtf8(name);
    };
    list({"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
         fs.shortMonthNames);
    list({"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
          "décembre"},
         fs.longMonthNames);
    list({"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}, fs.shortDayNames);
    list({"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"}, fs.longDayNames);
    return fs;
}

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return french();
    FormatSettings fs;
    fs.shortDateFormat = fromQtFormat(locale.dateFormat(QLocale::ShortFormat));
    fs.longDateFormat = fromQtFormat(locale.dateFormat(QLocale::LongFormat));
    fs.shortTimeFormat = fromQtFormat(locale.timeFormat(QLocale::ShortFormat));
    fs.longTimeFormat = fromQtFormat(locale.timeFormat(QLocale::LongFormat));
    // The separators are read from the converted patterns, so quoted literals are never taken for
    // them.
    fs.dateSeparator = firstSeparator(fs.shortDateFormat, QLatin1Char('/'));
    fs.timeSeparator = firstSeparator(fs.longTimeFormat, QLatin1Char(':'));
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    fs.decimalSeparator = decimal.isEmpty() ? QLatin1Char('.') : decimal[0];
    // French groups with a narrow no-break space, which Windows-1252 files cannot
    // hold; every kind of space becomes a plain one, as in the French settings.
    fs.thousandSeparator =
        group.isEmpty() || group[0].isSpace() || group[0] == QChar(0x202F) ? QLatin1Char(' ') : group[0];
    fs.timeAMString = locale.amText();
    fs.timePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    // Qt counts from Monday (1) to Sunday (7).
    for (int d = 0; d < 7; ++d) {
        // Index 0 is Sunday, Qt's 7; indices 1 to 6 are Monday to Saturday, which Qt numbers the
        // same.
        const int qtDay = d == 0 ? 7 : d;
        fs.shortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

const FormatSettings& formatSettings()
{
    return current().settings;
}

void setFormatSettings(const FormatSettings& settings)
{
    current().settings = settings;
}

void resetFormatSettings()
{
    current().settings = FormatSettings::fromLocale(QLocale::system());
}

// The current settings are copied before they are replaced, and the destructor writes the copy
// back even when the scope ends by an exception.
ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings) : previous_(formatSettings())
{
    setFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    setFormatSettings(previous_);
}

}  // namespace varen::platform
