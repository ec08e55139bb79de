// Touch panels over a dataset: pages, touches, the selected panel.
#include "platform/widgets/panel_grid.h"
#include "tests/platform/widgets/widget_fixture.h"

#include <QSignalSpy>

using namespace varen;
using namespace varen::widgets;

namespace {

using varen::test::settle;

TEST(PanelPager, Pages)
{
    // `more` means rows remain unread; `first` is the first row of the page shown; `panelOfShown`
    // is where showRow lands on that page, -1 if nowhere.
    struct Case {
        int pageSize, rows;
        bool more;
        int showRow;
        int first;
        bool paging, up, down;
        int panelOfShown;
    };
    const Case cases[] = {
        {16, 20, false, 0, 0, true, false, true, 0},
        {16, 20, false, 17, 16, true, true, false, 1},
        {16, 16, false, 15, 0, false, false, false, 15},
        {16, 16, true, 15, 0, true, false, true, 15},  // more rows to read
        {8, 5, false, 4, 0, false, false, false, 4},
        {8, 0, false, -1, 0, false, false, false, -1},
        {8, 24, false, 23, 16, true, true, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageSize << " " << c.rows << " row " << c.showRow);
        PanelPager p(c.pageSize);
        p.setRows(c.rows, c.more);
        p.showRow(c.showRow);
        EXPECT_EQ(p.firstRow(), c.first);
        EXPECT_EQ(p.needsPaging(), c.paging);
        EXPECT_EQ(p.canPageUp(), c.up);
        EXPECT_EQ(p.canPageDown(), c.down);
        EXPECT_EQ(p.panelOfRow(c.showRow), c.panelOfShown);
    }

    PanelPager p(16);
    p.setRows(20, false);
    EXPECT_EQ(p.rowOfPanel(3), 3);
    // After page down the page starts at 16, so panel 3 is row 19 and panel 4 would be row 20,
    // which does not exist.
    EXPECT_TRUE(p.pageDown());
    EXPECT_EQ(p.rowOfPanel(3), 19);
    EXPECT_EQ(p.rowOfPanel(4), -1);  // past the last row: an empty panel
    EXPECT_FALSE(p.pageDown());
    // Shrinking to 10 rows leaves page 16 empty, so the pager falls back to row 0.
    p.setRows(10, false);  // rows went: back to a page that has some
    EXPECT_EQ(p.firstRow(), 0);
    EXPECT_FALSE(p.pageUp());
}

class PanelGridTest : public test::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped())
            return;
        // Twenty organs coded O01 to O20, so that a 2-by-8 grid needs two pages.
        QString script = "CREATE TABLE ORGANE (ORGACODE VARCHAR(5) NOT NULL PRIMARY KEY, ORGALIBE VARCHAR(40));COMMIT;";
        const char* names[] = {"Foie",     "Poumon", "Coeur",    "Rein",    "Rate",    "Langue", "Tete",
                               "Carcasse", "Plevre", "Intestin", "Estomac", "Peau",    "Membre", "Mamelle",
                               "Cerveau",  "Tendon", "Os",       "Muscle",  "Graisse", "Sang"};
        for (int i = 0; i < 20; ++i)
            script +=
                QString("INSERT INTO ORGANE VALUES (\"O%1\", \"%2\");").arg(i + 1, 2, 10, QChar('0')).arg(names[i]);
        t->exec(script);
        organs = std::make_unique<db::Query>(&t->db());
        // The query is not opened here; each test binds its grid first, then opens it.
        organs->sql() << "SELECT ORGACODE, ORGALIBE FROM ORGANE ORDER BY ORGACODE";
    }

    void TearDown() override
    {
        organs.reset();
        WidgetTest::TearDown();
    }

    QStringList texts(const PanelGrid& g) const
    {
        QStringList t;
        for (int i = 0; i < g.panelCount(); ++i)
            t << (g.panel(i)->isEnabled() ? g.panel(i)->text() : QString("-"));
        return t;
    }

    int selected(const PanelGrid& g) const
    {
        int found = -1;
        for (int i = 0; i < g.panelCount(); ++i) {
            if (g.panel(i)->isSelected()) {
                // More than one selected panel fails the test, yet the first one found is still
                // returned.
                EXPECT_EQ(found, -1) << "two panels selected";
                found = i;
            }
        }
        return found;
    }

    std::unique_ptr<db::Query> organs;
};

