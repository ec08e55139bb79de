/*
 * Reads and writes INI settings files. Every call reads and parses the whole file again into Line
 * records, so nothing is cached between calls and a change made by another process is seen at
 * once. Sections and keys are matched without regard to case, and only the first section with a
 * name and the first key with a name in it are looked at. A write changes one line or adds lines,
 * keeps the text of all other lines as read, and saves the whole file with CRLF line ends.
 */
#include "platform/ini_file.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/regional/number_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace varen::platform {
namespace {

enum class LineKind { Other, Section, Key };

struct Line {
    QString text;  // as read, written back unchanged unless the line is rewritten
    LineKind kind = LineKind::Other;
    QString name;  // section or key, trimmed
    QString value;  // key lines: trimmed, quotes removed
};

// Removes one matching pair of outer quotes: 'abc' gives abc, while "abc' and a lone quote stay as
// they are.
QString unquote(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Blank and ';' lines, lines starting with '=', and a '[' line with no closing ']' are kept as
// Other; an Other line does not end a section. "  Port = '8080' " gives key Port with value 8080.
Line parseLine(const QString& text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return line;
    const QString key = t.left(eq).trimmed();
    if (key.isEmpty())
        return line;
    line.kind = LineKind::Key;
    line.name = key;
    line.value = unquote(t.mid(eq + 1).trimmed());
    return line;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Built fresh for each read or write and dropped afterwards; a missing file gives no lines, so
// reads return defaults and a write starts an empty file.
class Content {
public:
    explicit Content(const QString& path, bool forWriting)
    {
        if (!QFileInfo::exists(path))
            return;
        QStringList texts;
        if (forWriting) {
            // A read error is allowed to escape here, so a file that cannot be read is never
            // replaced by one holding only the new key.
            texts = readAnsiTextLines(path);  // a write must not drop what it cannot read
        } else {
            try {
                texts = readAnsiTextLines(path);
            } catch (const EInOutError&) {
                return;  // an unreadable file reads like a missing one, as on Windows
            }
        }
        lines_.reserve(size_t(texts.size()));
        for (const QString& t : texts)
            lines_.push_back(parseLine(t));
    }

    std::vector<Line>& lines() { return lines_; }
    const std::vector<Line>& lines() const { return lines_; }

    // Index of the first section line with that name.
    std::optional<size_t> section(const QString& name) const
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].kind == LineKind::Section && same(lines_[i].name, name))
                return i;
        }
        return std::nullopt;
    }

    // One past the last line of the section that starts at index start.
    size_t sectionEnd(size_t start) const
    {
        // The section runs to the next section line or to the end of the file; blank and comment
        // lines inside it belong to it.
        size_t i = start + 1;
        while (i < lines_.size() && lines_[i].kind != LineKind::Section)
            ++i;
        return i;
    }

    // Only the first section with that name is searched, so a key that is only under a repeated
    // header of the same name is not found.
    std::optional<size_t> key(const QString& sectionName, const QString& keyName) const
    {
        const auto start = section(sectionName);
        if (!start)
            return std::nullopt;
        const size_t end = sectionEnd(*start);
        for (size_t i = *start + 1; i < end; ++i) {
            if (lines_[i].kind == LineKind::Key && same(lines_[i].name, keyName))
                return i;
        }
        return std::nullopt;
    }

private:
    std::vector<Line> lines_;
};

QString configHome()
{
    // A relative XDG_CONFIG_HOME is taken as relative to the home folder.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        return QDir::homePath() + QStringLiteral("/.config");
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QLatin1Char('/') + xdg;
}

void appendUnique(QStringList& list, const QString& name)
{
    // The first spelling met is kept: "Main" then "MAIN" gives only "Main".
    for (const QString& n : list) {
        if (same(n, name))
            return;
    }
    list << name;
}

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why));
}

}  // namespace

QString iniFolder()
{
    return configHome() + QStringLiteral("/Tessamont");
}

QString iniFilePath(const QString& name)
{
    // A name without '/' goes in iniFolder(); one with a '/' keeps its own folder, made absolute
    // from the current directory.
    const QFileInfo given(name);
    const bool bare = !name.contains(QLatin1Char('/'));
    const QString folder = bare ? iniFolder() : given.absolutePath();
    const QString file = bare ? name : given.fileName();
    const QString exact = QDir(folder).filePath(file);
    // If no file matches, even ignoring case, the exact path is returned so a later write creates
    // it.
    if (QFileInfo::exists(exact) || file.isEmpty())
        return exact;
    // Windows file names ignore case; the settings files came from there.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (same(entry, file))
            return QDir(folder).filePath(entry);
    }
    return exact;
}

IniFile::IniFile(const QString& fileName) : path_(iniFilePath(fileName)) {}

