// The navigator's buttons on a dataset that a grid shows too.
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "tests/platform/widgets/widget_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace varen;
using namespace varen::widgets;

namespace {

using varen::test::settle;

class NavigatorTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped())
            return;
        // The grid and navigator are children of `window`, so the raw pointers stay valid until
        // TearDown resets it; the layout is owned by `window` as well.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new DataGrid(window.get());
        // Column order fixes the model columns: ACTIF is 0, LIBELLE is 1 (the one editLabel()
        // opens) and FORMAT is 2.
        grid->setColumns({Column::checkBox("ACTIF", "Actif"), Column::text("LIBELLE", "LIBELLE", 140),
                          Column::picks("FORMAT", "FORMAT", {"A", "D", "?", "N", "F"})});
        grid->setDataSet(lines.get());
        navigator = new DbNavigator(window.get());
        navigator->setDataSet(lines.get());
        layout->addWidget(grid);
        layout->addWidget(navigator);
        // Every inserted row gets an ID from 10 upward, so a posted insert sorts after the five
        // seeded IDs in stored().
        lines->onNewRecord = [this](db::DataSet& d) { d.fieldByName("ID").setAsInteger(nextId++); };
        lines->open();
        window->resize(500, 300);
        window->show();
        // Clicks computed from geometry only land once the window is exposed; settle() then drains
        // the pending layout and update events.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    void TearDown() override
    {
        // The widgets that hold `lines` go before the base TearDown destroys the dataset.
        window.reset();
        WidgetTest::TearDown();
    }

    // The visible buttons that can be pressed now, by name.
    QString enabled() const
    {
        QStringList names;
        // Names follow the order of kAllNavButtons, which is the order the expected strings use;
        // hidden buttons are left out, so setVisibleButtons changes the result.
        for (NavButton b : kAllNavButtons) {
            QAbstractButton* button = navigator->button(b);
            if (!button->isHidden() && button->isEnabled())
                names << button->objectName();
        }
        return names.join(' ');
    }

    // A click on the current row's label, F2: its editor.
    QLineEdit* editLabel()
    {
        // The cell is taken from the model's current row, not from recNo, so it also works while
        // an inserted row sits in the grid.
        const QModelIndex label = grid->model()->index(grid->dataModel().currentRow(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(label).center());
        QTest::keyClick(grid, Qt::Key_F2);
        // Gives nullptr when no editor opened or it is not a QLineEdit, which is why every caller
        // asserts on it.
        return qobject_cast<QLineEdit*>(grid->delegate().openEditor());
    }

    void press(NavButton b)
    {
        // settle() lets the queued dataset notifications reach the buttons and the grid before the
        // caller checks them.
        QTest::mouseClick(navigator->button(b), Qt::LeftButton);
        settle();
    }

    std::unique_ptr<QWidget> window;
    DataGrid* grid = nullptr;
    DbNavigator* navigator = nullptr;
    int nextId = 10;
};

TEST_F(NavigatorTest, ButtonsFollowThePositionAndTheState)
{
    // On the first record of a browsing dataset, first and prior are off, and post and cancel wait
    // for an edit.
    EXPECT_EQ(enabled(), "next last insert delete refresh");
    press(NavButton::Next);
    // recNo counts from 1 and grid rows from 0: record 2 is row 1.
    EXPECT_EQ(lines->recNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);  // the grid follows
    EXPECT_EQ(enabled(), "first prior next last insert delete refresh");
    press(NavButton::Last);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(enabled(), "first prior insert delete refresh");
    press(NavButton::Prior);
    EXPECT_EQ(lines->recNo(), 4);

    // Typing in the grid starts an edit: post and cancel wake up.
    QLineEdit* editor = editLabel();
    ASSERT_NE(editor, nullptr);
    // A single keystroke in the editor is enough to put the dataset into Edit.
    QTest::keyClicks(editor, "x");
    EXPECT_EQ(enabled(), "first prior next last insert delete post cancel refresh");
    press(NavButton::Cancel);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    // Cancel also closes the grid's open editor, not just the dataset edit.
    EXPECT_EQ(grid->delegate().openEditor(), nullptr);
    EXPECT_EQ(enabled(), "first prior next last insert delete refresh");

    lines->close();
    // Once the dataset is closed, no button is pressable.
    EXPECT_EQ(enabled(), "");
}

