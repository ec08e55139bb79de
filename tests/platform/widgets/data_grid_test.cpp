// The data-aware grid driven with the mouse and the keyboard, on a real database.
#include "platform/widgets/data_grid.h"
#include "tests/platform/widgets/widget_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

using namespace varen;
using namespace varen::widgets;

namespace {

using varen::test::settle;

// Uses tables, lines, t, dialogs and stored() from WidgetTest. It adds a grid over lines with six
// columns, one of each kind the grid offers, and callbacks that record the row they ran on.
class DataGridTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // When the base SetUp has skipped the test, nothing here is built.
        if (IsSkipped())
            return;
        // The look-up list reads the tables dataset, keyed by CODE and showing NOM, and is shared
        // with the look-up column that uses it.
        lookup = std::make_shared<LookupList>(tables.get(), "CODE", "NOM");
        grid = std::make_unique<DataGrid>();
        grid->setColumns(columns());
        grid->setDataSet(lines.get());
        tables->open();
        lines->open();
        grid->resize(900, 260);
        grid->show();
        // Clicks are aimed at visualRect centres, which need a laid-out, exposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        settle();  // the view reads the rest of the rows
    }

    void TearDown() override
    {
        // The grid holds a raw pointer to lines, so it is destroyed before the base TearDown
        // releases the datasets.
        grid.reset();
        WidgetTest::TearDown();
    }

    // Column order fixes the indices the tests use: 0 ACTIF check box, 1 LIBELLE, 2 look-up on
    // TABLE_, 3 CHAMP row list, 4 FORMAT picks, 5 EXPRESSION ellipsis.
    std::vector<Column> columns()
    {
        std::vector<Column> c;
        c.push_back(Column::checkBox("ACTIF", "Actif"));
        c.push_back(Column::text("LIBELLE", "LIBELLE", 140));
        // The tooltip joins two fields of the row; for example, row 2 gives "Lot (NO_LOT)" in
        // HintsAndTitleClicks.
        c.back().cellHint = [](const RecordView& r) { return r.text("LIBELLE") + " (" + r.text("CHAMP") + ")"; };
        c.push_back(Column::lookupOf("TABLE_", "TABLE", lookup, 30));
        c.push_back(Column::rowList(
            "CHAMP", "CHAMP",
            [this](db::DataSet& d) {
                // Records the ID of the record the list is asked on, so the test can check it is
                // the row being edited. The list then depends on TABLE_: PES and BON get their own
                // lists, and anything else gets none.
                rowListAskedOn << d.fieldByName("ID").asString();
                const QString table = d.fieldByName("TABLE_").asString();
                if (table == "PES")
                    return QStringList{"NO_PESEE", "POIDS", "CLASSE"};
                if (table == "BON")
                    return QStringList{"DATE_BON", "NO_BON"};
                return QStringList{};
            },
            30));
        // Expected back as the minimum width of the combo's drop-down view.
        c.back().dropDownWidth = 300;
        c.push_back(Column::picks("FORMAT", "FORMAT", {"A", "D", "?", "N", "F"}));
        c.back().titleHint = "(A)lphanumerique\r\n(D)ate\r\n(?)Heure\r\n(N)umerique\r\n(F)loat";
        c.push_back(Column::ellipsis("EXPRESSION", "EXPRESSION", [this](db::DataSet& d) {
            // The ID is recorded even when no onEllipsis is set.
            ellipsisOn << d.fieldByName("ID").asString();
            if (onEllipsis)
                onEllipsis(d);
        }));
        c.back().titleHint = "Script à implémenter";
        return c;
    }

    // text() reads the model's cell text rather than the painted cell.
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    QString text(int row, int column) const { return grid->dataModel().cellText(row, column); }

    void click(int row, int column)
    {
        // Clicks the centre of the cell, then settles so queued events and the record move are
        // done before the test checks anything.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
        settle();
    }

    // F2 on the current cell, then everything selected, as someone about to retype it.
    QLineEdit* openLineEditor()
    {
        // Ctrl+A selects the whole text, so the keys typed next replace it; "Numero bis" replaces
        // "Numero", for example.
        QTest::keyClick(grid.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid->delegate().openEditor());
        if (editor)
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        return editor;
    }

    QComboBox* openComboEditor()
    {
        QTest::keyClick(grid.get(), Qt::Key_F2);
        return qobject_cast<QComboBox*>(grid->delegate().openEditor());
    }

    QString rowMark(int row) const { return grid->model()->headerData(row, Qt::Vertical).toString(); }

    std::shared_ptr<LookupList> lookup;
    std::unique_ptr<DataGrid> grid;
    QStringList rowListAskedOn, ellipsisOn;
    std::function<void(db::DataSet&)> onEllipsis;
};

