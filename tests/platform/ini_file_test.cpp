// INI files: matching rules, bad input, rewriting without losing other content, where a
// bare name is looked for.
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/regional/format_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varen;
using platform::IniFile;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT failure here only leaves this helper; the calling test goes on and fails on the
    // content it reads.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // An unopenable or missing file reads as empty bytes, so a comparison fails instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Points the user's configuration folder at a fresh one.
class ConfigHome {
public:
    // Records whether the variable was set at all, because restoring an unset variable as empty
    // would not be the same environment.
    ConfigHome() : saved_(qgetenv("XDG_CONFIG_HOME")), had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    ~ConfigHome()
    {
        // The destructor body restores the environment before dir_ is removed, since members are
        // destroyed after the body runs.
        if (had_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The "Tessamont" folder under the configuration home is where iniFolder() is expected to
    // point.
    QString folder() const { return dir_.path() + "/Tessamont"; }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool had_;
};

// Garbage, comments, blanks, repeated keys and sections, odd spacing and case, quotes.
const QByteArray kMessy =
    "; a comment\r\n"
    "orphan=before any section\r\n"
    "[Varen]\r\n"
    "  NouvCCC =  VRAI  \r\n"
    "garbage line without equals\r\n"
    "=no key\r\n"
    "Nouvccc=second, ignored\r\n"
    "Chemin=\"/srv/varen files/\"\r\n"
    "Quote='x'\r\n"
    "Half=\"open\r\n"
    ";Commented=1\r\n"
    "[broken section\r\n"
    "Empty=\r\n"
    "Nombre=42\r\n"
    "Hexa=$1F\r\n"
    "Virgule=12,5\r\n"
    "Point=12.5\r\n"
    "Mot=abc\r\n"
    "\r\n"
    "[ inipesee ]\r\n"
    "MACH_CLAS=FAUX\r\n"
    "[VAREN]\r\n"
    "Later=not seen: the first section of a name wins\r\n"
    "[Vide]\r\n"
    "\xe9t\xe9=caf\xe9\r\n";  // Windows-1252

TEST(IniFile, ReadsThePlatformsWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("messy.ini");
    writeBytes(path, kMessy);
    const IniFile ini(path);

    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Sections and keys match without regard to case and with blanks trimmed. The first of
    // repeated keys wins, as does the first section of a name, so "Later" in the second [VAREN] is
    // unseen. Lines before any section, commented lines and lines without a key are skipped. One
    // matching pair of quotes is removed, while a lone quote is kept. Bytes are read as
    // Windows-1252.
    const Case cases[] = {
        {"VAREN", "NOUVCCC", "VRAI"},  // case, blanks, first of two
        {"varen", "nouvccc", "VRAI"},
        {"Varen", "Chemin", "/srv/varen files/"},  // one pair of quotes removed
        {"Varen", "Quote", "x"},
        {"Varen", "Half", "\"open"},
        {"Varen", "Commented", "<default>"},
        {"Varen", "orphan", "<default>"},
        {"Varen", "Empty", ""},  // present and empty: not the default
        {"Varen", "Later", "<default>"},
        {"INIPESEE", "mach_clas", "FAUX"},
        {"Vide", "\u00e9t\u00e9", "caf\u00e9"},
        {"Missing", "X", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(ini.ReadInteger("Varen", "Nombre", -1), 42);
    // "$1F" is read as hexadecimal: 31. A value that is not a number, like a missing key, gives
    // the default.
    EXPECT_EQ(ini.ReadInteger("Varen", "Hexa", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Varen", "Mot", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Varen", "Missing", -1), -1);

    platform::ScopedFormatSettings french(platform::FormatSettings::french());
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Varen", "Virgule", -1), 12.5);
    // ReadFloat follows the regional settings: with the French comma, "12,5" reads but "12.5"
    // falls to the default.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Varen", "Point", -1), -1);  // regional notation only
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Varen", "Mot", -1), -1);

    // The list is pre-filled to show it is cleared first. Each section keeps the spelling of its
    // first occurrence, trimmed ("inipesee"). "[broken section" is not a header, so the keys after
    // it still belong to Varen.
    QStringList sections{"stale"};
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"Varen", "inipesee", "Vide"}));
    QStringList keys;
    ini.ReadSection("VAREN", keys);
    EXPECT_EQ(keys, (QStringList{"NouvCCC", "Chemin", "Quote", "Half", "Empty", "Nombre", "Hexa", "Virgule", "Point",
                                 "Mot"}));
    QStringList values;
    ini.ReadSectionValues("inipesee", values);
    EXPECT_EQ(values, QStringList{"MACH_CLAS=FAUX"});

    EXPECT_TRUE(ini.SectionExists("varen"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    // A key with an empty value exists, which sets it apart from a missing one.
    EXPECT_TRUE(ini.ValueExists("VAREN", "empty"));
    EXPECT_FALSE(ini.ValueExists("VAREN", "Later"));
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("none.ini"));
    // Reading a missing file gives defaults and empty lists and does not create the file.
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    QStringList sections{"x"};
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
}

TEST(IniFile, WritesKeepEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("messy.ini");
    writeBytes(path, kMessy);
    IniFile ini(path);
    // Only the matched line is rewritten, as key=value with its first spelling kept and its blanks
    // dropped. Every other byte, comments and garbage included, stays as it was, and the file
    // keeps its Windows-1252 encoding.
    ini.WriteString("varen", "NOUVCCC", "FAUX");  // first match replaced, its spelling kept
    ini.WriteString("INIPESEE", "CLAS_USAG", "VRAI");  // new key at the end of its section
    ini.WriteInteger("Nouvelle", "Compte", 7);  // new section at the end
    ini.WriteString("Vide", "\u00e9t\u00e9", "hiver");

    QByteArray expected = kMessy;
    expected.replace("  NouvCCC =  VRAI  \r\n", "NouvCCC=FAUX\r\n");
    expected.replace("MACH_CLAS=FAUX\r\n", "MACH_CLAS=FAUX\r\nCLAS_USAG=VRAI\r\n");
    expected.replace("\xe9t\xe9=caf\xe9\r\n", "\xe9t\xe9=hiver\r\n");
    // A new section is appended after one blank line, with CRLF endings.
    expected += "\r\n[Nouvelle]\r\nCompte=7\r\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(ini.ReadInteger("NOUVELLE", "compte", 0), 7);
    EXPECT_EQ(ini.ReadString("Varen", "Nouvccc", ""), "FAUX");
}

TEST(IniFile, NewKeyGoesBeforeTheBlankLinesThatSeparateSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeBytes(path, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(path);
    ini.WriteString("A", "z", "3");
    // The new key goes after the section's last key line, before the blank lines that separate
    // sections.
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"));
}

TEST(IniFile, RefusesWhatWouldNotReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        {"A", "k", "two\nlines"}, {"A", "k=v", "x"}, {"A]", "k", "x"}, {"", "k", "x"}, {"A", "", "x"}, {"A", ";k", "x"},
    };
    for (const Case& c : refused)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EInOutError) << c.section << "/" << c.key;
    // No refused write creates the file.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(IniFile, BareNamesLiveInTheConfigFolderWhateverTheirCase)
{
    ConfigHome home;
    EXPECT_EQ(platform::iniFolder(), home.folder());
    // The first write makes the folder and the file under the name given.
    IniFile("VAREN.INI").WriteString("VAREN", "NOUVCCC", "VRAI");
    EXPECT_TRUE(QFile::exists(home.folder() + "/VAREN.INI"));
    // Later lookups of any case find the existing file under its stored spelling.
    for (const char* name : {"Varen.ini", "varen.INI", "VAREN.INI"}) {
        const IniFile ini(name);
        EXPECT_EQ(ini.fileName(), home.folder() + "/VAREN.INI") << name;
        EXPECT_EQ(ini.ReadString("Varen", "NouvCCC", ""), "VRAI") << name;
    }

    QTemporaryDir other;
    writeBytes(other.filePath("Bravic.ini"), "[X]\r\ny=1\r\n");
    const IniFile withFolder(other.filePath("BRAVIC.INI"));
    // A name with a folder also finds an existing file whatever its case.
    EXPECT_EQ(withFolder.fileName(), other.filePath("Bravic.ini"));
    EXPECT_EQ(withFolder.ReadInteger("x", "Y", 0), 1);
    // A new file with a folder stays where it was named.
    EXPECT_EQ(IniFile(other.filePath("New.ini")).fileName(), other.filePath("New.ini"));
}

TEST(IniFile, FileThatCannotBeWrittenRaises)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("plain"), "not a folder");
    IniFile below(dir.filePath("plain/a.ini"));  // its folder is a file
    // Both paths fail when written, and the one that names a folder is left a folder.
    EXPECT_THROW(below.WriteString("A", "x", "2"), EInOutError);
    QDir().mkpath(dir.filePath("folder.ini"));
    IniFile folder(dir.filePath("folder.ini"));  // a folder where the file should be
    EXPECT_THROW(folder.WriteString("A", "x", "2"), EInOutError);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());
}

}  // namespace
