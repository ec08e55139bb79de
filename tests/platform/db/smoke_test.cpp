/*
 * Checks that a temporary database can be created in dialect 1, goes through the configured server
 * when one is used, and answers a simple select whose fields are found whatever the case of their
 * name.
 */
#include "platform/db/dataset.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

TEST(DatabaseSmoke, CreatesQueriesAndDrops)
{
    VAREN_REQUIRE_DATABASE();
    test::TempDatabase t;
    EXPECT_EQ(t.db().databaseDialect(), 1);
    // The server run really goes through the server.
    if (test::TempDatabase::onServer()) {
        EXPECT_TRUE(t.name().startsWith(qEnvironmentVariable("VAREN_TEST_SERVER") + ":")) << t.name().toStdString();
    }
    db::Query q(&t.db());
    q.setSql("SELECT 1 AS ONE, 'abc' AS TXT FROM RDB$DATABASE");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("ONE").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("txt").asString(), "abc");
}
