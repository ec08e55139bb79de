// The on-screen keyboard on a field of a real database: the page, limit and point key the
// field's type calls for, the field written on OK only, and the dataset put in Edit.
#include "inspection/Clavier.h"
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "platform/regional/format_settings.h"
#include "platform/widgets/field_edits.h"
#include "tests/support/qt_events.h"
#include "tests/support/temp_database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace varen;
using namespace varen::insp;

namespace {

// CONSIGNE has one row and a column of each type the keyboard tells apart: VARCHAR(80), INTEGER,
// SMALLINT, DOUBLE, NUMERIC(9,2) and DATE. An EditDataSet reads it, and a DataSource over that
// dataset is what Execute receives.
class ClavierExecuteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE CONSIGNE (ID INTEGER NOT NULL PRIMARY KEY, COMMENTAIRE VARCHAR(80), QTE INTEGER,"
            " PETIT SMALLINT, POIDS DOUBLE PRECISION, PRIX NUMERIC(9,2), JOUR DATE);"
            "COMMIT;"
            "INSERT INTO CONSIGNE VALUES (1, \"ancien\", 7, 3, NULL, 2.5, \"2026-01-02\");");
        ds = std::make_unique<db::EditDataSet>(&t->db());
        ds->setName("DSE_Consigne");
        ds->sql() << "SELECT * FROM CONSIGNE";
        // The update statement writes every editable column keyed on :OLD_ID, so `ds->post()`
        // stores whatever the keyboard put in the field.
        ds->modifySql() << "update CONSIGNE set COMMENTAIRE = :COMMENTAIRE, QTE = :QTE, PETIT = :PETIT,"
                        << " POIDS = :POIDS, PRIX = :PRIX, JOUR = :JOUR where ID = :OLD_ID";
        ds->insertSql() << "insert into CONSIGNE (ID, COMMENTAIRE) values (:ID, :COMMENTAIRE)";
        source = std::make_unique<db::DataSource>(ds.get());
        ds->open();
        k = std::make_unique<TFormClavier>();
    }

    // Teardown is the reverse of creation: the keyboard, then the source over the dataset, then
    // the dataset over the database.
    void TearDown() override
    {
        k.reset();
        source.reset();
        ds.reset();
        t.reset();
    }

    // The action is registered to run once a TFormClavier shows modally. Execute blocks in that
    // modal loop, so this must be called before it, and the action must close the form.
    void pendant(std::function<void(TFormClavier&)> action)
    {
        test::whenModalShown<TFormClavier>([action](TFormClavier* f) { action(*f); });
    }

    // The value is read with a fresh query on the database, not from the dataset's buffer, so it
    // shows what post stored. NULL comes back as "<null>".
    QString stocke(const QString& colonne)
    {
        db::Query q(&t->db());
        q.setSql("SELECT " + colonne + " FROM CONSIGNE WHERE ID = 1");
        q.open();
        return q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString();
    }

    // With French settings the decimal separator is a comma, hence "2,5" and "1,5" below.
    platform::ScopedFormatSettings regional{platform::FormatSettings::french()};
    std::unique_ptr<test::TempDatabase> t;
    std::unique_ptr<db::EditDataSet> ds;
    std::unique_ptr<db::DataSource> source;
    std::unique_ptr<TFormClavier> k;
};

void clic(QWidget* w)
{
    // A hidden key would take the click silently; asserting visibility makes that fail instead.
    ASSERT_TRUE(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton);
}