TEST_F(DataGridTest, GridRowAndDataSetRecordMoveTogether)
{
    // Five rows in the test data; grid row n is record n+1, since recNo counts from 1.
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(text(1, 1), "Date");
    QSignalSpy moved(grid.get(), &DataGrid::currentRowChanged);

    click(2, 1);
    EXPECT_EQ(lines->recNo(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(rowMark(2), "\u25B6");
    EXPECT_EQ(rowMark(0), "");

    // Moving the dataset moves the grid's current row and keeps the current column.
    lines->next();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->currentIndex().column(), 1);  // the column stays
    lines->first();
    EXPECT_EQ(grid->currentIndex().row(), 0);

    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(lines->recNo(), 3);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(lines->recNo(), 5);

    QList<int> rows;
    for (const auto& args : moved)
        rows << args.at(0).toInt();
    // The signal follows every move: the click gives 2, next 3, first 0, the two Downs 1 and 2,
    // and Ctrl+End 4.
    EXPECT_EQ(rows, (QList<int>{2, 3, 0, 1, 2, 4}));
}

TEST_F(DataGridTest, TypingEditsTheRecordAndMovingAwayPostsIt)
{
    click(0, 1);
    QLineEdit* editor = openLineEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);  // opening an editor changes nothing
    QTest::keyClicks(editor, "Numero bis");
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);  // the first key typed does
    EXPECT_EQ(rowMark(0), "\u270E");

    // Down in the editor posts the record, closes the editor and goes to the next record.
    QTest::keyClick(editor, Qt::Key_Down);
    settle();
    EXPECT_EQ(lines->recNo(), 2);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(grid->delegate().openEditor(), nullptr);
    EXPECT_EQ(stored("LIBELLE").at(0), "Numero bis");
    EXPECT_EQ(text(0, 1), "Numero bis");

    // Enter posts as well, editor or not.
    QLineEdit* second = openLineEditor();
    ASSERT_NE(second, nullptr);
    QTest::keyClicks(second, "Date de bon");
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(stored("LIBELLE").at(1), "Date de bon");
    // Neither post produced a message, so no dialog was asked for.
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(DataGridTest, ARefusedPostKeepsTheRowInEditAndShowsTheMessage)
{
    // Row 1's LIBELLE is "Date", so retyping row 0 to "Date" is refused. The exception's text is
    // expected as an Error message through the scripted dialogs.
    lines->beforePost = [](db::DataSet& d) {
        if (d.fieldByName("LIBELLE").asString() == "Date")
            throw EDatabaseError("Correspondance déjà saisie");
    };
    click(0, 1);
    QLineEdit* editor = openLineEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Date");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_EQ(dialogs->messages(), QStringList{"Correspondance déjà saisie"});
    EXPECT_EQ(dialogs->shown().back().messageKind, platform::MsgKind::Error);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(text(0, 1), "Date");

    // Neither a click nor a key reaches another row while the record cannot be posted.
    click(3, 1);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // Each attempt to leave tries to post again and fails again, so the click and the Down add one
    // message each: 1 + 2 = 3.
    EXPECT_EQ(dialogs->messages().size(), 3);
    EXPECT_EQ(lines->recNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);

    // Escape in the grid cancels the record, putting "Numero" back in both the cell and the table;
    // after that a click moves freely.
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(text(0, 1), "Numero");
    EXPECT_EQ(stored("LIBELLE").at(0), "Numero");
    click(3, 1);
    EXPECT_EQ(lines->recNo(), 4);
}

TEST_F(DataGridTest, EscapeInTheEditorCancelsTheRecord)
{
    click(1, 1);
    QLineEdit* editor = openLineEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "zzz");
    ASSERT_EQ(lines->state(), db::DataSetState::Edit);
    // Escape in the editor cancels the whole record, not just the editor, so the stored text stays
    // "Date".
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(grid->delegate().openEditor(), nullptr);
    EXPECT_EQ(text(1, 1), "Date");
    EXPECT_EQ(stored("LIBELLE").at(1), "Date");
}

