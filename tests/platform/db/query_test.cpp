// Reading through a query: dialect-1 typing, column origins, named parameters.
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

// The date of the fixture's first row as a day count: 44957 whole days plus 10.0/24 of a day for
// the 10:00 time.
constexpr double k31Jan2023At10 = 44957.0 + 10.0 / 24.0;

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        // One script of several statements: the DDL is committed before the inserts. Row 1 fills
        // every column, while row 2 gives only the key, so its other columns are null. The
        // double-quoted strings are literals because the database is in dialect 1.
        t->exec(
            "CREATE TABLE LOT (NO_BON INTEGER NOT NULL, NOM VARCHAR(20), OBS CHAR(6),"
            " QTE NUMERIC(9,2), POIDS NUMERIC(15,2), LE DATE, PRIMARY KEY (NO_BON));"
            "COMMIT;"
            "INSERT INTO LOT VALUES (1, \"Ré\", \"ab\", 12.5, 301.25, \"31-JAN-2023 10:00\");"
            "INSERT INTO LOT (NO_BON) VALUES (2);");
    }
    std::unique_ptr<test::TempDatabase> t;
};

TEST_F(QueryTest, DialectOneTypesAndDoubleQuotedLiterals)
{
    db::Query q(&t->db());
    // Lines added with << are joined with a separator; otherwise "FROM LOT" and "WHERE" would run
    // together.
    q.sql() << "SELECT NOM, OBS, QTE, POIDS, LE, \"lit\" AS L FROM LOT"
            << "WHERE NO_BON = 1";
    q.open();
    EXPECT_EQ(q.fieldByName("NOM").asString(), QString::fromUtf8("Ré"));
    EXPECT_EQ(q.fieldByName("OBS").asString(), "ab    ");  // CHAR keeps its width
    // In dialect 1 a NUMERIC(9,2) reads as Float, so 12.5 and 301.25 come back as doubles.
    EXPECT_EQ(q.fieldByName("QTE").dataType(), db::FieldType::Float);
    EXPECT_DOUBLE_EQ(q.fieldByName("QTE").asFloat(), 12.5);
    EXPECT_DOUBLE_EQ(q.fieldByName("POIDS").asFloat(), 301.25);
    EXPECT_EQ(q.fieldByName("LE").dataType(), db::FieldType::Timestamp);  // DATE holds the time
    // The tolerance is 1e-9 of a day, well under a millisecond.
    EXPECT_NEAR(q.fieldByName("LE").asDateTime(), k31Jan2023At10, 1e-9);
    // In dialect 1, "lit" is a string constant, not a quoted identifier.
    EXPECT_EQ(q.fieldByName("L").asString(), "lit");
}

// The server's plan, as isql shows it: an index when the key is given, a sort otherwise.
TEST_F(QueryTest, PlanOfTheStatement)
{
    db::Query q(&t->db());
    q.setSql("SELECT NOM FROM LOT WHERE NO_BON = :B");
    // plan() only prepares the statement: :B needs no value and nothing is opened. The startsWith
    // check leaves the index name open.
    EXPECT_TRUE(q.plan().startsWith("PLAN (LOT INDEX (")) << q.plan().toStdString();
    q.setSql("SELECT NOM FROM LOT ORDER BY NOM");
    EXPECT_EQ(q.plan(), "PLAN SORT (LOT NATURAL)");
    q.setSql("SELECT NOM FROM NO_SUCH_TABLE");
    // An unknown table fails when the statement is prepared, so plan() raises as well.
    EXPECT_THROW(q.plan(), EDatabaseError);
}

TEST_F(QueryTest, NullsReadAsZeroOrEmpty)
{
    db::Query q(&t->db());
    q.setSql("SELECT NOM, QTE, LE FROM LOT WHERE NO_BON = 2");
    q.open();
    for (const char* name : {"NOM", "QTE", "LE"}) {
        // A null reads as an empty string and as 0 for a text, a number and a date alike, while
        // isNull stays true.
        EXPECT_TRUE(q.fieldByName(name).isNull()) << name;
        EXPECT_EQ(q.fieldByName(name).asString(), "") << name;
        EXPECT_EQ(q.fieldByName(name).asFloat(), 0) << name;
    }
}

