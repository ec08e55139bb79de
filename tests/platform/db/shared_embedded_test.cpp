// Several processes of one workstation open the same embedded database file at once.
#include "platform/db/dataset.h"
#include "tests/support/temp_database.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace varen;

namespace {

// Runs in the child process only: connects to the parent's file and writes a row.
TEST(SharedEmbeddedFile, ChildSide)
{
    const QString path = qEnvironmentVariable("VAREN_CHILD_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "started by SharedEmbeddedFile.TwoProcessesWriteTheSameFile";
    db::Database d(path);
    d.params() << "USER_NAME=SYSDBA"
               << "PASSWORD=masterkey";
    d.connect();
    db::Transaction tr(&d);
    db::Query q(&d, &tr);
    q.setSql("INSERT INTO T (WHO) VALUES ('child')");
    q.execSql();
    tr.commit();
}

TEST(SharedEmbeddedFile, TwoProcessesWriteTheSameFile)
{
    if (test::TempDatabase::onServer())
        GTEST_SKIP() << "about the embedded engine";
    test::TempDatabase t;
    t.exec("CREATE TABLE T (WHO VARCHAR(10));COMMIT;INSERT INTO T VALUES ('parent');");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VAREN_CHILD_DB", t.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=SharedEmbeddedFile.ChildSide"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    t.tr().commitRetaining();  // read committed: the child's row is visible now
    db::Query q(&t.db());
    q.setSql("SELECT WHO FROM T ORDER BY WHO");
    QStringList who;
    for (q.open(); !q.eof(); q.next())
        who << q.field(0).asString();
    EXPECT_EQ(who, (QStringList{"child", "parent"}));
}

}  // namespace
