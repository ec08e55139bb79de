#include "platform/ansi_text_file.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <QFile>

namespace varen::platform {
namespace {

// Export files run to 100,000 lines: write in large blocks, never per line.
constexpr qsizetype kFlushThreshold = 256 * 1024;

[[noreturn]] void raise(const QString& what, const QString& path, const QString& reason)
{
    throw EInOutError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason));
}

}  // namespace

AnsiTextFile::AnsiTextFile(const QString& path, Mode mode) : path_(path), file_(std::make_unique<QFile>(path))
{
    // The system would stop the name at a null character and write to another file.
    if (path.contains(QChar(0)))
        raise(QStringLiteral("Cannot open file"), QString(path).replace(QChar(0), QStringLiteral("\\0")),
              QStringLiteral("the name contains a null character"));
    QIODevice::OpenMode flags = QIODevice::WriteOnly | QIODevice::Unbuffered;
    flags |= mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate;
    if (!file_->open(flags))
        raise(QStringLiteral("Cannot open file"), path_, file_->errorString());
    buffer_.reserve(kFlushThreshold + 4096);
}

AnsiTextFile::~AnsiTextFile()
{
    try {
        close();
    } catch (const Exception&) {
        // A destructor must not throw; callers that care call close() themselves.
    }
}

bool AnsiTextFile::isOpen() const
{
    return file_ && file_->isOpen();
}

void AnsiTextFile::write(QStringView text)
{
    if (!isOpen())
        raise(QStringLiteral("Cannot write to file"), path_, QStringLiteral("the file is closed"));
    appendAnsi(buffer_, text);
    flushIfFull();
}

void AnsiTextFile::writeLine(QStringView line)
{
    if (!isOpen())
        raise(QStringLiteral("Cannot write to file"), path_, QStringLiteral("the file is closed"));
    appendAnsi(buffer_, line);
    buffer_.append("\r\n", 2);
    flushIfFull();
}

void AnsiTextFile::flushIfFull()
{
    if (buffer_.size() >= kFlushThreshold)
        flush();
}

void AnsiTextFile::flush()
{
    if (buffer_.isEmpty())
        return;
    // A short write (a disk filling up part-way) sets no error on the file object: what
    // is left is written again, and that write fails with the system's reason.
    qint64 done = 0;
    while (done < buffer_.size()) {
        const qint64 written = file_->write(buffer_.constData() + done, buffer_.size() - done);
        if (written <= 0) {
            const QString reason = file_->errorString();
            buffer_.clear();
            file_->close();
            raise(QStringLiteral("Cannot write to file"), path_, reason);
        }
        done += written;
    }
    buffer_.clear();
}

void AnsiTextFile::close()
{
    if (!isOpen())
        return;
    flush();
    file_->close();
    if (file_->error() != QFileDevice::NoError)
        raise(QStringLiteral("Cannot close file"), path_, file_->errorString());
}

QStringList readAnsiTextLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("Cannot open file"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(QStringLiteral("Cannot read file"), path, file.errorString());

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(fromAnsi(bytes.sliced(start, i - start)));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(fromAnsi(bytes.sliced(start)));
    return lines;
}

}  // namespace varen::platform