TEST_F(PanelGridTest, PagesOfPanelsAndTouches)
{
    // Two columns of eight rows: 16 panels, filled left to right, then down.
    PanelGrid grid(2, 8);
    grid.setDataSet(organs.get(), {"ORGACODE", "ORGALIBE"});
    organs->open();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_EQ(grid.panelCount(), 16);
    EXPECT_EQ(grid.panel(0)->text(), "O01  Foie");
    EXPECT_EQ(grid.panel(1)->text(), "O02  Poumon");  // left to right, then down
    EXPECT_EQ(grid.panel(15)->text(), "O16  Tendon");
    EXPECT_EQ(grid.panel(1)->geometry().top(), grid.panel(0)->geometry().top());
    EXPECT_EQ(grid.panel(0)->size(), QSize(256, 38));
    // The dataset read one page plus one row: 16+1=17 records, enough to know a second page
    // exists.
    EXPECT_EQ(organs->recordCount(), 17);  // one page and one row to know there is more
    EXPECT_EQ(selected(grid), 0);
    EXPECT_TRUE(grid.pageDownButton()->isVisible());
    EXPECT_FALSE(grid.pageUpButton()->isEnabled());
    EXPECT_GE(grid.pageDownButton()->width(), 64);  // a finger's size
    EXPECT_GE(grid.pageDownButton()->height(), 64);

    QSignalSpy touched(&grid, &PanelGrid::panelTouched);
    QTest::mouseClick(grid.panel(5), Qt::LeftButton);
    // A touch on panel 5 moves the dataset to row 5, which is recNo 6.
    EXPECT_EQ(organs->recNo(), 6);
    EXPECT_EQ(selected(grid), 5);

    QTest::mouseClick(grid.pageDownButton(), Qt::LeftButton);
    EXPECT_EQ(texts(grid).mid(0, 5), (QStringList{"O17  Os", "O18  Muscle", "O19  Graisse", "O20  Sang", "-"}));
    EXPECT_EQ(texts(grid).count("-"), 12);
    // Paging down makes the page's first row current: row 16, recNo 17, on panel 0.
    EXPECT_EQ(organs->recNo(), 17);  // the current record is on the page shown: its first row
    EXPECT_EQ(selected(grid), 0);
    EXPECT_FALSE(grid.pageDownButton()->isEnabled());
    EXPECT_TRUE(grid.pageUpButton()->isEnabled());

    QTest::mouseClick(grid.panel(3), Qt::LeftButton);
    // The empty panel moves nothing and sends no panelTouched.
    QTest::mouseClick(grid.panel(7), Qt::LeftButton);  // empty: nothing
    EXPECT_EQ(organs->recNo(), 20);
    EXPECT_EQ(selected(grid), 3);
    ASSERT_EQ(touched.size(), 2);
    EXPECT_EQ(touched.at(0).at(0).toInt(), 5);
    // panelTouched carries the 0-based dataset row, not the panel: panel 3 on the second page is
    // row 16+3=19.
    EXPECT_EQ(touched.at(1).at(0).toInt(), 19);

    // A move of the dataset brings its page.
    organs->first();
    EXPECT_EQ(grid.panel(0)->text(), "O01  Foie");
    EXPECT_EQ(selected(grid), 0);
    // recNo 18 is row 17, on the second page at panel 1.
    organs->setRecNo(18);
    EXPECT_EQ(grid.panel(0)->text(), "O17  Os");
    EXPECT_EQ(selected(grid), 1);
}

TEST_F(PanelGridTest, FewRowsNeedNoPageButtonsAndTextsMayComeFromACallback)
{
    organs->sql() = QStringList{"SELECT ORGACODE, ORGALIBE FROM ORGANE WHERE ORGACODE <= \"O05\" ORDER BY ORGACODE"};
    PanelGrid grid(1, 8);
    grid.setDataSet(organs.get(), {"ORGACODE", "ORGALIBE"});
    // The callback replaces the default "code  label" text.
    grid.setTextFunction([](const RecordView& r) { return r.text("ORGALIBE").toUpper(); });
    organs->open();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(texts(grid), (QStringList{"FOIE", "POUMON", "COEUR", "REIN", "RATE", "-", "-", "-"}));
    EXPECT_FALSE(grid.pageUpButton()->isVisible());
    EXPECT_FALSE(grid.pageDownButton()->isVisible());
    // With one column, panel 1 sits under panel 0 rather than beside it.
    EXPECT_EQ(grid.panel(1)->geometry().left(), grid.panel(0)->geometry().left());  // one column

    organs->close();
    // Closing the dataset empties all eight panels.
    EXPECT_EQ(texts(grid).count("-"), 8);
}

TEST_F(PanelGridTest, Screenshot)
{
    PanelGrid grid(2, 8);
    grid.setDataSet(organs.get(), {"ORGACODE", "ORGALIBE"});
    organs->open();
    // Record 4 is on the first page, so panel 3 appears selected in the picture.
    organs->setRecNo(4);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    settle();
    const QString path = test::screensDir() + "/panel_grid_2x8.png";
    ASSERT_TRUE(grid.grab().save(path));
}

}  // namespace