TEST_F(QueryTest, ColumnOriginsAndAliases)
{
    db::Query q(&t->db());
    q.sql() << "SELECT LOT.NO_BON,"
            << "LOT.NOM AS NOM2,"
            << " 'ABC' CHAMP_FIXE,"
            << "'' CHAMP_VIDE,"
            << "SUBSTRING(LOT.NOM FROM 2 FOR 3),"
            << "LOT.NO_BON"
            << "FROM LOT";
    q.open();
    struct Expected {
        const char* name;
        const char* relation;
        const char* origin;
    };
    // A repeated name gets a suffix, so the second NO_BON becomes NO_BON_1. A computed column
    // without an alias is named after its function. Constants have no relation and the origin
    // CONSTANT.
    const Expected expected[] = {
        {"NO_BON", "LOT", "NO_BON"},    {"NOM2", "LOT", "NOM"},         {"CHAMP_FIXE", "", "CONSTANT"},
        {"CHAMP_VIDE", "", "CONSTANT"}, {"SUBSTRING", "", "SUBSTRING"}, {"NO_BON_1", "LOT", "NO_BON"},
    };
    ASSERT_EQ(q.fieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.field(i).fieldName(), expected[i].name);
        EXPECT_EQ(q.field(i).relationName(), expected[i].relation);
        EXPECT_EQ(q.field(i).originName(), expected[i].origin);
    }
    // origin() joins the relation and the column with a dot; for a constant it is empty.
    EXPECT_EQ(q.field(0).origin(), "LOT.NO_BON");
    EXPECT_EQ(q.field(2).origin(), "");
    EXPECT_EQ(q.fieldByName("CHAMP_FIXE").asString(), "ABC");
    EXPECT_EQ(q.fieldByName("CHAMP_VIDE").asString(), "");
}

TEST_F(QueryTest, NamedParametersIgnoreCaseAndBindOnce)
{
    db::Query q(&t->db());
    q.sql() << "SELECT COUNT(*) FROM LOT"
            << "WHERE NO_BON = :pBon OR NO_BON = :PBON + 1"
            << "AND LE >= :PDATE AND NOM <> ':NOTAPARAM'";
    // There are three markers but only two parameters: :pBon and :PBON are one name in different
    // case, and ':NOTAPARAM' sits inside a string literal.
    ASSERT_EQ(q.params().count(), 2);
    q.paramByName("PBON").setAsInteger(1);
    q.paramByName("pdate").setAsDateTime(k31Jan2023At10 - 1);
    q.open();
    // AND binds tighter than OR. Row 1 matches NO_BON = 1. Row 2 matches NO_BON = 1 + 1, but its
    // LE is null, so the date comparison is unknown and the row is left out: the count is 1.
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // An unknown name raises instead of creating a parameter.
    EXPECT_THROW(q.paramByName("MISSING"), EDatabaseError);
}

TEST_F(QueryTest, ReplacingALineRebuildsTheStatement)
{
    db::Query q(&t->db());
    q.sql() << "SELECT NO_BON FROM LOT"
            << "WHERE NO_BON = 1"
            << "";
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.close();
    // The query is closed first; a line changed through sql()[i] is used by the next open, which
    // now returns row 2.
    q.sql()[1] = "WHERE NO_BON = 2";
    q.sql()[2] = "ORDER BY 1";
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST_F(QueryTest, NavigationAndRecordCount)
{
    t->exec("INSERT INTO LOT (NO_BON) VALUES (3);");
    db::Query q(&t->db());
    q.setSql("SELECT NO_BON FROM LOT ORDER BY NO_BON");
    q.open();
    // Opening reads only the first row; fetchAll reads the rest.
    EXPECT_EQ(q.recordCount(), 1);  // rows read so far
    q.fetchAll();
    EXPECT_EQ(q.recordCount(), 3);
    q.last();
    // last() sets eof while the current row stays the last one.
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 3);
    // moveBy returns the number of rows actually moved: from row 3, -2 lands on row 1.
    EXPECT_EQ(q.moveBy(-2), -2);
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.prior();
    // prior() on the first row sets bof instead of moving.
    EXPECT_TRUE(q.bof());
    std::vector<int> seen;
    for (q.first(); !q.eof(); q.next())
        seen.push_back(int(q.field(0).asInteger()));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(q.locate("NO_BON", 2));
    // recNo counts from 1, so NO_BON 2 is record 2.
    EXPECT_EQ(q.recNo(), 2);
}

TEST_F(QueryTest, ConversionsOfFieldValues)
{
    db::Query q(&t->db());
    q.setSql("SELECT QTE, NOM, CAST(\"12\" AS VARCHAR(5)) AS N FROM LOT WHERE NO_BON = 1");
    q.open();
    // 12.5 gives 13, so a half is not rounded to even.
    EXPECT_EQ(q.fieldByName("QTE").asInteger(), 13);  // rounded, as the platform does
    EXPECT_EQ(q.fieldByName("N").asInteger(), 12);
    // A text that is not a number raises EConvertError, and the float conversion's message quotes
    // that text.
    EXPECT_THROW(q.fieldByName("NOM").asInteger(), EConvertError);
    try {
        q.fieldByName("NOM").asFloat();
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("Ré")));
        EXPECT_STREQ(e.className(), "EConvertError");
    }
}

