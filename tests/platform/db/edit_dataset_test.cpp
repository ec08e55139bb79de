// Editing through a dataset with its own modification statements, as the definition
// store and the version records do.
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

class EditDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE VERS (PROG VARCHAR(30) NOT NULL, LIBE VARCHAR(60), NUME INTEGER,"
            " PRIMARY KEY (PROG));"
            "COMMIT;"
            "INSERT INTO VERS VALUES (\"A\", \"Alpha\", 1);"
            "INSERT INTO VERS VALUES (\"B\", \"Beta\", 2);");
        ds = std::make_unique<db::EditDataSet>(&t->db());
        ds->sql() << "SELECT * FROM VERS ORDER BY PROG";
        ds->insertSql() << "insert into VERS (PROG, LIBE, NUME) values (:PROG, :LIBE, :NUME)";
        ds->modifySql() << "update VERS set PROG = :PROG, LIBE = :LIBE, NUME = :NUME"
                        << "where PROG = :OLD_PROG";
        ds->deleteSql() << "delete from VERS where PROG = :OLD_PROG";
        ds->refreshSql() << "Select PROG, LIBE, NUME from VERS where PROG = :PROG";
    }

    QStringList tableRows()
    {
        db::Query q(&t->db());
        q.setSql("SELECT PROG, LIBE, NUME FROM VERS ORDER BY PROG");
        QStringList rows;
        for (q.open(); !q.eof(); q.next())
            rows << q.field(0).asString() + "|" + q.field(1).asString() + "|" + q.field(2).asString();
        return rows;
    }

    std::unique_ptr<test::TempDatabase> t;
    std::unique_ptr<db::EditDataSet> ds;
};

TEST_F(EditDataSetTest, InsertModifyByOldKeyAndDelete)
{
    std::vector<std::string> events;
    ds->onNewRecord = [&](db::DataSet& d) {
        events.push_back("new");
        d.fieldByName("NUME").setAsInteger(0);
    };
    ds->beforePost = [&](db::DataSet&) { events.push_back("beforePost"); };
    ds->beforeDelete = [&](db::DataSet&) { events.push_back("beforeDelete"); };
    ds->afterDelete = [&](db::DataSet&) { events.push_back("afterDelete"); };
    ds->open();
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);

    ds->append();
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
    ds->fieldByName("PROG").setAsString("C");
    ds->post();
    EXPECT_EQ(ds->fieldByName("NUME").asInteger(), 0);

    ds->first();
    ds->edit();
    ds->fieldByName("PROG").setAsString("A2");  // the key itself changes: located by the old one
    ds->fieldByName("NUME").setAsInteger(7);
    ds->post();

    ds->locate("PROG", "B");
    ds->deleteRecord();
    EXPECT_EQ(tableRows(), (QStringList{"A2|Alpha|7", "C||0"}));
    EXPECT_EQ(events, (std::vector<std::string>{"new", "beforePost", "beforePost", "beforeDelete", "afterDelete"}));
}

TEST_F(EditDataSetTest, CancelAndRefresh)
{
    ds->open();
    ds->edit();
    ds->fieldByName("LIBE").setAsString("changed");
    ds->cancel();
    EXPECT_EQ(ds->fieldByName("LIBE").asString(), "Alpha");

    t->exec("UPDATE VERS SET LIBE = \"from elsewhere\" WHERE PROG = \"A\";");
    ds->refresh();
    EXPECT_EQ(ds->fieldByName("LIBE").asString(), "from elsewhere");
}

TEST_F(EditDataSetTest, RequiredFieldsAndStateErrors)
{
    ds->setName("IBD_Vers");
    ds->open();
    EXPECT_THROW(ds->fieldByName("LIBE").setAsString("x"), EDatabaseError);  // browse state
    ds->insert();
    ds->fieldByName("LIBE").setAsString("no key");
    try {
        ds->post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "IBD_Vers: Field 'PROG' must have a value");
    }
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);  // still editable after a refusal
    ds->cancel();
    EXPECT_EQ(tableRows().size(), 2);
}

TEST_F(EditDataSetTest, FieldValidationCanRefuseAValue)
{
    ds->open();
    ds->fieldByName("LIBE").onValidate = [](db::Field&, const db::Value& v) {
        if (v.toString().startsWith("?"))
            throw EDatabaseError("refused");
    };
    std::vector<QString> changes;
    db::DataSource source(ds.get());
    source.onDataChange = [&](db::DataSource&, db::Field* f) { changes.push_back(f ? f->fieldName() : "*"); };
    ds->edit();
    EXPECT_THROW(ds->fieldByName("LIBE").setAsString("?bad"), EDatabaseError);
    ds->fieldByName("LIBE").setAsString("good");
    ds->post();
    ds->next();
    EXPECT_EQ(changes, (std::vector<QString>{"*", "LIBE", "*", "*"}));
}

TEST_F(EditDataSetTest, CalculatedFieldsFollowEachRow)
{
    ds->addCalculatedField("DOUBLE_NUME", db::FieldType::Integer);
    ds->onCalcFields = [](db::DataSet& d) {
        d.fieldByName("DOUBLE_NUME").setAsInteger(d.fieldByName("NUME").asInteger() * 2);
    };
    ds->open();
    EXPECT_EQ(ds->fieldByName("DOUBLE_NUME").asInteger(), 2);
    ds->next();
    EXPECT_EQ(ds->fieldByName("DOUBLE_NUME").asInteger(), 4);
    ds->edit();
    ds->fieldByName("NUME").setAsInteger(10);
    EXPECT_EQ(ds->fieldByName("DOUBLE_NUME").asInteger(), 20);
}

TEST_F(EditDataSetTest, AReadOnlyQueryRefusesEditing)
{
    db::Query q(&t->db());
    q.setSql("SELECT * FROM VERS");
    q.open();
    EXPECT_THROW(q.edit(), EDatabaseError);
    EXPECT_THROW(q.insert(), EDatabaseError);
}

}  // namespace
