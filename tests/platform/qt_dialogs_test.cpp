/*
 * Drives the real Qt dialogs under the offscreen platform and answers each modal window from a
 * callback that whenModalShown registers before the blocking call opens it. The prompt tests check
 * that the window is built from the request: caption, size, button texts, label and starting
 * value. They also check that only the accept button writes the edited text back; cancel, close
 * and Escape leave it untouched and differ only in the outcome they report. Further tests check
 * browsing, the file choosers' default suffix and language, message-box answers, the progress
 * window and busy-cursor nesting, each against widgets found by object name. The fixture's SetUp
 * depends on setBusy creating the QApplication that every test then uses.
 */
#include "tests/support/qt_events.h"
#include "platform/dialogs/qt_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

using varen::test::whenModalShown;

// Finds a child of the given type by object name ("accept", "cancel", "value", "browse", "first",
// "second"). When the child is missing, the non-fatal failure names both the child and the
// window's title, and null is returned.
template <typename T = QPushButton>
T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no " << name << " in " << window->windowTitle().toStdString();
    return found;
}

class QtDialogsTest : public ::testing::Test {
protected:
    // Runs before any QApplication exists, which is when Qt reads the platform. A platform already
    // chosen in the environment is left alone; otherwise the offscreen one lets dialogs be built
    // without a display.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void SetUp() override
    {
        // Busy needs the application: QtDialogs makes one when there is none.
        dialogs_.setBusy(true);
        dialogs_.setBusy(false);
        // The true/false pair leaves the busy depth at zero for the test. The assertion checks
        // that the instance now present is a widget application, which the dialogs need.
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    }

    // The request shared by the prompt tests. Each text set here is checked against the built
    // window, and clientSize 441×258 is expected back as the window's size.
    static PromptRequest databaseRequest()
    {
        PromptRequest r;
        r.caption = QStringLiteral("Chemin de La Base Varen");
        r.label = QStringLiteral("Indiquez le chemin de la base :");
        r.acceptText = QStringLiteral("OK");
        r.cancelText = QStringLiteral("ARRETER");
        r.browse = true;
        r.browseFilter = QStringLiteral("Bases|*.fdb;*.gdb|Tous|*.*");
        r.clientSize = QSize(441, 258);
        return r;
    }

    // gtest builds a fresh fixture for each test, so each test gets its own QtDialogs and starts
    // at busy depth zero.
    QtDialogs dialogs_;
};

}  // namespace

TEST_F(QtDialogsTest, PromptAcceptedReturnsTheEditedText)
{
    // Registered before prompt() is called because prompt blocks in the dialog's modal loop; the
    // callback runs while the window is shown and must close it itself.
    whenModalShown<QDialog>([](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Chemin de La Base Varen"));
        EXPECT_EQ(w->size(), QSize(441, 258));
        EXPECT_EQ(child<QPushButton>(w, "accept")->text(), QStringLiteral("OK"));
        EXPECT_EQ(child<QPushButton>(w, "cancel")->text(), QStringLiteral("ARRETER"));
        EXPECT_TRUE(w->findChild<QLabel*>()->text().contains(QStringLiteral("chemin de la base")));
        auto* edit = child<QLineEdit>(w, "value");
        EXPECT_EQ(edit->text(), QStringLiteral("/old.fdb"));
        edit->setText(QStringLiteral("/data/VAREN.FDB"));
        // Clicking accept ends the modal loop, and prompt() then copies the edit box's text into
        // value and returns Accepted.
        child(w, "accept")->click();
    });
    QString value = QStringLiteral("/old.fdb");
    EXPECT_EQ(dialogs_.prompt(databaseRequest(), value), PromptOutcome::Accepted);
    EXPECT_EQ(value, QStringLiteral("/data/VAREN.FDB"));
}

TEST_F(QtDialogsTest, PromptTellsCancelFromClose)
{
    // Each case types into the edit box before acting, so a value still equal to "/old.fdb"
    // afterwards shows the typed text was dropped, not just never entered.
    struct Case {
        const char* how;
        std::function<void(QDialog*)> act;
        PromptOutcome expected;
    };
    // Both the window's close() and Escape are expected to report Closed; only the cancel button
    // gives Cancelled.
    const Case cases[] = {
        {"cancel button", [](QDialog* w) { child(w, "cancel")->click(); }, PromptOutcome::Cancelled},
        {"close button", [](QDialog* w) { w->close(); }, PromptOutcome::Closed},
        {"Escape", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Escape); }, PromptOutcome::Closed},
    };
    for (const Case& c : cases) {
        whenModalShown<QDialog>([&c](QDialog* w) {
            child<QLineEdit>(w, "value")->setText(QStringLiteral("typed"));
            c.act(w);
        });
        QString value = QStringLiteral("/old.fdb");
        EXPECT_EQ(dialogs_.prompt(databaseRequest(), value), c.expected) << c.how;
        EXPECT_EQ(value, QStringLiteral("/old.fdb")) << c.how;
    }
}

