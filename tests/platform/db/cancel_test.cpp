// A statement cancelled from another thread fails, and the connection goes on; a request
// made while nothing runs can be taken back before it ends the next statement.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <QElapsedTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace varen;

namespace {

const char* const kLongue = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";

QString premiere(db::Database& base, db::Transaction& tr, const QString& sql)
{
    db::Query q(&base, &tr);
    q.setSql(sql);
    q.open();
    return q.field(0).asString();
}

TEST(CancelOperation, StopsARunningStatementFromAnotherThread)
{
    VAREN_REQUIRE_DATABASE();
    test::TempDatabase t;
    QElapsedTimer montre;
    montre.start();
    std::thread annule([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.db().cancelOperation();
    });
    QString message;
    try {
        premiere(t.db(), t.tr(), kLongue);
    } catch (const EDatabaseError& e) {
        message = e.message();
    }
    annule.join();
    EXPECT_TRUE(message.contains("cancelled")) << message.toStdString();
    EXPECT_LT(montre.elapsed(), 10000);
    t.db().withdrawCancel();
    EXPECT_TRUE(t.tr().active());
    EXPECT_EQ(premiere(t.db(), t.tr(), "SELECT 1 FROM RDB$DATABASE"), "1");
}

TEST(CancelOperation, ARequestMadeWhileIdleIsTakenBack)
{
    VAREN_REQUIRE_DATABASE();
    test::TempDatabase t;
    t.db().cancelOperation();
    t.db().withdrawCancel();
    EXPECT_EQ(premiere(t.db(), t.tr(), "SELECT 1 FROM RDB$DATABASE"), "1");
    // Not connected: nothing to ask.
    db::Database seule;
    seule.cancelOperation();
    seule.withdrawCancel();
}

}  // namespace
