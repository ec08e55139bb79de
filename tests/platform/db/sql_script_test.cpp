// The script runner: terminators inside quotes and comments, COMMIT, and errors that
// say where they are.
#include "platform/db/dataset.h"
#include "platform/db/sql_script.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

class SqlScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
    }
    // Runs text as one script. Returns the error message, or an empty string on success. On both
    // paths the script is copied into keep, so its counters and error position can be read
    // afterwards.
    QString run(const QString& text, db::SqlScript* keep = nullptr)
    {
        db::SqlScript s(&t->db(), &t->tr());
        s.setScript(text);
        try {
            s.execute();
        } catch (const Exception& e) {
            if (keep)
                *keep = s;
            return e.message();
        }
        if (keep)
            *keep = s;
        return {};
    }
    std::unique_ptr<test::TempDatabase> t;
};

TEST_F(SqlScriptTest, QuotesCommentsAndCommit)
{
    // Overwritten by run(), so it needs no connection of its own.
    db::SqlScript s(nullptr);
    const QString error =
        run("-- a comment; with a terminator\n"
            "CREATE TABLE T (A VARCHAR(20));\n"
            "/* another; one */ COMMIT ;\n"
            "INSERT INTO T VALUES ('a;b');\n"
            "INSERT INTO T VALUES ('it''s');\n"
            "INSERT INTO T VALUES ('x')\n",  // the last statement needs no terminator
            &s);
    ASSERT_EQ(error, "");
    // CREATE, COMMIT and the three inserts make five; the comments are not statements.
    EXPECT_EQ(s.statementsRun(), 5);
    // A second connection sees the table only if the script's COMMIT reached the server.
    auto other = t->connectAgain();
    db::Transaction tr(other.get());
    db::Query q(other.get(), &tr);
    q.setSql("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);  // the DDL was committed by the script

    db::Query rows(&t->db());
    rows.setSql("SELECT A FROM T ORDER BY A");
    QStringList seen;
    for (rows.open(); !rows.eof(); rows.next())
        seen << rows.field(0).asString();
    // The semicolon inside 'a;b' did not end its statement, and '' became a single quote.
    EXPECT_EQ(seen, (QStringList{"a;b", "it's", "x"}));
}

TEST_F(SqlScriptTest, ExecutionErrorNamesLineAndStatement)
{
    db::SqlScript s(nullptr);
    const QString error =
        run("CREATE TABLE T (A INTEGER);\nCOMMIT;\n\n"
            "INSERT INTO T\n  VALUES (1);\n"
            "INSERT INTO NOWHERE VALUES (2);\n",
            &s);
    // The failing insert is the sixth line of the text: CREATE, COMMIT, a blank line, then the
    // insert spread over two lines come first.
    EXPECT_EQ(s.errorLine(), 6);
    // The statement is given without its terminator.
    EXPECT_EQ(s.errorStatement(), "INSERT INTO NOWHERE VALUES (2)");
    EXPECT_TRUE(error.contains("NOWHERE")) << error.toStdString();
    EXPECT_TRUE(error.contains("Statement at line 6: INSERT INTO NOWHERE VALUES (2)")) << error.toStdString();
}

TEST_F(SqlScriptTest, ParseErrorsNameTheLine)
{
    struct Case {
        const char* script;
        const char* expected;
        int line;
    };
    // Each error names the line where the string or comment opens, which the parser never saw
    // closed.
    const Case cases[] = {
        {"CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES ('open\n);\n", "Unterminated string at line 2", 2},
        {"CREATE TABLE T2 (A INTEGER);\n\n/* never closed ;\n", "Unterminated comment at line 3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        db::SqlScript s(nullptr);
        const QString error = run(c.script, &s);
        EXPECT_TRUE(error.startsWith(c.expected)) << error.toStdString();
        EXPECT_EQ(s.errorLine(), c.line);
    }
}

TEST_F(SqlScriptTest, SetTermChangesTheTerminator)
{
    // SET TERM makes ^ the terminator, so the semicolons of the procedure body stay inside it; the
    // second SET TERM restores ';'.
    const QString error =
        run("SET TERM ^ ;\n"
            "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 42; SUSPEND; END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n");
    ASSERT_EQ(error, "");
    db::Query q(&t->db());
    q.setSql("SELECT R FROM P");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 42);
}

}  // namespace
