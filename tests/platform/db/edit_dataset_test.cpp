// Editing through a dataset with its own modification statements, as the definition
// store and the version records do.
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

// Each test gets a new temporary database whose VERS table holds rows A and B, read through an
// EditDataSet ordered by PROG. The update and delete statements locate the row by :OLD_PROG, the
// key as it was read, so an edit may change the key itself.
class EditDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        // The COMMIT comes before the inserts so that the new table can be used in the same
        // script.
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
        // refresh() uses this statement and locates the row by its current PROG.
        ds->refreshSql() << "Select PROG, LIBE, NUME from VERS where PROG = :PROG";
    }

    // The rows are read through a separate Query, so the result shows what reached the table and
    // not the dataset's buffer; a null is written as nothing, as in "C||0".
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
    // The value set here makes NUME 0 for the appended row C, because the append never sets it.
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
    // One append gives "new". There are two posts, the insert and the edit, and one delete gives
    // its before and after events.
    EXPECT_EQ(events, (std::vector<std::string>{"new", "beforePost", "beforePost", "beforeDelete", "afterDelete"}));
}

TEST_F(EditDataSetTest, CancelAndRefresh)
{
    ds->open();
    ds->edit();
    ds->fieldByName("LIBE").setAsString("changed");
    ds->cancel();
    // cancel brings back the value that was read.
    EXPECT_EQ(ds->fieldByName("LIBE").asString(), "Alpha");

    t->exec("UPDATE VERS SET LIBE = \"from elsewhere\" WHERE PROG = \"A\";");
    ds->refresh();
    EXPECT_EQ(ds->fieldByName("LIBE").asString(), "from elsewhere");
}

TEST_F(EditDataSetTest, RequiredFieldsAndStateErrors)
{
    ds->setName("IBD_Vers");
    ds->open();
    // A field cannot be written while the dataset is in Browse state.
    EXPECT_THROW(ds->fieldByName("LIBE").setAsString("x"), EDatabaseError);  // browse state
    ds->insert();
    ds->fieldByName("LIBE").setAsString("no key");
    try {
        ds->post();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The message starts with the dataset's name, and the post is refused because PROG, which
        // is NOT NULL, was never set.
        EXPECT_EQ(e.message(), "IBD_Vers: Le champ 'PROG' doit être renseigné");
    }
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);  // still editable after a refusal
    ds->cancel();
    EXPECT_EQ(tableRows().size(), 2);
}

TEST_F(EditDataSetTest, FieldValidationCanRefuseAValue)
{
    ds->open();
    // A throw from onValidate stops the value from being stored, and no change is reported for it.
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
    // There is one "*" each for edit, post and next, and one "LIBE" for the value that was
    // accepted. The source is attached after open, so open gives nothing.
    EXPECT_EQ(changes, (std::vector<QString>{"*", "LIBE", "*", "*"}));
}

TEST_F(EditDataSetTest, CalculatedFieldsFollowEachRow)
{
    // The field is added before open, and onCalcFields fills it for each row.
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
    // In Edit state, writing NUME runs onCalcFields again at once.
    EXPECT_EQ(ds->fieldByName("DOUBLE_NUME").asInteger(), 20);
}

TEST_F(EditDataSetTest, AReadOnlyQueryRefusesEditing)
{
    db::Query q(&t->db());
    q.setSql("SELECT * FROM VERS");
    q.open();
    // A Query with no modification statements refuses both edit and insert.
    EXPECT_THROW(q.edit(), EDatabaseError);
    EXPECT_THROW(q.insert(), EDatabaseError);
}

// An update or delete that finds no row is an error, not a success: the row is gone, or
// another workstation changed what the statement locates it by. The record keeps its
// edit so that nothing typed is lost. Two connections, as two workstations.
TEST_F(EditDataSetTest, AnUpdateOrDeleteThatTouchesNoRowIsRefused)
{
    // This is the dataset's default message for a row that cannot be found.
    const QString perdu = "Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez les données.";
    // A second connection with its own transaction stands for another workstation; ailleurs
    // commits after each statement.
    auto autre = t->connectAgain();
    db::Transaction trAutre(autre.get());
    auto ailleurs = [&](const QString& sql) {
        db::Query q(autre.get(), &trAutre);
        q.setSql(sql);
        q.execSql();
        trAutre.commit();
    };
    struct Cas {
        const char* nom;
        const char* ailleurs;
        bool supprimer;
    } cas[] = {
        {"row deleted, then edited here", "DELETE FROM VERS WHERE PROG = 'A'", false},
        {"key changed, then edited here", "UPDATE VERS SET PROG = 'A9' WHERE PROG = 'A'", false},
        {"row deleted, then deleted here", "DELETE FROM VERS WHERE PROG = 'A'", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The table is reset for each case, and close and open read it again, so row A is current.
        t->exec(
            "DELETE FROM VERS; INSERT INTO VERS VALUES ('A', 'Alpha', 1); INSERT INTO VERS VALUES ('B', 'Beta', 2);");
        ds->close();
        ds->open();
        ailleurs(c.ailleurs);
        try {
            if (c.supprimer) {
                ds->deleteRecord();
            } else {
                ds->edit();
                ds->fieldByName("LIBE").setAsString("typed here");
                ds->post();
            }
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), perdu);
        }
        if (!c.supprimer) {
            EXPECT_EQ(ds->state(), db::DataSetState::Edit);
            EXPECT_EQ(ds->fieldByName("LIBE").asString(), "typed here");
            ds->cancel();
        }
        // The dataset still lists both rows after the refusal, even where the table has lost one.
        ds->fetchAll();
        EXPECT_EQ(ds->recordCount(), 2);
    }
    // A dataset says what to reload in its own words.
    ds->setRowGoneMessage("Rechargez.");
    ailleurs("DELETE FROM VERS WHERE PROG = 'B'");
    ds->last();
    ds->edit();
    ds->fieldByName("NUME").setAsInteger(5);
    EXPECT_THROW(
        {
            try {
                ds->post();
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.message(), "Rechargez.");
                throw;
            }
        },
        EDatabaseError);
}

// Moving away from an insert nobody typed into drops it (what onNewRecord set does not
// count); a touched one is posted with its checks; an untouched edit is cancelled.
TEST_F(EditDataSetTest, MovingAwayFromAnUntouchedInsertCancelsIt)
{
    // A value set in onNewRecord does not make the record modified.
    ds->onNewRecord = [](db::DataSet& d) { d.fieldByName("NUME").setAsInteger(0); };
    ds->open();
    ds->append();
    EXPECT_FALSE(ds->modified());
    // Moving away drops the untouched insert, so the table keeps its two rows.
    ds->first();
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
    EXPECT_EQ(tableRows().size(), 2);

    ds->append();
    ds->fieldByName("PROG").setAsString("C");
    EXPECT_TRUE(ds->modified());
    // The move posts the touched insert.
    ds->first();
    EXPECT_EQ(tableRows(), (QStringList{"A|Alpha|1", "B|Beta|2", "C||0"}));

    // Touched but refused: the move does not happen and the record keeps its state.
    ds->insert();
    ds->fieldByName("LIBE").setAsString("sans clé");
    // PROG is null, so the post is refused, the move throws and the record stays in Insert.
    EXPECT_THROW(ds->next(), EDatabaseError);
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
    ds->cancel();

    ds->edit();
    // checkBrowseMode cancels an edit in which nothing was typed.
    ds->checkBrowseMode();
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
}

}  // namespace
