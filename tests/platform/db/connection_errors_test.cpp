// What a user sees when the database cannot be reached: the failing part is named.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varen;

namespace {

QString connectError(const QString& name)
{
    db::Database d(name);
    d.params() << "USER_NAME=SYSDBA" << "PASSWORD=masterkey";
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

    struct Case { QString name; QString expected; };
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
}

}  // namespace