QString IniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const Content content(path_, false);
    const auto at = content.key(Section, Ident);
    // A key present with an empty value returns the empty string, not Default.
    return at ? content.lines()[*at].value : Default;
}

int IniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    int result = 0;
    // Default comes back both for a missing key and for text that tryStrToInt does not accept.
    return tryStrToInt(ReadString(Section, Ident, QString()), result) ? result : Default;
}

double IniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    double result = 0;
    return tryStrToFloat(ReadString(Section, Ident, QString()), result) ? result : Default;
}

void IniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    auto hasBreak = [](const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); };
    // A line break would split the entry into lines that read back differently.
    if (hasBreak(Section) || hasBreak(Ident) || hasBreak(Value))
        refuse(path_, QStringLiteral("a line break cannot be stored in an INI file"));
    if (Section.trimmed().isEmpty() || Section.contains(QLatin1Char(']')))
        refuse(path_, QStringLiteral("invalid section name '%1'").arg(Section));
    // Each refused key would be parsed back as something else: '=' moves the split, and a leading
    // ';' or '[' makes a comment or a section line.
    if (Ident.trimmed().isEmpty() || Ident.contains(QLatin1Char('=')) || Ident.trimmed().startsWith(QLatin1Char(';'))
        || Ident.trimmed().startsWith(QLatin1Char('[')))
        refuse(path_, QStringLiteral("invalid key name '%1'").arg(Ident));

    Content content(path_, true);
    auto& lines = content.lines();
    if (const auto at = content.key(Section, Ident)) {
        Line& line = lines[*at];
        // The key keeps the spelling it had in the file.
        line.text = line.name + QLatin1Char('=') + Value;
    } else if (const auto start = content.section(Section)) {
        // After the section's last non-blank line, so blank lines keep separating sections.
        size_t insertAt = content.sectionEnd(*start);
        // With [s], a=1, a blank line and [t], the end is 3; the blank line moves the insert to 2,
        // giving [s], a=1, b=2, blank, [t].
        while (insertAt > *start + 1 && lines[insertAt - 1].text.trimmed().isEmpty())
            --insertAt;
        lines.insert(lines.begin() + qsizetype(insertAt), parseLine(Ident.trimmed() + QLatin1Char('=') + Value));
    } else {
        // A blank line goes before a new section only when the file has lines and the last one is
        // not blank.
        if (!lines.empty() && !lines.back().text.trimmed().isEmpty())
            lines.push_back(parseLine(QString()));
        lines.push_back(parseLine(QLatin1Char('[') + Section.trimmed() + QLatin1Char(']')));
        lines.push_back(parseLine(Ident.trimmed() + QLatin1Char('=') + Value));
    }

    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        refuse(path_, QStringLiteral("the folder cannot be created"));
    QByteArray bytes;
    // Every line, the last one too, ends in CRLF, encoded by appendAnsi.
    for (const Line& line : lines) {
        appendAnsi(bytes, line.text);
        bytes.append("\r\n");
    }
    // Written aside and renamed, so a failed write leaves the old file whole.
    QSaveFile file(path_);
    // A short write counts as failure as well, and commit() replaces the old file only when
    // everything was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        refuse(path_, file.errorString());
}

void IniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void IniFile::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
    WriteString(Section, Ident, floatToStr(Value));
}

void IniFile::ReadSections(QStringList& Strings) const
{
    Strings.clear();
    const Content content(path_, false);
    for (const Line& line : content.lines()) {
        if (line.kind == LineKind::Section)
            appendUnique(Strings, line.name);
    }
}

void IniFile::ReadSection(const QString& Section, QStringList& Strings) const
{
    Strings.clear();
    const Content content(path_, false);
    const auto start = content.section(Section);
    if (!start)
        return;
    const size_t end = content.sectionEnd(*start);
    for (size_t i = *start + 1; i < end; ++i) {
        if (content.lines()[i].kind == LineKind::Key)
            appendUnique(Strings, content.lines()[i].name);
    }
}

void IniFile::ReadSectionValues(const QString& Section, QStringList& Strings) const
{
    Strings.clear();
    const Content content(path_, false);
    const auto start = content.section(Section);
    if (!start)
        return;
    QStringList seen;
    const size_t end = content.sectionEnd(*start);
    for (size_t i = *start + 1; i < end; ++i) {
        const Line& line = content.lines()[i];
        // The first of repeated keys wins, the same one ReadString returns.
        if (line.kind != LineKind::Key || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen << line.name;
        Strings << line.name + QLatin1Char('=') + line.value;
    }
}

bool IniFile::SectionExists(const QString& Section) const
{
    // As the platform has it: a section without keys does not count.
    QStringList keys;
    ReadSection(Section, keys);
    return !keys.isEmpty();
}

bool IniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    // Unlike SectionExists, this is true for a key with an empty value too.
    return Content(path_, false).key(Section, Ident).has_value();
}

}  // namespace varen::platform