TEST_F(NavigatorTest, RowsNotReadYetCountAsRowsToCome)
{
    // Without a view reading ahead, the last row read is not known to be the last.
    db::EditDataSet other(&t->db());
    // Only the select is copied, so `other` has neither an insert nor a delete statement, and both
    // buttons stay off.
    other.sql() = lines->sql();
    NavigatorLogic logic;
    logic.setDataSet(&other);
    other.open();
    // From record 1, moveBy(4) reaches record 5, the last row; but nothing has tried to read past
    // it yet, so allFetched() is still false.
    other.moveBy(4);
    EXPECT_EQ(other.recNo(), 5);
    EXPECT_FALSE(other.allFetched());
    EXPECT_TRUE(logic.isEnabled(NavButton::Next));
    QSignalSpy changed(&logic, &NavigatorLogic::changed);
    // The press is carried out and returns true, but the fetch finds no further row; recNo stays
    // 5, and that discovered end is what turns next and last off.
    EXPECT_TRUE(logic.press(NavButton::Next));  // finds nothing more
    EXPECT_EQ(other.recNo(), 5);
    EXPECT_GE(changed.size(), 1);
    EXPECT_FALSE(logic.isEnabled(NavButton::Next));
    EXPECT_FALSE(logic.isEnabled(NavButton::Last));
    EXPECT_FALSE(logic.isEnabled(NavButton::Insert));  // no insert statement
    EXPECT_FALSE(logic.isEnabled(NavButton::Delete));
}

TEST_F(NavigatorTest, PostTakesWhatTheGridEditorHolds)
{
    lines->setRecNo(2);
    QLineEdit* editor = editLabel();
    ASSERT_NE(editor, nullptr);
    // Ctrl+A selects the old text, so the typed words replace it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Via le navigateur");
    // Post takes the editor's text into the field first, then writes it and closes the editor.
    press(NavButton::Post);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    // stored() orders by ID, so index 1 is the row with ID 2, the one being edited.
    EXPECT_EQ(stored("LIBELLE").at(1), "Via le navigateur");
    EXPECT_EQ(grid->delegate().openEditor(), nullptr);
}

TEST_F(NavigatorTest, InsertShowsANewRowThatPostOrCancelSettles)
{
    lines->setRecNo(2);
    // The new row goes in at the current position, grid row 1, and is marked with a "*" header;
    // "Date" moves from row 1 to row 2.
    press(NavButton::Insert);
    EXPECT_EQ(lines->state(), db::DataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), "*");
    EXPECT_EQ(grid->dataModel().cellText(2, 1), "Date");  // the others move down
    EXPECT_EQ(enabled(), "first prior next last insert delete post cancel refresh");
    // Cancel drops the inserted row and the cursor returns to row 1, now "Date" again.
    press(NavButton::Cancel);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->dataModel().cellText(1, 1), "Date");
    EXPECT_EQ(grid->currentIndex().row(), 1);

    press(NavButton::Insert);
    QLineEdit* editor = editLabel();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Nouvelle");
    press(NavButton::Post);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 6);
    // In the grid the posted row keeps the place where it was inserted, while the table, read by
    // ID, puts ID 10 last.
    EXPECT_EQ(grid->dataModel().cellText(1, 1), "Nouvelle");
    EXPECT_EQ(stored("LIBELLE").last(), "Nouvelle");  // ID 10 sorts last in the table
}