// The keyboard is opened on each column and cancelled, recording what it set. Strings go to page 0
// with the column's size (80) as the limit. Numbers go to page 1 with no limit: 0, leaving the
// line edit's maxLength at 32767. Integer columns get an inert point key, and the date stays on
// the alphanumeric page.
TEST_F(ClavierExecuteTest, FieldTypeChoosesPageLimitAndPointKey)
{
    using P = clavier::PointDecimal;
    struct Cas {
        const char* champ;
        QString texte;
        int page, longueurMax;
        P point;
    };
    const Cas cas[] = {
        {"COMMENTAIRE", "ancien", 0, 80, P::Separateur},
        {"QTE", "7", 1, 0, P::Inerte},
        {"PETIT", "3", 1, 0, P::Inerte},
        {"POIDS", "", 1, 0, P::Separateur},
        {"PRIX", "2,5", 1, 0, P::Separateur},  // a scaled integer is a number with decimals
        {"JOUR", ds->fieldByName("JOUR").asString(), 0, 0, P::Separateur},
    };
    for (const Cas& c : cas) {
        QString texte;
        int page = -1, longueurMax = -1, maxLength = -1;
        P point{};
        pendant([&](TFormClavier& f) {
            texte = f.Ecran->text();
            page = f.Notebook->currentIndex();
            longueurMax = f.LongueurMax;
            maxLength = f.Ecran->maxLength();
            point = f.pointDecimal();
            clic(f.CancelBtn);
        });
        EXPECT_FALSE(k->Execute(source.get(), c.champ)) << c.champ;
        EXPECT_EQ(texte.toStdString(), c.texte.toStdString()) << c.champ;
        EXPECT_EQ(page, c.page) << c.champ;
        EXPECT_EQ(longueurMax, c.longueurMax) << c.champ;
        EXPECT_EQ(maxLength, c.longueurMax ? c.longueurMax : 32767) << c.champ;
        EXPECT_EQ(point, c.point) << c.champ;
    }
    // Cancelling on every column never moved the dataset out of Browse.
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
}

TEST_F(ClavierExecuteTest, StringFieldStopsAtItsSizeAndIsWrittenOnOk)
{
    widgets::DbLineEdit edit;
    edit.setField(ds.get(), "COMMENTAIRE");
    QString vu;
    pendant([&](TFormClavier& f) {
        clic(f.RAZ);
        // 11 + i % 26 cycles through the 26 letter keys, 85 clicks in all. The text must stop at
        // 80.
        for (int i = 0; i < 85; ++i)
            clic(f.SpeedButton(11 + i % 26));
        vu = f.Ecran->text();
        clic(f.OkBtn);
    });
    EXPECT_TRUE(k->Execute(source.get(), "COMMENTAIRE"));
    ASSERT_EQ(vu.size(), 80);
    EXPECT_EQ(ds->state(), db::DataSetState::Edit);
    EXPECT_EQ(ds->fieldByName("COMMENTAIRE").asString(), vu);
    // The DbLineEdit bound to the same field shows the value once Execute has written it.
    EXPECT_EQ(edit.text(), vu) << "an edit on the field shows what was typed";
    ds->post();
    EXPECT_EQ(stocke("COMMENTAIRE"), vu);
}

// RAZNum clears the stored 7. Keys 42, 51 and 43 are 1, 0 and 2; the point clicks add nothing on
// an integer field. F2 validates, so the field ends at 102.
TEST_F(ClavierExecuteTest, IntegerFieldPointKeyDoesNothing)
{
    pendant([](TFormClavier& f) {
        clic(f.RAZNum);
        clic(f.SpeedButton(42));
        clic(f.ButtonPoint);
        clic(f.SpeedButton(51));
        clic(f.ButtonPoint);
        clic(f.SpeedButton(43));
        QTest::keyClick(f.Ecran, Qt::Key_F2);
    });
    EXPECT_TRUE(k->Execute(source.get(), "QTE"));
    EXPECT_EQ(ds->fieldByName("QTE").asInteger(), 102);
}

// The first point click adds a comma and the later ones add nothing: 1 , , 5 , gives "1,5".
TEST_F(ClavierExecuteTest, FloatFieldGetsOneDecimalSeparator)
{
    pendant([](TFormClavier& f) {
        clic(f.SpeedButton(42));
        clic(f.ButtonPoint);
        clic(f.ButtonPoint);
        clic(f.SpeedButton(46));
        clic(f.ButtonPoint);
        clic(f.OkBtn);
    });
    EXPECT_TRUE(k->Execute(source.get(), "POIDS"));
    EXPECT_DOUBLE_EQ(ds->fieldByName("POIDS").asFloat(), 1.5);
    ds->post();
    EXPECT_EQ(stocke("POIDS"), "1,5");
}