TEST_F(QueryTest, ServerErrorsCarryTheServerMessage)
{
    db::Query q(&t->db());
    q.setSql("SELECT NO_SUCH_COLUMN FROM LOT");
    try {
        q.open();
        FAIL();
    } catch (const EIBInterBaseError& e) {
        EXPECT_TRUE(e.message().contains("NO_SUCH_COLUMN")) << e.message().toStdString();
        EXPECT_STREQ(e.className(), "EIBInterBaseError");
        // The server's SQL code is carried on the exception.
        EXPECT_EQ(e.sqlCode(), -206);
    }
    // After the failed open the query has no fields to find.
    EXPECT_THROW(q.fieldByName("X"), EDatabaseError);
}

// Found by the entry points' fuzz target: a host filter holding "?" (PFAM=<?> 'Z') makes a
// statement the server prepares with a parameter this layer does not know. The refusal
// left the statement prepared on the server and its descriptors allocated, each time.
TEST_F(QueryTest, AStatementRefusedAfterItsPreparationIsDropped)
{
    // Counts the server's statements for this attachment. Called before and after the loop, an
    // unchanged count shows that each refused statement was dropped on the server.
    auto statements = [&] {
        // A transaction of its own: the monitoring tables are read once per transaction.
        db::Transaction tr(&t->db());
        tr.start();
        db::Query m(&t->db(), &tr);
        m.setSql("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        m.open();
        const auto n = m.field(0).asInteger();
        m.close();
        tr.commit();
        return n;
    };
    const auto avant = statements();
    for (int i = 0; i < 20; ++i) {
        db::Query q(&t->db());
        // A positional ? mixed with :N: the server prepares two markers while this layer knows
        // only one, so open refuses after the statement has been prepared.
        q.setSql("SELECT NO_BON FROM LOT WHERE NOM <> ? AND NO_BON > :N");
        try {
            q.open();
            FAIL();
        } catch (const EIBClientError& e) {
            EXPECT_TRUE(e.message().startsWith("Parameter markers do not match the statement"))
                << e.message().toStdString();
        }
    }
    // The leak checker of the sanitizer build sees the descriptors; the server its statements.
    EXPECT_EQ(statements(), avant);
}

TEST_F(QueryTest, ExecSqlRunsDdlAndDml)
{
    db::Query q(&t->db());
    q.setSql("UPDATE LOT SET NOM = :NOM WHERE NO_BON >= :B");
    q.paramByName("NOM").setAsString("x");
    q.paramByName("B").setAsInteger(1);
    q.execSql();
    // Both rows have NO_BON >= 1.
    EXPECT_EQ(q.rowsAffected(), 2);
    // clear() binds null. The second execSql, with B unchanged, sets NOM to null in both rows,
    // which the count below checks.
    q.paramByName("NOM").clear();
    q.execSql();
    db::Query check(&t->db());
    check.setSql("SELECT COUNT(*) FROM LOT WHERE NOM IS NULL");
    check.open();
    EXPECT_EQ(check.field(0).asInteger(), 2);
}

}  // namespace

// A cursor the server could not close (its connection was cut) is still counted open by the
// client: the next run must say that the connection is gone, not that a cursor is already
// open; and an open that failed leaves the query closed, so running it again asks again
// instead of showing no rows.
TEST_F(QueryTest, RunAfterACutConnectionSaysTheConnectionIsGone)
{
    db::Query q(&t->db());
    q.setSql("SELECT NO_BON FROM LOT");
    q.open();
    db::Query id(&t->db());
    id.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    id.open();
    // This connection's attachment id, so that another connection can delete its MON$ATTACHMENTS
    // row and cut it.
    const qint64 attachement = id.field(0).asInteger();
    id.close();
    {
        auto autre = t->connectAgain();
        db::Transaction tr(autre.get());
        db::Query coupe(autre.get(), &tr);
        coupe.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(attachement));
        coupe.execSql();
        tr.commit();
    }
    // close() on the cut connection does not raise; the query is closed before the tries.
    q.close();
    // Two tries: the second shows that the failed first open left the query closed, so it asks the
    // server again.
    for (int essai = 0; essai < 2; ++essai) {
        try {
            q.open();
            FAIL() << "ran on a cut connection";
        } catch (const Exception& e) {
            EXPECT_FALSE(e.message().contains("open cursor")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("shutdown") || e.message().contains("connection"))
                << e.message().toStdString();
        }
        EXPECT_FALSE(q.active());
    }
}