TEST_F(NavigatorTest, DeleteAsksFirst)
{
    lines->setRecNo(3);
    // The scripted answer No must leave all five rows in place.
    dialogs->answerMessage(platform::MsgResult::No);
    press(NavButton::Delete);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].text, "Supprimer l'enregistrement ?");
    EXPECT_EQ(dialogs->shown()[0].buttons, platform::MsgButtons::YesNoDefaultNo);  // Enter keeps the row
    EXPECT_EQ(stored("ID").size(), 5);

    dialogs->answerMessage(platform::MsgResult::Yes);
    QSignalSpy done(navigator, &DbNavigator::clicked);
    // With Yes, the row with ID 3 is deleted and the row after it (ID 4) becomes current at grid
    // row 1+1=2; clicked is emitted once for the completed action.
    press(NavButton::Delete);
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(stored("ID"), (QStringList{"1", "2", "4", "5"}));
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(lines->fieldByName("ID").asInteger(), 4);

    // The caller's own question replaces the standard one.
    QStringList askedFor;
    // A custom confirmation is asked instead of the standard dialog; returning false keeps the
    // row, and no scripted answer is consumed.
    navigator->logic().setDeleteConfirmation([&](db::DataSet& d) {
        askedFor << d.fieldByName("ID").asString();
        return false;
    });
    press(NavButton::Delete);
    EXPECT_EQ(askedFor, QStringList{"4"});
    EXPECT_EQ(stored("ID").size(), 4);
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(NavigatorTest, ARefusedPostIsShownAndTheEditStays)
{
    // Every post is refused, so the edit can never be left.
    lines->beforePost = [](db::DataSet&) { throw EDatabaseError("Ordre d'exporation en double"); };
    press(NavButton::Next);
    QLineEdit* editor = editLabel();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "y");
    QSignalSpy done(navigator, &DbNavigator::clicked);
    press(NavButton::Post);
    // Moving on from an edited record posts first, so Next meets the same refusal: two messages,
    // still Edit, still record 2, and no clicked signal.
    press(NavButton::Next);
    EXPECT_EQ(done.size(), 0);
    EXPECT_EQ(dialogs->messages(), (QStringList{"Ordre d'exporation en double", "Ordre d'exporation en double"}));
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(lines->recNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(NavigatorTest, TheButtonSetChangesWhileItRuns)
{
    const NavButtons reduced = NavButton::First | NavButton::Prior | NavButton::Next | NavButton::Last | NavButton::Post
                               | NavButton::Cancel | NavButton::Refresh;
    navigator->setVisibleButtons(reduced);
    EXPECT_TRUE(navigator->button(NavButton::Insert)->isHidden());
    EXPECT_TRUE(navigator->button(NavButton::Delete)->isHidden());
    EXPECT_FALSE(navigator->button(NavButton::Refresh)->isHidden());
    // With insert, delete and edit hidden, only the moves that are possible from record 1, plus
    // refresh, remain.
    EXPECT_EQ(enabled(), "next last refresh");
    navigator->setVisibleButtons(reduced | NavButton::Insert | NavButton::Delete | NavButton::Edit);
    EXPECT_EQ(enabled(), "next last insert delete edit refresh");
    press(NavButton::Edit);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);

    // A read-only query offers only moves and refresh.
    DbNavigator other;
    other.setVisibleButtons(reduced | NavButton::Insert | NavButton::Delete | NavButton::Edit);
    tables->open();
    other.setDataSet(tables.get());
    QStringList names;
    for (NavButton b : kAllNavButtons) {
        // Only the enabled state is checked here: on the read-only query, insert, delete and edit
        // stay disabled even though they are visible.
        if (other.button(b)->isEnabled())
            names << other.button(b)->objectName();
    }
    EXPECT_EQ(names.join(' '), "next last refresh");
}

TEST_F(NavigatorTest, RefreshComesBackToTheRecord)
{
    lines->setRecNo(4);
    // The new ID 0 sorts first, so the record with ID 4 moves from position 4 to 5.
    t->exec(
        "INSERT INTO LIGNES (ID, LIBELLE) VALUES (0, \"Premiere\");"
        "UPDATE LIGNES SET LIBELLE = \"Poids net\" WHERE ID = 4;");
    // Refresh reopens and finds the same record by its ID, not by its old position, and shows the
    // updated LIBELLE.
    press(NavButton::Refresh);
    EXPECT_EQ(lines->fieldByName("ID").asInteger(), 4);
    EXPECT_EQ(lines->recNo(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(grid->dataModel().cellText(4, 1), "Poids net");
}

// A picture of the grid and its navigator, for a person to look at.
TEST_F(NavigatorTest, Screenshot)
{
    grid->setColumns({Column::checkBox("ACTIF", "Actif"), Column::text("LIBELLE", "LIBELLE", 140),
                      Column::text("NUM", "ORDRE\nEXPORTATION", 90),
                      Column::picks("FORMAT", "FORMAT", {"A", "D", "?", "N", "F"}, 70),
                      Column::ellipsis(
                          "EXPRESSION", "EXPRESSION", [](db::DataSet&) {}, 150)});
    grid->setTitleHeight(50);
    grid->dataModel().setKeyFields({"ID"});
    lines->setRecNo(2);
    // End moves to the last column, the ellipsis cell, so that its button appears in the picture.
    QTest::keyClick(grid, Qt::Key_End);  // the ellipsis cell
    window->resize(560, 260);
    settle();
    const QString path = test::screensDir() + "/grid_navigator.png";
    // The test fails if the PNG cannot be written under screensDir().
    ASSERT_TRUE(window->grab().save(path));
}

}  // namespace
