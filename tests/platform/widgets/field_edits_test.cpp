// Edits bound to one field: they follow the record and write what is typed or clicked.
#include "platform/widgets/field_edits.h"
#include "tests/platform/widgets/widget_fixture.h"

using namespace varen;
using namespace varen::widgets;

namespace {

class FieldEditsTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped())
            return;
        label.setField(lines.get(), "LIBELLE");
        number.setField(lines.get(), "NUM");
        active.setField(lines.get(), "ACTIF");
        active.resize(active.sizeHint());  // a click in its middle lands on it
        lines->open();
    }

    DbLineEdit label, number;
    DbCheckBox active{"Actif"};
};

TEST_F(FieldEditsTest, TheyFollowTheRecordWhereverItMoves)
{
    EXPECT_EQ(label.text(), "Numero");
    EXPECT_TRUE(active.isChecked());
    lines->next();
    EXPECT_EQ(label.text(), "Date");
    EXPECT_FALSE(active.isChecked());
    EXPECT_EQ(label.maxLength(), 40);

    // A field written elsewhere (the on-screen keyboard does so) shows at once.
    lines->edit();
    lines->fieldByName("LIBELLE").setAsString("Date d'entree");
    EXPECT_EQ(label.text(), "Date d'entree");
    lines->cancel();
    EXPECT_EQ(label.text(), "Date");

    lines->close();
    EXPECT_EQ(label.text(), "");
    EXPECT_TRUE(label.isReadOnly());
    EXPECT_FALSE(active.isEnabled());
}

TEST_F(FieldEditsTest, TypingWritesTheFieldInEditState)
{
    lines->next();
    EXPECT_FALSE(label.isReadOnly());
    QTest::keyClick(&label, Qt::Key_End);
    QTest::keyClicks(&label, " du bon");
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(lines->fieldByName("LIBELLE").asString(), "Date du bon");
    EXPECT_EQ(label.text(), "Date du bon");
    EXPECT_EQ(label.cursorPosition(), 11);  // the echo of each write leaves the cursor alone
    lines->post();
    EXPECT_EQ(stored("LIBELLE").at(1), "Date du bon");

    // A number half typed waits; the post writes it, or is refused while it is no number.
    QTest::keyClick(&number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&number, "4");
    EXPECT_EQ(lines->fieldByName("NUM").asInteger(), 4);
    QTest::keyClicks(&number, "x");
    EXPECT_EQ(number.text(), "4x");
    EXPECT_TRUE(number.link().hasPending());
    EXPECT_THROW(lines->post(), EConvertError);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    QTest::keyClick(&number, Qt::Key_Backspace);
    QTest::keyClicks(&number, "2");
    lines->post();
    EXPECT_EQ(stored("NUM").at(1), "42");
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(FieldEditsTest, TheCheckBoxWritesOOrN)
{
    lines->setRecNo(3);  // ACTIF null
    EXPECT_FALSE(active.isChecked());
    QTest::mouseClick(&active, Qt::LeftButton);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "O");
    QTest::mouseClick(&active, Qt::LeftButton);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "N");
    lines->post();
    EXPECT_EQ(stored("ACTIF").at(2), "N");

    lines->cancel();
    active.setValues("T", "F");
    QTest::mouseClick(&active, Qt::LeftButton);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "T");
}

TEST_F(FieldEditsTest, AReadOnlyDataSetIsNotWritten)
{
    tables->open();
    DbLineEdit name;
    name.setField(tables.get(), "NOM");
    EXPECT_EQ(name.text(), "BONENTRE");
    EXPECT_TRUE(name.isReadOnly());
    DbLineEdit missing;
    missing.setField(lines.get(), "NO_SUCH_FIELD");
    EXPECT_EQ(missing.text(), "");
    EXPECT_TRUE(missing.isReadOnly());
}

}  // namespace
