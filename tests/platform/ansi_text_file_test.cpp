/*
 * Checks AnsiTextFile and readAnsiTextLines by writing files in a temporary directory and
 * comparing their raw bytes. AnsiTextFile turns text into the one-byte code page with CRLF line
 * ends and throws EInOutError naming the file and the system's reason. The short-write test lowers
 * the process's file size limit and ignores SIGXFSZ for its duration, restoring both before it
 * checks anything.
 */
#include "platform/ansi_text_file.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace varen::platform;

namespace {

// A failed open records a failure but still returns what readAll gives, so the comparison after it
// fails too.
QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(AnsiTextFile, WritesWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    AnsiTextFile file(path);
    // write adds text without ending the line, so "dé" and "but" join on one line; writeLine() and
    // writeLine(u"") each add a bare CRLF.
    file.writeLine(u"Carcasse n°1;12,5 €");
    file.write(u"dé");
    file.write(u"but");
    file.writeLine();
    file.writeLine(u"");
    file.close();
    EXPECT_EQ(contents(path), QByteArray("Carcasse n\xB0"
                                         "1;12,5 \x80\r\nd\xE9"
                                         "but\r\n\r\n"));
}

TEST(AnsiTextFile, RewriteEmptiesAndAppendKeepsOrCreates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    writeBytes(path, "old\r\n");
    {
        // Each file is a temporary that is destroyed at the end of its statement, and the check
        // after it shows its bytes are on disk by then.
        AnsiTextFile(path, AnsiTextFile::Mode::Append).writeLine(u"new");
    }
    EXPECT_EQ(contents(path), QByteArray("old\r\nnew\r\n"));
    {
        AnsiTextFile(path, AnsiTextFile::Mode::Rewrite).writeLine(u"only");
    }
    EXPECT_EQ(contents(path), QByteArray("only\r\n"));

    // Append mode creates a file that does not exist yet.
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    {
        AnsiTextFile(fresh, AnsiTextFile::Mode::Append).writeLine(u"first");
    }
    EXPECT_EQ(contents(fresh), QByteArray("first\r\n"));
}

TEST(AnsiTextFile, FailuresNameTheFileAndTheReason)
{
    QTemporaryDir dir;
    // The parent folders are missing, so the constructor itself throws.
    const QString path = dir.filePath(QStringLiteral("missing/dir/out.txt"));
    try {
        AnsiTextFile file(path);
        FAIL() << "opened a file in a missing directory";
    } catch (const varen::EInOutError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file"), Qt::CaseInsensitive))
            << e.message().toStdString();
        EXPECT_STREQ(e.className(), "EInOutError");
    }

    // A write after close throws instead of reopening the file.
    AnsiTextFile closed(dir.filePath(QStringLiteral("closed.txt")));
    closed.close();
    EXPECT_THROW(closed.writeLine(u"late"), varen::EInOutError);
}

// A disk that fills up part-way through a block: the file keeps what fitted and the
// error gives the system's reason, not an empty one. The file size limit of the process
// stands for the full disk (the same short write, then the system's refusal).
TEST(AnsiTextFile, AShortWriteGivesTheSystemsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plein.txt"));
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, going past the limit makes the write fail with the system's "File too
    // large" instead of ending the test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = before;
    limit.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QString message;
    try {
        AnsiTextFile file(path);
        // Each line is 61 bytes with its CRLF, so 20000 lines would be 1,220,000 bytes, far past
        // the 100000-byte limit.
        for (int i = 0; i < 20000; ++i)
            file.writeLine(u"0001234567;BOVIN;Génisse;2023-01-31;  412,50;ABATTOIR VAREN");
        file.close();
    } catch (const varen::EInOutError& e) {
        message = e.message();
    }
    // The catch never returns early, so the limit and the handler are always restored before the
    // checks run.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, QStringLiteral("Cannot write to file \"%1\": File too large").arg(path));
    // The bytes that fitted stay: the file is cut exactly at the limit, partial line included.
    EXPECT_EQ(QFileInfo(path).size(), 100000);
}

TEST(AnsiTextFile, WritesAHundredThousandLinesQuickly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    const QString line = QStringLiteral("0001234567;BOVIN;Génisse;2023-01-31;  412,50;ABATTOIR VAREN");
    QElapsedTimer clock;
    clock.start();
    {
        AnsiTextFile file(path);
        for (int i = 0; i < 100000; ++i)
            file.writeLine(line);
        file.close();
    }
    // Generous for a sanitizer build; a flush per line takes many times longer.
    EXPECT_LT(clock.elapsed(), 3000);
    // Each line costs its code-page byte count plus 2 for CRLF; "é" is one byte, so the
    // 59-character line gives 61 bytes and 6,100,000 in all.
    EXPECT_EQ(QFileInfo(path).size(), 100000 * (toAnsi(line).size() + 2));
}

TEST(ReadAnsiTextLines, AcceptsEveryLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Cases cover CRLF, LF with no final end, a lone CR mixed with CRLF where the empty line is
    // kept, an empty file giving no lines, and code-page bytes turned back into text.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"", {}},
        {"\xE9t\xE9\r\n", {QStringLiteral("été")}},
    };
    for (const Case& c : cases) {
        // WriteOnly truncates, so each case replaces the previous file.
        writeBytes(path, c.bytes);
        EXPECT_EQ(readAnsiTextLines(path), c.lines) << c.bytes.toStdString();
    }
    // A missing file throws rather than giving an empty list.
    EXPECT_THROW(readAnsiTextLines(dir.filePath(QStringLiteral("none.txt"))), varen::EInOutError);
}
