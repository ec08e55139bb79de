// What a view that lists every row needs of a dataset: rows read without moving, more
// rows fetched on demand, the changes of the list as they happen, and a last word to
// the controls before a post.
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

class DataSetRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        QString script = "CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, L VARCHAR(20));COMMIT;";
        for (int k = 1; k <= 5; ++k)
            script += QString("INSERT INTO T VALUES (%1, \"row %1\");").arg(k * 10);
        t->exec(script);
        ds = std::make_unique<db::EditDataSet>(&t->db());
        ds->sql() << "SELECT K, L FROM T ORDER BY K";
        ds->insertSql() << "insert into T (K, L) values (:K, :L)";
        ds->modifySql() << "update T set K = :K, L = :L where K = :OLD_K";
        ds->deleteSql() << "delete from T where K = :OLD_K";
        source.setDataSet(ds.get());
        source.onRowsChange = [this](db::DataSource&, const db::RowsChange& c) {
            static const char* names[] = {"reset", "inserted", "removed"};
            QString e = names[int(c.kind)];
            if (c.kind != db::RowsChange::Kind::Reset)
                e += QString(" %1+%2").arg(c.first).arg(c.count);
            events << e;
        };
    }

    QStringList takeEvents()
    {
        QStringList e = events;
        events.clear();
        return e;
    }

    std::unique_ptr<test::TempDatabase> t;
    std::unique_ptr<db::EditDataSet> ds;
    db::DataSource source;
    QStringList events;
};

TEST_F(DataSetRowsTest, RowsAreReadWithoutMovingAndReportedAsTheyCome)
{
    int scrolls = 0;
    ds->afterScroll = [&](db::DataSet&) { ++scrolls; };
    ds->open();
    EXPECT_EQ(takeEvents(), QStringList{"reset"});  // the first row comes with the reset
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_FALSE(ds->allFetched());

    EXPECT_EQ(ds->fetchMore(2), 2);
    EXPECT_EQ(takeEvents(), (QStringList{"inserted 1+1", "inserted 2+1"}));
    EXPECT_EQ(ds->rowValue(2, 1).toString(), "row 30");
    EXPECT_EQ(ds->rowValue(0, 0).toInteger(), 10);
    EXPECT_TRUE(ds->rowValue(3, 0).isNull());  // not read yet
    EXPECT_TRUE(ds->rowValue(0, 7).isNull());  // no such field
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(scrolls, 0);

    ds->next();
    ds->next();
    ds->next();  // beyond what was read: one more row comes
    EXPECT_EQ(takeEvents(), QStringList{"inserted 3+1"});
    EXPECT_EQ(ds->fetchMore(10), 1);
    EXPECT_TRUE(ds->allFetched());
    EXPECT_EQ(ds->fetchMore(10), 0);
    EXPECT_EQ(ds->recNo(), 4);

    ds->close();
    EXPECT_EQ(takeEvents(), (QStringList{"inserted 4+1", "reset"}));
}

TEST_F(DataSetRowsTest, InsertCancelPostAndDeleteAsAViewListsThem)
{
    ds->open();
    ds->next();
    takeEvents();

    // An insert shows at the current row; rows read meanwhile land after it.
    ds->insert();
    EXPECT_EQ(ds->insertionPoint(), 1);
    EXPECT_EQ(ds->fetchMore(1), 1);
    EXPECT_EQ(takeEvents(), (QStringList{"inserted 1+1", "inserted 3+1"}));
    ds->cancel();
    EXPECT_EQ(ds->insertionPoint(), -1);
    EXPECT_EQ(takeEvents(), QStringList{"removed 1+1"});

    ds->insert();
    ds->fieldByName("K").setAsInteger(15);
    ds->post();  // the new record keeps its place: nothing appears or goes
    EXPECT_EQ(takeEvents(), QStringList{"inserted 1+1"});
    EXPECT_EQ(ds->rowValue(1, 0).toInteger(), 15);
    EXPECT_EQ(ds->recNo(), 2);

    // Append reads everything first, then places the record last; its place is known
    // by the time the new record is announced.
    int placeSeen = -2;
    ds->onNewRecord = [&](db::DataSet& d) { placeSeen = d.insertionPoint(); };
    ds->append();
    EXPECT_EQ(placeSeen, 6);
    EXPECT_EQ(takeEvents(), (QStringList{"inserted 4+1", "inserted 5+1", "inserted 6+1"}));
    ds->cancel();
    takeEvents();

    ds->setRecNo(3);
    ds->deleteRecord();
    EXPECT_EQ(takeEvents(), QStringList{"removed 2+1"});
    EXPECT_EQ(ds->fieldByName("K").asInteger(), 30);
    ds->insert();
    ds->deleteRecord();  // deleting a record not yet posted cancels it
    EXPECT_EQ(takeEvents(), (QStringList{"inserted 2+1", "removed 2+1"}));
}

TEST_F(DataSetRowsTest, ControlsWriteTheirEditBeforeThePostAndMayRefuseIt)
{
    QStringList order;
    QString pending = "typed";
    source.onUpdateRecord = [&](db::DataSource& s) {
        order << "update";
        if (pending == "bad")
            throw EConvertError("'bad' is not a valid integer value");
        s.dataSet()->fieldByName("L").setAsString(pending);
    };
    ds->beforePost = [&](db::DataSet& d) { order << "beforePost " + d.fieldByName("L").asString(); };
    ds->open();
    ds->post();  // nothing to post: controls are not asked
    EXPECT_TRUE(order.isEmpty());
    ds->edit();
    ds->post();
    EXPECT_EQ(order, (QStringList{"update", "beforePost typed"}));

    pending = "bad";
    ds->edit();
    EXPECT_THROW(ds->post(), EConvertError);
    EXPECT_EQ(ds->state(), db::DataSetState::Edit);
    ds->cancel();
}

TEST_F(DataSetRowsTest, ADestroyedDataSetLeavesItsSourcesEmpty)
{
    ds->open();
    takeEvents();
    db::DataSource* seen = nullptr;
    source.onRowsChange = [&](db::DataSource& s, const db::RowsChange& c) {
        seen = &s;
        EXPECT_EQ(c.kind, db::RowsChange::Kind::Reset);
        EXPECT_EQ(s.dataSet(), nullptr);
    };
    ds.reset();
    EXPECT_EQ(seen, &source);
    EXPECT_EQ(source.dataSet(), nullptr);
}

}  // namespace
