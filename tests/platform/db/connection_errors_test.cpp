// What a user sees when the database cannot be reached: the failing part is named.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace varen;

namespace {

QString connectError(const QString& name)
{
    db::Database d(name);
    d.params() << "USER_NAME=SYSDBA"
               << "PASSWORD=masterkey";
    try {
        d.connect();
    } catch (const Exception& e) {
        EXPECT_FALSE(d.connected());
        return e.message();
    }
    return "connected";
}

TEST(ConnectionErrors, NameWhatFailed)
{
    QTemporaryDir dir;
    QFile garbage(dir.filePath("garbage.fdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(20000, 'x'));
    garbage.close();

    struct Case {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {dir.filePath("missing.fdb"), "missing.fdb"},
        {garbage.fileName(), "garbage.fdb"},
        {"no-such-host.invalid:/tmp/x.fdb", "no-such-host.invalid"},
        {"localhost/1:/tmp/x.fdb", "Unable to complete network request"},
        {dir.path(), dir.path()},  // a folder, not a database file
        {"", "Database name is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString message = connectError(c.name);
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
    }
}

TEST(ConnectionErrors, DatasetOnAClosedDatabase)
{
    db::Database d;
    db::Query q(&d);
    q.setSql("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(q.open(), EDatabaseError);
}

TEST(ConnectionErrors, UnknownConnectionParameter)
{
    db::Database d("/tmp/whatever.fdb");
    d.params() << "COLOUR=blue";
    EXPECT_THROW(d.connect(), EIBClientError);
    // A misspelt password line is named, its value is not shown.
    db::Database e("/tmp/whatever.fdb");
    e.params() << "USER_NAME=SYSDBA"
               << "PASWORD=s3cr3t-XYZ";
    try {
        e.connect();
        ADD_FAILURE() << "connected";
    } catch (const EIBClientError& error) {
        EXPECT_EQ(error.message(), "Unknown connection parameter: PASWORD");
    }
}

}  // namespace

namespace {
void hostHandler(int) {}
}  // namespace

// The host keeps its own signal handling: the embedded engine puts handlers of its own on
// SIGINT and SIGTERM when it attaches, after which neither stopped the process.
TEST(ConnectionSignals, CreatingAndAttachingLeaveTheHostsHandlers)
{
    struct sigaction mine {
    }, before[2]{};
    mine.sa_handler = hostHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, &before[0]), 0);
    ASSERT_EQ(sigaction(SIGTERM, &standard, &before[1]), 0);
    {
        test::TempDatabase t;  // creates and attaches
        std::unique_ptr<db::Database> again = t.connectAgain();
        EXPECT_TRUE(again->connected());
    }
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &hostHandler);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGINT, &before[0], nullptr);
    sigaction(SIGTERM, &before[1], nullptr);
}
