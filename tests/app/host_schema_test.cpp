// The host schema script and what a damaged copy of it gives.
#include "app/demo/host_schema.h"
#include "platform/db/sql_script.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

TEST(HostSchema, ADamagedScriptStopsWithTheLineAndStatement)
{
    VAREN_REQUIRE_DATABASE();
    const QString full = QString::fromUtf8(demo::hostSchemaScript());
    struct Case {
        const char* what;
        QString script;
        QString expected;
    };
    // Finds the first CREATE TABLE in the second half of the script. Cutting 30 characters after
    // it leaves that statement unfinished.
    const int cut = full.indexOf("CREATE TABLE", full.size() / 2);
    QString misspelt = full;
    // Overwrites the six letters of a CREATE in a CREATE TABLE found past the first third, so the
    // statement before it runs first.
    misspelt.replace(full.indexOf("CREATE TABLE", full.size() / 3), 6, "CRAETE");
    const Case cases[] = {
        // Cut inside a statement: the server refuses the unfinished statement.
        {"truncated", full.left(cut + 30), "Statement at line"},
        {"misspelt keyword", misspelt, "CRAETE TABLE"},
        {"unterminated quote", full.left(cut) + "INSERT INTO LICENCE VALUES (9, 'open", "Unterminated string at line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDatabase t;
        db::SqlScript script(&t.db(), &t.tr());
        script.setScript(c.script);
        try {
            script.execute();
            ADD_FAILURE() << "the damaged script ran";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
            EXPECT_GT(script.errorLine(), 1);
        }
    }
}

}  // namespace
