// The packed rows of a dataset: every kind of value comes back as it went in, rows can
// be inserted, replaced and removed, and a dataset read whole navigates and edits as
// before while holding about the size of its text.
#include "platform/db/dataset.h"
#include "platform/db/record_buffer.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varen;

namespace {

// One row holding every kind of value with its edge cases: null, the int64 extremes, negative
// zero, NaN, a null string, trailing spaces, text inside and beyond Latin-1, a negative date, and
// bytes that include a zero byte.
std::vector<db::Value> ligneDeTous()
{
    return {db::Value(),
            db::Value(std::int64_t(0)),
            db::Value(std::int64_t(-1)),
            db::Value(std::numeric_limits<std::int64_t>::min()),
            db::Value(std::numeric_limits<std::int64_t>::max()),
            db::Value(-0.0),
            db::Value(301.25),
            db::Value(std::numeric_limits<double>::quiet_NaN()),
            db::Value(QString()),
            db::Value(QString("ab    ")),
            db::Value(QString::fromUtf8("Ré ÿ")),  // one byte a character
            db::Value(QString::fromUtf8("€ 😀 \u0100")),  // beyond Latin-1
            db::Value(db::DateTime{-1.25}),
            db::Value(QByteArray("\x00\x01\xff", 3))};
}

// Floats are checked apart, because NaN never equals itself and -0.0 equals 0.0. A NaN must read
// back as NaN, and other floats must keep their sign bit.
void attendEgales(const std::vector<db::Value>& lu, const std::vector<db::Value>& attendu)
{
    ASSERT_EQ(lu.size(), attendu.size());
    for (size_t i = 0; i < lu.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lu[i].kind(), attendu[i].kind());
        if (const double* f = attendu[i].floating(); f && std::isnan(*f))
            EXPECT_TRUE(std::isnan(*lu[i].floating()));
        else if (f)
            EXPECT_EQ(std::signbit(*lu[i].floating()), std::signbit(*f));
        else
            EXPECT_EQ(lu[i], attendu[i]);
    }
}

TEST(RecordBuffer, EveryKindOfValueComesBack)
{
    db::RecordBuffer b;
    const auto tous = ligneDeTous();
    b.append(tous);
    // An empty row is accepted and takes a place of its own.
    b.append({});
    std::vector<db::Value> lu;
    b.read(0, lu);
    attendEgales(lu, tous);
    for (int i = 0; i < int(tous.size()); ++i)
        attendEgales({b.value(0, i)}, {tous[size_t(i)]});
    // A column past the end of the row reads as null instead of failing.
    EXPECT_TRUE(b.value(0, int(tous.size())).isNull());
    b.read(1, lu);
    // read() replaces what the vector held; lu had the whole first row before.
    EXPECT_TRUE(lu.empty());
}

TEST(RecordBuffer, InsertReplaceEraseKeepTheOrder)
{
    db::RecordBuffer b;
    auto ligne = [](int n) { return std::vector<db::Value>{db::Value(n), db::Value(QString::number(n))}; };
    for (int n : {1, 3, 4})
        b.append(ligne(n));
    // Trace: appending gives [1,3,4]; insert at 1 gives [1,2,3,4]; replace at 3 gives [1,2,3,40];
    // erase 0 leaves [2,3,40].
    b.insert(1, ligne(2));
    b.replace(3, ligne(40));
    b.erase(0);
    ASSERT_EQ(b.size(), 3);
    std::vector<db::Value> lu;
    for (int i = 0; i < 3; ++i) {
        b.read(i, lu);
        EXPECT_EQ(lu, ligne(std::vector<int>{2, 3, 40}[size_t(i)])) << i;
    }
    b.clear();
    EXPECT_TRUE(b.empty());
}

TEST(RecordBuffer, RowsLargerThanABlock)
{
    db::RecordBuffer b;
    // Three million characters, more than one block holds, placed between two small rows whose
    // values must survive it.
    const QString grand(3'000'000, QChar(u'x'));
    b.append({db::Value(1)});
    b.append({db::Value(grand)});
    b.append({db::Value(3)});
    std::vector<db::Value> lu;
    b.read(1, lu);
    EXPECT_EQ(*lu[0].text(), grand);
    b.read(2, lu);
    EXPECT_EQ(lu[0], db::Value(3));
}

TEST(RecordBuffer, ADecodedTextHeldElsewhereKeepsItsValue)
{
    db::RecordBuffer b;
    b.append({db::Value(QString("premier"))});
    b.append({db::Value(QString("second!"))});
    std::vector<db::Value> ligne;
    b.read(0, ligne);
    // The copy is taken before row 1 is read into the same vector. It must still hold "premier",
    // so a decoded text cannot depend on storage that the next read reuses.
    const QString garde = *ligne[0].text();
    b.read(1, ligne);
    EXPECT_EQ(garde, "premier");
    EXPECT_EQ(*ligne[0].text(), "second!");
}

