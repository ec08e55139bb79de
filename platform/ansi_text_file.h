#pragma once
// Text files in Windows-1252 with CR LF line ends, as the partners' software reads them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

class QFile;

namespace varen::platform {

class AnsiTextFile {
public:
    enum class Mode {
        Rewrite,  // creates the file, or empties an existing one
        Append,  // writes after the existing content; creates the file when missing
    };

    // Raises varen::EInOutError naming the file and the reason when it cannot be opened.
    explicit AnsiTextFile(const QString& path, Mode mode = Mode::Rewrite);
    // Closes without raising; call close() to learn about a failed final write.
    ~AnsiTextFile();
    AnsiTextFile(const AnsiTextFile&) = delete;
    AnsiTextFile& operator=(const AnsiTextFile&) = delete;

    void write(QStringView text);
    void writeLine(QStringView line = {});
    // Writes what is buffered and closes; raises varen::EInOutError on failure.
    // Further calls do nothing.
    void close();

    bool isOpen() const;
    const QString& path() const { return path_; }

private:
    void flushIfFull();
    void flush();

    QString path_;
    std::unique_ptr<QFile> file_;
    QByteArray buffer_;
};

// Lines of a Windows-1252 text file; CR LF, LF and lone CR all end a line, and a
// final line end does not add an empty line. Raises varen::EInOutError.
QStringList readAnsiTextLines(const QString& path);

}  // namespace varen::platform