TEST_F(DataGridTest, CheckBoxCellsToggleBetweenOAndN)
{
    const QModelIndex lot = cell(2, 0);  // ACTIF null: unchecked
    EXPECT_EQ(grid->model()->data(lot, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(grid->model()->data(cell(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(grid->model()->data(lot, Qt::DisplayRole).toString(), "");

    click(2, 0);  // reaches the row and toggles
    EXPECT_EQ(lines->recNo(), 3);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "O");
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    // Three clicks go null → O → N → O; Return posts it, and only row 2 changes in the table.
    click(2, 0);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "N");
    click(2, 0);
    EXPECT_EQ(grid->model()->data(lot, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(stored("ACTIF"), (QStringList{"O", "N", "O", "O", "O"}));

    // The space bar toggles too; Escape takes it back.
    QTest::keyClick(grid.get(), Qt::Key_Home);
    // Home goes to column 0 on the same row. Space there toggles O to N, and Escape cancels the
    // record back to O.
    ASSERT_EQ(grid->currentIndex().column(), 0);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "N");
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "O");

    // A read-only grid toggles nothing.
    grid->setReadOnly(true);
    // In a read-only grid the click moves nothing into Edit.
    click(2, 0);
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(lines->fieldByName("ACTIF").asString(), "O");
}

TEST_F(DataGridTest, LookUpColumnShowsTheLookedUpTextAndPaintingRunsNoStatement)
{
    // The cell shows NOM from the look-up row whose CODE equals the row's TABLE_; row 4 has no key
    // and shows nothing.
    EXPECT_EQ(text(0, 2), "PESEE");
    EXPECT_EQ(text(1, 2), "BONENTRE");
    EXPECT_EQ(text(4, 2), "");  // no key
    EXPECT_EQ(grid->model()->data(cell(1, 2), Qt::EditRole).toString(), "BONENTRE");

    // The first grab paints before the counts are taken, so only the later moves and repaints are
    // measured. They must run no statement, change nothing and leave the look-up dataset where it
    // was.
    grid->grab();
    const auto statements = t->db().statementCount();
    const auto changes = t->db().changeCount();
    const int lookupAt = tables->recNo();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(grid.get(), Qt::Key_Down);
        grid->grab();
        grid->viewport()->repaint();
    }
    EXPECT_EQ(t->db().statementCount(), statements);
    EXPECT_EQ(t->db().changeCount(), changes);
    EXPECT_EQ(tables->recNo(), lookupAt);

    // The drop-down button of the current cell lists the look-up rows; choosing one stores its key.
    lines->first();
    settle();
    // buttonRect is the drop-down button of the current cell; clicking it opens the combo editor
    // with its list already shown.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->buttonRect(cell(0, 2)).center());
    settle();
    auto* combo = qobject_cast<QComboBox*>(grid->delegate().openEditor());
    ASSERT_NE(combo, nullptr);
    // 30 is the last argument given to lookupOf in columns().
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    EXPECT_EQ(combo->currentText(), "PESEE");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Index 1 is LOTENTRE, whose key is LOT.
    EXPECT_EQ(items, (QStringList{"BONENTRE", "LOTENTRE", "PESEE"}));
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                      combo->view()->visualRect(combo->model()->index(1, 0)).center());
    settle();
    // Choosing an item stores the key at once and puts the record in Edit; the Return that follows
    // posts it.
    EXPECT_EQ(lines->fieldByName("TABLE_").asString(), "LOT");
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(text(0, 2), "LOTENTRE");
    QTest::keyClick(combo, Qt::Key_Return);
    settle();
    EXPECT_EQ(stored("TABLE_").at(0), "LOT");
}

TEST_F(DataGridTest, DropDownsOfferThePickListAndTheRowsOwnList)
{
    struct Case {
        int row;
        QString id;
        QStringList offered;
    };
    // Row 0 (ID 1) has TABLE_ PES, row 1 (ID 2) has BON, and row 4 (ID 5) has neither, so it gets
    // an empty list.
    const Case cases[] = {
        {0, "1", {"NO_PESEE", "POIDS", "CLASSE"}},
        {1, "2", {"DATE_BON", "NO_BON"}},
        {4, "5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        click(c.row, 3);
        // Cleared after the click, so only the opening of the editor counts as a request for the
        // list.
        rowListAskedOn.clear();
        QComboBox* combo = openComboEditor();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(rowListAskedOn, QStringList{c.id});  // asked on that row
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, c.offered);
        // Row-list combos only offer choices, while the pick-list combo below accepts typing.
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->view()->minimumWidth(), 300);
        QTest::keyClick(combo, Qt::Key_Escape);
        settle();
    }

    click(0, 4);
    QComboBox* format = openComboEditor();
    ASSERT_NE(format, nullptr);
    QStringList items;
    for (int i = 0; i < format->count(); ++i)
        items << format->itemText(i);
    EXPECT_EQ(items, (QStringList{"A", "D", "?", "N", "F"}));
    // The combo starts on the field's current value for row 0.
    EXPECT_EQ(format->currentText(), "N");
    EXPECT_TRUE(format->isEditable());
    // Typing into the pick-list combo's line edit puts the record in Edit, as the line editor
    // does.
    QTest::keyClick(format->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(format->lineEdit(), "F");
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    QTest::keyClick(format->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(lines->state(), db::DataSetState::Browse);
    EXPECT_EQ(stored("FORMAT").at(0), "F");
}

TEST_F(DataGridTest, EllipsisButtonCallsBackOnItsRow)
{
    // The callback opens a modal window, as the expression editor does.
    onEllipsis = [](db::DataSet& d) {
        QDialog window;
        auto* edit = new QLineEdit(d.fieldByName("EXPRESSION").asString(), &window);
        (void)new QVBoxLayout(&window);
        window.layout()->addWidget(edit);
        // Only an accepted window edits the dataset, so the record reaches Edit only through the
        // callback.
        if (window.exec() == QDialog::Accepted) {
            d.edit();
            d.fieldByName("EXPRESSION").setAsString(edit->text());
        }
    };
    click(1, 5);
    // The ellipsis cell is not editable in place; its button is the only way in.
    EXPECT_FALSE(grid->model()->flags(cell(1, 5)).testFlag(Qt::ItemIsEditable));
    // Registered before the click because exec() in the callback blocks until the window closes.
    test::whenModalShown<QDialog>([](QDialog* w) {
        auto* edit = w->findChild<QLineEdit*>();
        edit->setText("Resultat := 2");
        w->accept();
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->buttonRect(cell(1, 5)).center());
    settle();
    // The callback ran once, on row 1's record, whose ID is 2.
    EXPECT_EQ(ellipsisOn, QStringList{"2"});
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    EXPECT_EQ(text(1, 5), "Resultat := 2");

    // A click there on another row only reaches the row; a read-only grid has no button.
    onEllipsis = nullptr;
    // The button of another row only moves to that row. The move posts the edit left on row 1, as
    // the stored value shows, and the callback is not called.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->buttonRect(cell(3, 5)).center());
    settle();
    EXPECT_EQ(lines->recNo(), 4);
    EXPECT_EQ(ellipsisOn, QStringList{"2"});
    EXPECT_EQ(stored("EXPRESSION").at(1), "Resultat := 2");
    grid->setReadOnly(true);
    // No settle is needed: a read-only grid shows no button, so the click runs no callback.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->buttonRect(cell(3, 5)).center());
    EXPECT_EQ(ellipsisOn, QStringList{"2"});
}

TEST_F(DataGridTest, HintsAndTitleClicks)
{
    QHeaderView* header = grid->horizontalHeader();
    // Sends a tooltip help event straight to the widget and returns the shown tip, or an empty
    // string when none is shown.
    auto showTip = [](QWidget* w, QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        settle();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The centre of a column's header section, in header viewport coordinates.
    auto titleAt = [&](int column) {
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    };
    EXPECT_EQ(showTip(header->viewport(), titleAt(4)),
              "(A)lphanumerique\r\n(D)ate\r\n(?)Heure\r\n(N)umerique\r\n(F)loat");
    QToolTip::hideText();
    // LIBELLE has no titleHint, so its header gives no tooltip; its cells still use cellHint.
    EXPECT_FALSE(grid->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(showTip(grid->viewport(), grid->visualRect(cell(2, 1)).center()), "Lot (NO_LOT)");
    QToolTip::hideText();

    // The caller decides what a title click does: here, sort by that column, descending first.
    bool ascending = false;
    // Rewrites the second SQL line with an ORDER BY on the clicked column's field. It starts
    // descending, flips the direction for the next click and reopens the dataset.
    QObject::connect(grid.get(), &DataGrid::titleClicked, [&](int column) {
        lines->close();
        lines->sql()[1] = "ORDER BY " + grid->dataModel().column(column).field + (ascending ? " ASC" : " DESC");
        ascending = !ascending;
        lines->open();
    });
    QSignalSpy titles(grid.get(), &DataGrid::titleClicked);
    click(3, 1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleAt(1));
    settle();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    // Descending by LIBELLE puts "Sans table" first and "Date" last; the second click, ascending,
    // puts "Date" first.
    EXPECT_EQ(text(0, 1), "Sans table");
    EXPECT_EQ(text(4, 1), "Date");
    EXPECT_EQ(grid->currentIndex().row(), 0);  // a reopened dataset is on its first record
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleAt(1));
    settle();
    EXPECT_EQ(text(0, 1), "Date");
}

TEST_F(DataGridTest, ReopeningShowsTheNewRowsAndRefreshKeepsTheRecord)
{
    click(2, 1);
    ASSERT_EQ(lines->fieldByName("ID").asInteger(), 3);
    // The new row appears first, so refresh must find ID 3 again one row lower, at row 3, rather
    // than staying on row 2.
    t->exec("INSERT INTO LIGNES (ID, LIBELLE) VALUES (0, \"Premiere\");");
    ASSERT_TRUE(grid->dataModel().refresh());
    settle();
    EXPECT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(text(0, 1), "Premiere");
    EXPECT_EQ(lines->fieldByName("ID").asInteger(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 3);

    // Gone: the same row number.
    t->exec("DELETE FROM LIGNES WHERE ID = 3;");
    // With ID 3 gone, refresh stays at the same row number, which now holds ID 4.
    ASSERT_TRUE(grid->dataModel().refresh());
    settle();
    EXPECT_EQ(lines->fieldByName("ID").asInteger(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
}

}  // namespace

TEST_F(DataGridTest, AColumnsBackgroundFillsItsCellsOnly)
{
    // Same columns as the fixture, with a background only on column 1 (LIBELLE).
    std::vector<Column> c = columns();
    c[1].background = QColor(255, 255, 128);
    grid->setColumns(c);
    settle();
    const QImage image = grid->viewport()->grab().toImage();
    // Rows away from the current one, at the right of the cells where no text is drawn.
    for (int row = 1; row < 4; ++row) {
        // Samples 4 pixels inside the cell's right edge at mid-height, where no text is drawn;
        // column 2 must not take column 1's colour.
        auto colourAt = [&](int column) {
            const QRect r = grid->visualRect(cell(row, column));
            return image.pixelColor(r.right() - 4, r.center().y());
        };
        EXPECT_EQ(colourAt(1), QColor(255, 255, 128)) << "row " << row;
        EXPECT_NE(colourAt(2), QColor(255, 255, 128)) << "row " << row;
    }
}

// The first key typed puts the record in Edit; a window that re-applies the read-only
// state it already has (as a data change makes it) keeps the editor, and every key.
TEST_F(DataGridTest, TheFirstKeyTypedIsKeptWhenTheStateIsAppliedAgain)
{
    // With no field given, the data-change callback re-applies read-only false, the state the grid
    // already has. The test checks that doing so while typing loses neither the editor nor a key.
    db::DataSource regle(lines.get());
    regle.onDataChange = [this](db::DataSource&, db::Field* f) {
        if (!f)
            grid->setReadOnly(false);
    };
    click(1, 1);
    // The unshifted X key types 'x', so the stored text "xYZ" shows the key that opened the editor
    // was kept.
    QTest::keyClick(grid.get(), Qt::Key_X);  // opens the editor with the key
    auto* editor = qobject_cast<QLineEdit*>(grid->delegate().openEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(lines->state(), db::DataSetState::Edit);
    QTest::keyClicks(editor, "YZ");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(stored("LIBELLE").value(1), "xYZ");
}

// A click on a cell of another row, in a grid scrolled sideways, lands in that cell.
TEST_F(DataGridTest, AClickOnAnotherRowLandsInTheColumnClicked)
{
    // A 260-pixel-wide grid cannot show all columns, so scrolling to column 5 moves the view
    // sideways before the click.
    grid->resize(260, 260);
    settle();
    grid->scrollTo(cell(0, 5));
    settle();
    const QPoint ou = grid->visualRect(cell(3, 5)).center();
    ASSERT_TRUE(grid->viewport()->rect().contains(ou));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, ou);
    settle();
    EXPECT_EQ(grid->currentIndex(), cell(3, 5));
    EXPECT_EQ(lines->recNo(), 4);
}