// Both Cancel and Escape must leave the dataset in Browse with "ancien" untouched.
TEST_F(ClavierExecuteTest, CancelledLeavesFieldAndStateAlone)
{
    for (const bool parEchap : {false, true}) {
        pendant([parEchap](TFormClavier& f) {
            clic(f.SpeedButton(12));
            if (parEchap)
                QTest::keyClick(f.Ecran, Qt::Key_Escape);
            else
                clic(f.CancelBtn);
        });
        EXPECT_FALSE(k->Execute(source.get(), "COMMENTAIRE")) << parEchap;
        EXPECT_EQ(ds->state(), db::DataSetState::Browse) << parEchap;
        EXPECT_EQ(ds->fieldByName("COMMENTAIRE").asString(), "ancien") << parEchap;
    }
}

// Writing on a record being inserted leaves it in Insert rather than moving it to Edit. Key 31 is
// W.
TEST_F(ClavierExecuteTest, AnInsertedRecordStaysInInsert)
{
    ds->insert();
    ds->fieldByName("ID").setAsInteger(2);
    pendant([](TFormClavier& f) {
        EXPECT_EQ(f.Ecran->text(), "");
        clic(f.SpeedButton(31));
        clic(f.OkBtn);
    });
    EXPECT_TRUE(k->Execute(source.get(), "COMMENTAIRE"));
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
    EXPECT_EQ(ds->fieldByName("COMMENTAIRE").asString(), "W");
}

// Validating "x" on the integer column makes Execute throw EConvertError, and the field keeps 7.
TEST_F(ClavierExecuteTest, TextTheFieldRefusesRaisesItsErrorAndKeepsTheValue)
{
    pendant([](TFormClavier& f) {
        QTest::keyClicks(f.Ecran, "x");
        QTest::keyClick(f.Ecran, Qt::Key_Return);
    });
    EXPECT_THROW(k->Execute(source.get(), "QTE"), EConvertError);
    EXPECT_EQ(ds->fieldByName("QTE").asInteger(), 7);
}

// Four cases: no source, a source without a dataset, an empty field name and an unknown field. The
// keyboard opens on an empty line with a 255 limit and returns true on OK. Nothing reaches the
// dataset.
TEST_F(ClavierExecuteTest, MissingSourceOrFieldEditsAnEmptyLineAndWritesNothing)
{
    db::DataSource vide;
    struct Cas {
        db::DataSource* source;
        const char* champ;
    };
    for (const Cas c : {Cas{nullptr, "COMMENTAIRE"}, Cas{&vide, "COMMENTAIRE"}, Cas{source.get(), ""},
                        Cas{source.get(), "PAS_DE_CHAMP"}}) {
        int longueurMax = -1;
        pendant([&](TFormClavier& f) {
            longueurMax = f.LongueurMax;
            EXPECT_EQ(f.Ecran->text(), "");
            clic(f.SpeedButton(31));
            clic(f.OkBtn);
        });
        EXPECT_TRUE(k->Execute(c.source, c.champ)) << c.champ;
        EXPECT_EQ(longueurMax, 255) << c.champ;
        EXPECT_EQ(ds->state(), db::DataSetState::Browse) << c.champ;
    }
    EXPECT_EQ(ds->fieldByName("COMMENTAIRE").asString(), "ancien");
}

// ExecuteSimple does not set the point key itself; it keeps the mode the last Execute chose. After
// QTE, the point adds nothing to "4". After POIDS, it appends the comma.
TEST_F(ClavierExecuteTest, ExecuteSimpleKeepsThePointKeyOfTheModeBefore)
{
    pendant([](TFormClavier& f) { clic(f.CancelBtn); });
    k->Execute(source.get(), "QTE");
    pendant([](TFormClavier& f) {
        clic(f.ButtonPoint);
        clic(f.OkBtn);
    });
    EXPECT_EQ(k->ExecuteSimple("4", 0, true), "4");
    pendant([](TFormClavier& f) { clic(f.CancelBtn); });
    k->Execute(source.get(), "POIDS");
    pendant([](TFormClavier& f) {
        clic(f.ButtonPoint);
        clic(f.OkBtn);
    });
    EXPECT_EQ(k->ExecuteSimple("4", 0, true), "4,");
}

}  // namespace
