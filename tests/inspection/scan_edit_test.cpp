// The scan edit and its button: the button's events, the height the edit keeps, a
// read-only edit that takes nothing from the clipboard, selection on keyboard entry.
#include "inspection/Editscan.h"
#include "inspection/Scanbtn.h"
#include "tests/support/qt_events.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace varen::insp;
using varen::test::settle;

namespace {

// The fixture only makes sure an application object exists; each test builds, shows and throws
// away its own widgets.
class ScanEditTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because every test below creates widgets, and
    // widgets need an application object.
    static void SetUpTestSuite() { varen::test::ensureApplication(); }
};

TEST_F(ScanEditTest, MinimumHeightIsFontPlusAQuarterOfTheSmallerFontPlusBorders)
{
    struct Cas {
        // The first three fields go as they stand to the static hauteurMinimale; attendu is the
        // height it must return for them.
        int police, systeme, bordure, attendu;
    };
    // Each expected value is police + min(police, systeme) / 4 rounded down + 4 × bordure + 2; for
    // {20, 13, 2} that is 20 + 3 + 8 + 2 = 33.
    const Cas cas[] = {
        {16, 16, 1, 16 + 4 + 4 + 2},
        {13, 16, 1, 13 + 3 + 4 + 2},  // the edit's own font is the smaller
        {40, 16, 1, 40 + 4 + 4 + 2},  // the system font is the smaller
        {20, 13, 2, 20 + 3 + 8 + 2},  // a quarter rounded down
    };
    // The streamed inputs name the failing case, since one loop checks all four.
    for (const Cas& c : cas)
        EXPECT_EQ(TEditScan::hauteurMinimale(c.police, c.systeme, c.bordure), c.attendu)
            << c.police << " " << c.systeme << " " << c.bordure;
}

TEST_F(ScanEditTest, ResizedBelowItsMinimumHeightTheEditComesBackToIt)
{
    TEditScan edit;
    // Starts well above any minimum, so the later shrink to 5 is a real change that the edit has
    // to undo.
    edit.resize(200, 60);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // The overload with no arguments gives the minimum for the edit's current font, so the height
    // below is checked against that figure.
    const int minimum = edit.hauteurMinimale();
    // Without this floor, a minimum near zero would let the equality check pass even if nothing
    // were enforced.
    EXPECT_GT(minimum, 10);
    edit.resize(200, 5);
    // settle lets the resize events run before the height is read.
    settle();
    EXPECT_EQ(edit.height(), minimum);

    // A larger font raises the minimum, and the edit with it.
    QFont grande = edit.font();
    grande.setPixelSize(40);
    edit.setFont(grande);
    settle();
    EXPECT_GT(edit.hauteurMinimale(), minimum);
    // GE rather than EQ: the new font only has to push the edit up to at least its new minimum.
    EXPECT_GE(edit.height(), edit.hauteurMinimale());
}

TEST_F(ScanEditTest, TheButtonSitsAtTheRightEdgeAndTheTextStopsBeforeIt)
{
    TEditScan edit;
    edit.resize(200, 40);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    settle();
    TScanButton* b = edit.Button();
    // Asked for 17 x 17, the button is never narrower than 25.
    EXPECT_EQ(b->width(), 25);
    // The button's right edge must lie within three pixels inside the edit's right border.
    EXPECT_LE(b->geometry().right(), edit.width() - 1);
    EXPECT_GE(b->geometry().right(), edit.width() - 4);
    EXPECT_GE(b->height(), edit.height() - 6);
    // The text margin is the button's width plus 2, so typed text stops short of the button.
    EXPECT_EQ(edit.textMargins().right(), b->width() + 2);
    EXPECT_FALSE(b->DownButton()->icon().isNull()) << "the button shows its picture";
    // The inner button fills the control.
    EXPECT_EQ(b->DownButton()->geometry(), QRect(QPoint(0, 0), b->size()));
}

TEST_F(ScanEditTest, ReadOnlyEditTakesNothingFromPasteOrCut)
{
    TEditScan edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // A known clipboard value lets both checks below see whether anything was pasted in or cut
    // out.
    QApplication::clipboard()->setText(QStringLiteral("XYZ"));
    edit.setText(QStringLiteral("abc"));

    // Writable, the same keys do paste: what follows would catch nothing otherwise.
    edit.setCursorPosition(3);
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), "abcXYZ");

    edit.setText(QStringLiteral("abc"));
    edit.setReadOnly(true);
    edit.setCursorPosition(3);
    // The read-only edit is tried by three routes: the key sequence, a direct call, and a call by
    // name through the meta-object. A slot reached any of these ways must refuse.
    QTest::keySequence(&edit, QKeySequence::Paste);
    edit.paste();
    EXPECT_EQ(edit.text(), "abc");
    QMetaObject::invokeMethod(&edit, "paste");
    EXPECT_EQ(edit.text(), "abc");

    edit.selectAll();
    QTest::keySequence(&edit, QKeySequence::Cut);
    edit.cut();
    QMetaObject::invokeMethod(&edit, "cut");
    EXPECT_EQ(edit.text(), "abc");
    // The clipboard still holding XYZ shows that the cut copied nothing out either.
    EXPECT_EQ(QApplication::clipboard()->text(), "XYZ");
}