TEST(RecordBuffer, HoldsAboutTheSizeOfTheText)
{
    // 100,000 rows of a 100-character text, a number and a date: 10 MB of text.
    db::RecordBuffer b;
    const QString texte(100, QChar(u'a'));
    for (int i = 0; i < 100000; ++i)
        b.append({db::Value(texte), db::Value(i), db::Value(db::DateTime{44957.5})});
    const double octets = double(b.bytesHeld());
    // The text alone is 10,000,000 bytes at one byte a character; the upper bound allows 40% more,
    // 14,000,000.
    EXPECT_LT(octets, 1.4 * 100000 * 100);  // tags, numbers, the row index
    EXPECT_GT(octets, 100000 * 100);
}

class PackedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40), PAD CHAR(8), Q NUMERIC(9,2),"
            " D TIMESTAMP);"
            "COMMIT;");
        db::Query ins(&t->db());
        ins.setSql("INSERT INTO R VALUES (:ID, :TXT, :PAD, :Q, :D)");
        // 3000 rows: every 7th has text beyond Latin-1, every 5th has a null PAD, Q is i/4, and D
        // is one hour later on each row.
        for (int i = 1; i <= kLignes; ++i) {
            ins.paramByName("ID").setAsInteger(i);
            ins.paramByName("TXT").setAsString(i % 7 == 0 ? QString::fromUtf8("é€ %1").arg(i)
                                                          : QString("ligne %1").arg(i));
            if (i % 5 == 0)
                ins.paramByName("PAD").clear();
            else
                ins.paramByName("PAD").setAsString(QString::number(i));
            ins.paramByName("Q").setAsFloat(i / 4.0);
            ins.paramByName("D").setAsDateTime(44957.0 + i / 24.0);
            ins.execSql();
        }
        // Commits the rows while keeping the default transaction active.
        t->tr().commitRetaining();
    }
    static constexpr int kLignes = 3000;
    std::unique_ptr<test::TempDatabase> t;
};

TEST_F(PackedRowsTest, AResultReadWholeNavigatesAndEditsAsBefore)
{
    db::EditDataSet q(&t->db());
    q.setSql("SELECT * FROM R ORDER BY ID");
    // :OLD_ID is the key as it was read, so the statement finds the row whatever is edited.
    q.modifySql() << "UPDATE R SET TXT = :TXT WHERE ID = :OLD_ID";
    q.deleteSql() << "DELETE FROM R WHERE ID = :OLD_ID";
    q.open();
    q.fetchAll();
    EXPECT_EQ(q.recordCount(), kLignes);
    int n = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++n;
        ASSERT_EQ(q.field(0).asInteger(), n);
        const QString attendu = n % 7 == 0 ? QString::fromUtf8("é€ %1").arg(n) : QString("ligne %1").arg(n);
        ASSERT_EQ(q.fieldByName("TXT").asString(), attendu);
        ASSERT_EQ(q.fieldByName("PAD").isNull(), n % 5 == 0);
        ASSERT_DOUBLE_EQ(q.fieldByName("Q").asFloat(), n / 4.0);
    }
    EXPECT_EQ(n, kLignes);
    // After the loop, eof is set on the last row, so prior() moves to row kLignes - 1.
    q.prior();
    EXPECT_EQ(q.field(0).asInteger(), kLignes - 1);
    q.setRecNo(10);
    EXPECT_EQ(q.field(0).asInteger(), 10);
    // 21 is a multiple of 7, so its text is the one beyond Latin-1.
    ASSERT_TRUE(q.locate("TXT", db::Value(QString::fromUtf8("é€ 21"))));
    EXPECT_EQ(q.recNo(), 21);

    q.edit();
    q.fieldByName("TXT").setAsString("changé");
    q.post();
    EXPECT_EQ(q.fieldByName("TXT").asString(), QString::fromUtf8("changé"));
    q.next();
    // Moving away and back reads the row again from the buffer, where the posted value has
    // replaced the old one.
    q.prior();
    EXPECT_EQ(q.fieldByName("TXT").asString(), QString::fromUtf8("changé"));
    q.deleteRecord();
    // Deleting row 21 makes row 22 current and lowers the count by one.
    EXPECT_EQ(q.field(0).asInteger(), 22);
    EXPECT_EQ(q.recordCount(), kLignes - 1);
}

TEST_F(PackedRowsTest, AUnidirectionalScanKeepsOneRow)
{
    db::Query q(&t->db());
    q.setUnidirectional(true);
    q.setSql("SELECT ID, TXT FROM R ORDER BY ID");
    q.open();
    EXPECT_FALSE(q.isEmpty());
    const QString premier = q.field(1).asString();
    int n = 0;
    for (; !q.eof(); q.next())
        ASSERT_EQ(q.field(0).asInteger(), ++n);
    EXPECT_EQ(n, kLignes);
    // A one-way scan keeps only the current row, yet recordCount still counts every row passed.
    EXPECT_EQ(q.recordCount(), kLignes);
    EXPECT_EQ(premier, "ligne 1");
    // first() would need rows that were not kept, so it raises.
    EXPECT_THROW(q.first(), EDatabaseError);
    // How the rows are kept is chosen while the dataset is closed.
    EXPECT_THROW(q.setUnidirectional(false), EDatabaseError);
    q.close();
    // Allowed once the dataset is closed; the rows are then all kept, and fetchAll counts them.
    q.setUnidirectional(false);
    q.open();
    q.fetchAll();
    EXPECT_EQ(q.recordCount(), kLignes);
}

}  // namespace