TEST_F(QtDialogsTest, BrowsePutsTheChosenFileInTheEditBox)
{
    // The directory holds a real, empty file for the chooser to select, and both are removed when
    // dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VAREN.FDB"));
    QFile(file).open(QIODevice::WriteOnly);
    whenModalShown<QDialog>([&](QDialog* prompt) {
        // selectFile writes the name into the dialog's name box only while that box has
        // no focus, which it gets as soon as the window is active (at once on a loaded
        // machine): the focus is taken away first, and the choice made again until the
        // dialog closes.
        QTimer choix;
        // Clicking browse blocks while the file chooser runs, so the choice is made from this
        // timer, whose ticks are delivered inside the chooser's own modal loop every 10 ms.
        choix.setInterval(10);
        QObject::connect(&choix, &QTimer::timeout, [&] {
            // Ticks that come before the chooser is shown see the prompt as the active modal
            // widget; qobject_cast gives null for it and the tick does nothing.
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser || !chooser->isVisible())
                return;
            if (QWidget* focus = chooser->focusWidget())
                focus->clearFocus();
            chooser->selectFile(file);
            static_cast<QDialog*>(chooser)->accept();  // protected in QFileDialog
        });
        choix.start();
        child(prompt, "browse")->click();  // returns once the file dialog is gone
        // Stopped as soon as the click returns, so no tick is left to fire while the prompt is
        // checked and accepted.
        choix.stop();
        EXPECT_EQ(child<QLineEdit>(prompt, "value")->text(), file);
        child(prompt, "accept")->click();
    });
    QString value;
    PromptRequest request = databaseRequest();
    // Only the filter is emptied; the rest of the request, browse included, stays as
    // databaseRequest builds it.
    request.browseFilter.clear();
    // value starts empty, so Accepted together with value equal to file shows that the browsed
    // path went through the edit box and back to the caller.
    ASSERT_EQ(dialogs_.prompt(request, value), PromptOutcome::Accepted);
    EXPECT_EQ(value, file);
}