TEST_F(ScanEditTest, ButtonAndF1RaiseOnBtnClickWithTheEdit)
{
    TEditScan edit;
    edit.resize(200, 30);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    settle();

    // No handler: nothing happens, nothing breaks.
    QTest::mouseClick(edit.Button()->DownButton(), Qt::LeftButton);
    // F1 is sent as a key release, the event the edit reacts to; here it runs with no handler set.
    QTest::keyRelease(&edit, Qt::Key_F1);

    QList<QObject*> senders;
    edit.OnBtnClick = [&](QObject* sender) { senders << sender; };
    QTest::mouseClick(edit.Button()->DownButton(), Qt::LeftButton);
    QTest::keyRelease(&edit, Qt::Key_F1);
    QTest::keyRelease(&edit, Qt::Key_F2);
    // Exactly two calls, one from the click and one from F1; F2 adds none. Both report the edit
    // itself, not the inner button.
    EXPECT_EQ(senders, (QList<QObject*>{&edit, &edit}));
}

TEST_F(ScanEditTest, ScanButtonKeysAndWidth)
{
    TScanButton b;
    QList<QObject*> senders;
    b.OnDownClick = [&](QObject* sender) { senders << sender; };
    // Asked for 17 × 17, the button takes the height but widens to 25.
    b.SetWidth(17, 17);
    EXPECT_EQ(b.size(), QSize(25, 17));
    // Resizing keeps the same 25-pixel floor on the width.
    b.resize(10, 30);
    EXPECT_EQ(b.size(), QSize(25, 30));
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    settle();
    EXPECT_EQ(b.DownButton()->geometry(), QRect(0, 0, 25, 30));
    EXPECT_EQ(b.focusPolicy() & Qt::TabFocus, 0) << "not a tab stop";

    QTest::keyClick(&b, Qt::Key_Space);
    QTest::keyClick(&b, Qt::Key_Down);
    QTest::keyClick(&b, Qt::Key_Up);
    QTest::keyRelease(&b, Qt::Key_F1);
    // Of the four inputs, three reach OnDownClick: twice with the button as sender, then once with
    // a null sender, in that order.
    EXPECT_EQ(senders, (QList<QObject*>{&b, &b, nullptr}));

    // Disabled, the inner button is too.
    b.SetEnabled(false);
    EXPECT_FALSE(b.DownButton()->isEnabled());
    b.SetEnabled(true);
    EXPECT_TRUE(b.DownButton()->isEnabled());
}

TEST_F(ScanEditTest, GlyphsComeFromTheLibrarysOwnPictures)
{
    TScanButton b;
    // There is no picture until SetButtonGlyph loads one.
    EXPECT_TRUE(b.DownButton()->icon().isNull());
    b.SetButtonGlyph();
    EXPECT_FALSE(b.DownButton()->icon().isNull());
    EXPECT_EQ(b.NumGlyphs(), 2) << "one picture per state";
    // A name with no matching picture throws EResNotFound instead of leaving the icon empty.
    EXPECT_THROW(b.LoadGlyph(QStringLiteral("PAS_DE_TELLE_IMAGE")), EResNotFound);
    QPixmap rouge(8, 8);
    rouge.fill(Qt::red);
    // With one glyph, the whole 8 × 8 pixmap becomes the icon, so the icon size matches it
    // exactly.
    b.SetNumGlyph(1);
    b.SetButtonGlyph(rouge);
    EXPECT_EQ(b.DownButton()->iconSize(), QSize(8, 8));
}

TEST_F(ScanEditTest, EnteredWithTabTheTextIsSelectedWhenAutoSelectIsOn)
{
    // Each pass builds a fresh window, so the focus and selection from the first pass cannot carry
    // into the second.
    for (const bool autoSelect : {true, false}) {
        QWidget fenetre;
        auto* layout = new QVBoxLayout(&fenetre);
        // A plain line edit placed before the scan edit lets Tab move focus into it as keyboard
        // entry.
        auto* avant = new QLineEdit(&fenetre);
        auto* edit = new TEditScan(&fenetre);
        layout->addWidget(avant);
        layout->addWidget(edit);
        edit->setText(QStringLiteral("FR123"));
        edit->SetAutoSelect(autoSelect);
        fenetre.show();
        fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
        // Focus is moved away first, so the click below is a fresh entry by mouse and not a click
        // inside an edit that already has focus.
        avant->setFocus();
        QTest::keyClick(avant, Qt::Key_Tab);
        settle();
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), autoSelect ? "FR123" : "") << autoSelect;

        // A mouse click in the text selects nothing.
        avant->setFocus();
        // x = 5 at half height lands in the text area, well left of the button.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
        settle();
        EXPECT_EQ(edit->selectedText(), "");
    }
}

}  // namespace
