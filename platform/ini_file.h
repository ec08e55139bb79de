#pragma once
// INI files as the host's platform reads and writes them: "[Section]" lines and
// "Key=Value" lines, sections and keys matched without regard to case (the first match
// wins), keys and values trimmed, one pair of matching quotes around a value removed,
// ";" comment lines and lines that are neither a section nor a key ignored. Text is
// Windows-1252 with CR LF line ends. A write rewrites the file, keeping every other line
// as it was.
//
// Where a file is: a bare name ("Varen.ini") is looked for in iniFolder(); a name with
// a folder is used as given. As on Windows, the case of the file name does not matter
// for a file that exists: "VAREN.INI" finds "Varen.ini". A new file takes the name given.
#include <QString>
#include <QStringList>

namespace varen::platform {

// $XDG_CONFIG_HOME/Tessamont (normally ~/.config/Tessamont), worked out on each call.
QString iniFolder();
// The path an INI file name designates (see above).
QString iniFilePath(const QString& name);

class IniFile {
public:
    explicit IniFile(const QString& fileName);

    // The resolved path.
    const QString& fileName() const { return path_; }

    // A missing file, section or key gives the default.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // The default also when the text is not a number (integers: decimal, $hex or 0xhex;
    // floats: in the regional notation).
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;

    // Creates the file (and its folder) when missing. Raises varen::EInOutError when the
    // file cannot be written, and for a value, key or section that would not survive a
    // round trip (a line break, an "=" in a key, a "]" in a section name).
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteFloat(const QString& Section, const QString& Ident, double Value);

    // The section names in file order, each once; replaces the list's contents.
    void ReadSections(QStringList& Strings) const;
    // The key names of a section in file order, each once; replaces the list's contents.
    void ReadSection(const QString& Section, QStringList& Strings) const;
    // "Key=Value" for each key of a section in file order (the first of a repeated key);
    // replaces the list's contents. Keys never hold "=", so the first one splits the line.
    void ReadSectionValues(const QString& Section, QStringList& Strings) const;
    // Whether the section holds at least one key.
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

private:
    QString path_;
};

}  // namespace varen::platform