// A name typed without an extension gets the one of the kind of file asked for, and the
// dialog speaks French (Qt's translations).
TEST_F(QtDialogsTest, FileDialogsAddTheDefaultSuffixAndSpeakFrench)
{
    // The suffix comes from the first filter's pattern: "Paramétrages (*.csv)" gives "csv". A
    // filter whose only pattern is "*" gives an empty suffix.
    EXPECT_EQ(defaultSuffix(QStringLiteral("Paramétrages (*.csv);;Tous (*)")), QStringLiteral("csv"));
    EXPECT_EQ(defaultSuffix(QStringLiteral("Tous (*)")), QString());
    QTemporaryDir dir;
    // AUTRE.csv exists, so the open case has a file to pick. NOUVEAU.csv does not exist, so the
    // save case chooses a new name.
    QFile(dir.filePath(QStringLiteral("AUTRE.csv"))).open(QIODevice::WriteOnly);
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        // Saved under a new name; opened: the file that is there.
        const QString typed = save ? QStringLiteral("NOUVEAU") : QStringLiteral("AUTRE");
        QString buttonText;
        // Reads the text of the chooser's first button for the language check at the end of the
        // loop. It then types the name without extension into the box named "fileNameEdit", and
        // Return accepts it.
        whenModalShown<QFileDialog>([&](QFileDialog* chooser) {
            auto* box = chooser->findChild<QDialogButtonBox*>();
            if (box && !box->buttons().isEmpty())
                buttonText = box->buttons().constFirst()->text();
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // path goes in as the directory with a trailing slash and comes back as the chosen file
        // with the default suffix added. For example, "NOUVEAU" becomes "<dir>/NOUVEAU.csv".
        QString path = dir.path() + QStringLiteral("/");
        const QString title = QStringLiteral("Non du fichier");
        const QString filter = QStringLiteral("Paramétrages (*.csv);;Tous (*)");
        ASSERT_TRUE(save ? dialogs_.saveFile(title, filter, path) : dialogs_.openFile(title, filter, path));
        EXPECT_EQ(path, dir.filePath(typed + QStringLiteral(".csv")));
        EXPECT_TRUE(buttonText.contains(save ? QStringLiteral("Enregistrer") : QStringLiteral("Ouvrir")))
            << buttonText.toStdString();
    }
}

TEST_F(QtDialogsTest, MessageBoxAnswers)
{
    // One message-box call per case: the buttons asked for, what to press, the result expected,
    // and the button texts compared in any order.
    struct Case {
        MsgButtons buttons;
        const char* press;  // "first", "second", "Escape" or "Return" (the default button)
        MsgResult expected;
        QStringList texts;
    };
    // Escape gives No for YesNo and Cancel for YesCancel. Return picks the default button, which
    // is Yes unless a DefaultNo or DefaultCancel variant is asked for.
    const Case cases[] = {
        {MsgButtons::Ok, "first", MsgResult::Ok, {"OK"}},
        {MsgButtons::YesNo, "first", MsgResult::Yes, {"Oui", "Non"}},
        {MsgButtons::YesNo, "second", MsgResult::No, {"Oui", "Non"}},
        {MsgButtons::YesNo, "Escape", MsgResult::No, {"Oui", "Non"}},
        {MsgButtons::YesCancel, "Escape", MsgResult::Cancel, {"Oui", "Annuler"}},
        {MsgButtons::YesNo, "Return", MsgResult::Yes, {"Oui", "Non"}},
        // A destructive question: Enter gives the safe answer.
        {MsgButtons::YesNoDefaultNo, "Return", MsgResult::No, {"Oui", "Non"}},
        {MsgButtons::YesNoDefaultNo, "first", MsgResult::Yes, {"Oui", "Non"}},
        {MsgButtons::YesCancelDefaultCancel, "Return", MsgResult::Cancel, {"Oui", "Annuler"}},
    };
    for (const Case& c : cases) {
        whenModalShown<QMessageBox>([&c](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Supprimer le lot 12 ?"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirmation"));
            QStringList texts;
            for (QAbstractButton* b : box->buttons())
                texts.append(b->text());
            // Both lists are sorted before the comparison, so the order in which the box lays out
            // its buttons does not matter, only their texts.
            texts.sort();
            QStringList expected = c.texts;
            expected.sort();
            EXPECT_EQ(texts, expected);
            // "first" and "second" are compared as strings here; anything other than Escape or
            // Return is taken as the object name of a button in the box.
            if (QByteArray(c.press) == "Escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (QByteArray(c.press) == "Return")
                QTest::keyClick(box, Qt::Key_Return);
            else
                child(box, c.press)->click();
        });
        // No title is passed; the box's title "Confirmation" is expected to come from
        // MsgKind::Confirmation.
        EXPECT_EQ(dialogs_.message(QStringLiteral("Supprimer le lot 12 ?"), c.buttons, MsgKind::Confirmation),
                  c.expected)
            << c.press;
    }
}

TEST_F(QtDialogsTest, ProgressWindowShowsAndCancels)
{
    // The window appears as soon as the handle is made. The test finds it among the top-level
    // widgets rather than through the handle, and checks that each setter reached it.
    auto progress = dialogs_.progress(QStringLiteral("Export VAREN"));
    progress->setText(QStringLiteral("Carcasses"));
    progress->setRange(200);
    progress->setPosition(50);
    QProgressDialog* window = nullptr;
    // If several visible progress dialogs exist, the last one listed is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
            window = p;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Export VAREN"));
    EXPECT_EQ(window->labelText(), QStringLiteral("Carcasses"));
    EXPECT_EQ(window->maximum(), 200);
    EXPECT_EQ(window->value(), 50);
    EXPECT_FALSE(progress->cancelled());
    // Cancelling the Qt window directly must be seen through the handle's cancelled().
    window->cancel();
    EXPECT_TRUE(progress->cancelled());
}

TEST_F(QtDialogsTest, BusyCursorNests)
{
    dialogs_.setBusy(true);
    dialogs_.setBusy(true);
    dialogs_.setBusy(false);
    // Busy calls nest: two trues and one false leave depth one, so the wait cursor stays; the
    // second false brings the depth to zero and removes it.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    dialogs_.setBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    dialogs_.setBusy(false);  // one too many does no harm
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
