// The statements that write one table's rows, as the editors, the inspection and the
// settings stores build them, run through an editable dataset on a real database.
#include "platform/db/dataset.h"
#include "platform/db/edit_statements.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

TEST(EditStatementsText, BuiltFromTheTableTheKeyAndTheColumns)
{
    db::EditStatements e("LIGNE", {"NOM", "POS"}, {"NOM", "POS", "TEXTE", "NB"});
    EXPECT_EQ(e.insertSql(),
              (QStringList{"INSERT INTO LIGNE (NOM, POS, TEXTE, NB)", "VALUES (:NOM, :POS, :TEXTE, :NB)"}));
    EXPECT_EQ(e.modifySql(), (QStringList{"UPDATE LIGNE SET", "NOM = :NOM, POS = :POS, TEXTE = :TEXTE, NB = :NB",
                                          "WHERE NOM = :OLD_NOM AND POS = :OLD_POS"}));
    EXPECT_EQ(e.deleteSql(), (QStringList{"DELETE FROM LIGNE", "WHERE NOM = :OLD_NOM AND POS = :OLD_POS"}));
    EXPECT_EQ(e.refreshSql(),
              (QStringList{"SELECT NOM, POS, TEXTE, NB FROM LIGNE", "WHERE NOM = :NOM AND POS = :POS"}));
    // The key is located by "=" already; each other column once.
    e.requireUnchanged({"NOM", "TEXTE", "NB", "TEXTE"});
    EXPECT_EQ(e.deleteSql(),
              (QStringList{"DELETE FROM LIGNE", "WHERE NOM = :OLD_NOM AND POS = :OLD_POS",
                           "AND TEXTE IS NOT DISTINCT FROM :OLD_TEXTE", "AND NB IS NOT DISTINCT FROM :OLD_NB"}));
}

class EditStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE LIGNE (NOM VARCHAR(20) NOT NULL, POS INTEGER NOT NULL, TEXTE VARCHAR(40), NB INTEGER,"
            " AUTRE VARCHAR(10), PRIMARY KEY (NOM, POS));"
            "COMMIT;");
        remplir();
        autre = t->connectAgain();
        trAutre = std::make_unique<db::Transaction>(autre.get());
    }

    void remplir()
    {
        t->exec(
            "DELETE FROM LIGNE;"
            "INSERT INTO LIGNE VALUES ('A', 1, 'un', NULL, 'x');"
            "INSERT INTO LIGNE VALUES ('A', 2, NULL, 2, 'y');");
    }

    // A dataset over the rows, writing the columns but AUTRE.
    std::unique_ptr<db::EditDataSet> jeu(const db::EditStatements& e)
    {
        auto ds = std::make_unique<db::EditDataSet>(&t->db());
        ds->sql() << "SELECT * FROM LIGNE ORDER BY NOM, POS";
        e.applyTo(*ds);
        ds->refreshSql() = e.refreshSql();
        ds->open();
        return ds;
    }

    // What another workstation does meanwhile, committed.
    void ailleurs(const QString& sql)
    {
        db::Query q(autre.get(), trAutre.get());
        q.setSql(sql);
        q.execSql();
        trAutre->commit();
    }

    QStringList lignes()
    {
        db::Query q(&t->db());
        q.setSql("SELECT NOM, POS, TEXTE, NB, AUTRE FROM LIGNE ORDER BY NOM, POS");
        QStringList rows;
        for (q.open(); !q.eof(); q.next()) {
            QStringList r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r << (q.field(i).isNull() ? QStringLiteral("-") : q.field(i).asString());
            rows << r.join('|');
        }
        return rows;
    }

    const db::EditStatements ecritures{"LIGNE", {"NOM", "POS"}, {"NOM", "POS", "TEXTE", "NB"}};
    std::unique_ptr<test::TempDatabase> t;
    std::unique_ptr<db::Database> autre;
    std::unique_ptr<db::Transaction> trAutre;
};

// Inserted with the columns written (the others take the table's default), updated and
// deleted by the key read even when the key itself changes.
TEST_F(EditStatementsTest, InsertUpdateByTheOldKeyAndDelete)
{
    auto ds = jeu(ecritures);
    ds->append();
    ds->fieldByName("NOM").setAsString("B");
    ds->fieldByName("POS").setAsInteger(1);
    ds->fieldByName("TEXTE").setAsString("trois");
    ds->post();
    ds->first();
    ds->edit();
    ds->fieldByName("POS").setAsInteger(5);
    ds->fieldByName("NB").setAsInteger(7);
    ds->post();
    ASSERT_TRUE(ds->locate("POS", 2));
    ds->deleteRecord();
    EXPECT_EQ(lignes(), (QStringList{"A|5|un|7|x", "B|1|trois|-|-"}));
}

// Without the unchanged columns, a value another workstation changed is written over;
// with them, the row is found nowhere and the dataset refuses with the message given,
// keeping what was typed. A null read still matches a null there.
TEST_F(EditStatementsTest, UnchangedColumnsFindARowChangedElsewhereNowhere)
{
    const QString message = "Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez la définition.";
    {
        auto ds = jeu(ecritures);
        ailleurs("UPDATE LIGNE SET NB = 9 WHERE POS = 1");
        ds->edit();
        ds->fieldByName("TEXTE").setAsString("ici");
        ds->post();
        EXPECT_EQ(lignes().first(), "A|1|ici|-|x");
    }
    remplir();
    db::EditStatements verifiees = ecritures;
    verifiees.requireUnchanged(ecritures.columns()).setRowGoneMessage(message);
    {
        auto ds = jeu(verifiees);
        ASSERT_TRUE(ds->locate("POS", 2));  // TEXTE null, NB 2
        ds->edit();
        ds->fieldByName("NB").setAsInteger(3);
        ds->post();
        t->tr().commitRetaining();
        // A column not written is not compared either.
        ailleurs("UPDATE LIGNE SET AUTRE = 'z' WHERE POS = 2");
        ds->edit();
        ds->fieldByName("NB").setAsInteger(4);
        ds->post();
        EXPECT_EQ(lignes().last(), "A|2|-|4|z");
    }
    struct Cas {
        const char* nom;
        const char* ailleurs;
        bool supprimer;
    } cas[] = {
        {"a null read is no longer null, edited here", "UPDATE LIGNE SET NB = 0 WHERE POS = 1", false},
        {"a value changed, deleted here", "UPDATE LIGNE SET TEXTE = 'deux' WHERE POS = 1", true},
        {"the row deleted, deleted here", "DELETE FROM LIGNE WHERE POS = 1", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        remplir();
        auto ds = jeu(verifiees);
        ailleurs(c.ailleurs);
        const QStringList avant = lignes();
        try {
            if (c.supprimer) {
                ds->deleteRecord();
            } else {
                ds->edit();
                ds->fieldByName("TEXTE").setAsString("ici");
                ds->post();
            }
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), message);
        }
        if (!c.supprimer) {
            EXPECT_EQ(ds->state(), db::DataSetState::Edit);
            EXPECT_EQ(ds->fieldByName("TEXTE").asString(), "ici");
            ds->cancel();
        }
        EXPECT_EQ(lignes(), avant);
    }
}

// With no message of its own, the dataset's stands.
TEST_F(EditStatementsTest, TheDataSetsMessageByDefault)
{
    auto ds = jeu(ecritures);
    ailleurs("DELETE FROM LIGNE WHERE POS = 1");
    try {
        ds->deleteRecord();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez les données.");
    }
}

}  // namespace
