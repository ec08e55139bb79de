// The service password dialog: the password of the day and the ways the dialog closes.
#include "tests/support/qt_events.h"
#include "config_ui/PASSWORD.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace varen;
using namespace varen::test;

namespace {

class PasswordTest : public ::testing::Test {
protected:
    // Each test needs the Qt application object before any widget is built.
    void SetUp() override { ensureApplication(); }

    // The dialog shown modally, action run inside it; what exec() returned.
    static int executer(TFPassword& d, std::function<void(TFPassword*)> action)
    {
        // The action is registered before exec() because exec() blocks in its own event loop until
        // the dialog closes; registered afterwards, it would never run inside the dialog.
        whenModalShown<TFPassword>(std::move(action));
        return d.exec();
    }

    // The date the dialog's clock reports; a test moves it to change the password of the day, even
    // while a dialog is open.
    QDate jour{2026, 12, 3};
    // The lambda reads jour on each call rather than keeping a copy, so a change to jour shows in
    // a dialog already built with this clock.
    TFPassword::Horloge horloge = [this] { return jour; };
};

}  // namespace

TEST(MotDePasseDuJour, EachGroupOfDigitsWrittenBackwards)
{
    const struct {
        QDate date;
        const char* attendu;
    } cas[] = {
        {{2026, 12, 3}, "62022130"}, {{2026, 12, 31}, "62022113"}, {{2026, 1, 5}, "62021050"},
        {{2000, 1, 1}, "00021010"},  {{2019, 10, 20}, "91020102"}, {{1999, 9, 9}, "99919090"},
        {{2024, 2, 29}, "42022092"},
    };
    // Worked example: 2026-12-03 splits into 2026, 12 and 03, each reversed to 6202, 21 and 30,
    // giving "62022130"; a one-digit month or day is padded first, so 1 and 5 become 10 and 50.
    for (const auto& c : cas)
        EXPECT_EQ(TFPassword::motDePasseDuJour(c.date).toStdString(), c.attendu)
            << c.date.toString(Qt::ISODate).toStdString();
}

TEST_F(PasswordTest, ItsControls)
{
    TFPassword d(horloge);
    EXPECT_EQ(d.windowTitle(), "Mot de Passe");
    ASSERT_NE(d.findChild<QLabel*>(), nullptr);
    EXPECT_EQ(d.findChild<QLabel*>()->text(), "Entrer mot de passe:");
    EXPECT_EQ(d.Password->objectName(), "Password");
    EXPECT_EQ(d.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.BtnOK->text(), "OK");
    EXPECT_TRUE(d.BtnOK->isDefault());
    EXPECT_EQ(d.BtnCancel->text(), "Cancel");
    d.show();
    settle();
    // The field masks what is typed: text() keeps the characters while displayText() shows one
    // star for each.
    QTest::keyClicks(d.Password, "abc1");
    EXPECT_EQ(d.Password->text(), "abc1");
    EXPECT_EQ(d.Password->displayText(), "****");
    // A screenshot of the dialog goes to the screens directory.
    d.grab().save(screensDir() + "/password.png");
    d.hide();
}

TEST_F(PasswordTest, OnlyTheExactPasswordOfTheDay)
{
    TFPassword d(horloge);
    EXPECT_TRUE(d.mdpValideB("62022130"));
    // Refused: empty text, a space on either side, one digit short or one too many, the date in
    // plain order, and the last digit changed; only the exact string passes.
    for (const char* faux : {"", " 62022130", "62022130 ", "6202213", "620221300", "20261203", "62022131"})
        EXPECT_FALSE(d.mdpValideB(QString::fromUtf8(faux))) << '"' << faux << '"';
}

// Opened before midnight, answered after it: the new day's password is the one asked.
TEST_F(PasswordTest, ThePasswordOfOneDayIsRefusedTheNext)
{
    jour = QDate(2026, 12, 31);
    TFPassword d(horloge);
    const int r = executer(d, [this](TFPassword* w) {
        QTest::keyClicks(w->Password, "62022113");
        // The day moves after the password is typed and before OK is pressed.
        jour = jour.addDays(1);
        QTest::mouseClick(w->BtnOK, Qt::LeftButton);
    });
    // The dialog closes as Accepted whatever was typed; whether the password holds is asked of
    // mdpValideB afterwards.
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(d.Password->text(), "62022113");
    EXPECT_FALSE(d.mdpValideB(d.Password->text()));
    // 2027-01-01 reversed group by group gives 7202, 10 and 10.
    EXPECT_TRUE(d.mdpValideB("72021010"));
}

TEST_F(PasswordTest, EnterInTheFieldAcceptsEscapeAndCancelReject)
{
    const struct {
        const char* comment;
        std::function<void(TFPassword*)> fin;
        int attendu;
    } cas[] = {
        {"Enter", [](TFPassword* w) { QTest::keyClick(w->Password, Qt::Key_Return); }, QDialog::Accepted},
        {"keypad Enter", [](TFPassword* w) { QTest::keyClick(w->Password, Qt::Key_Enter); }, QDialog::Accepted},
        {"OK", [](TFPassword* w) { QTest::mouseClick(w->BtnOK, Qt::LeftButton); }, QDialog::Accepted},
        {"Escape", [](TFPassword* w) { QTest::keyClick(w->Password, Qt::Key_Escape); }, QDialog::Rejected},
        {"Cancel", [](TFPassword* w) { QTest::mouseClick(w->BtnCancel, Qt::LeftButton); }, QDialog::Rejected},
    };
    for (const auto& c : cas) {
        // A fresh dialog for each case, so one way of closing cannot affect the next.
        TFPassword d(horloge);
        const int r = executer(d, [&c](TFPassword* w) {
            QTest::keyClicks(w->Password, "62022130");
            c.fin(w);
        });
        EXPECT_EQ(r, c.attendu) << c.comment;
        // Whichever way the dialog closes, the typed text can still be read after exec() returns.
        EXPECT_EQ(d.Password->text(), "62022130") << c.comment;
    }
}

TEST(TFPasswordClock, WithoutAClockTheSystemDateCounts)
{
    // A plain TEST has no fixture, so the application is made here.
    ensureApplication();
    // Built without a clock, the dialog reads the system date.
    TFPassword d;
    const QDate avant = QDate::currentDate();
    const bool valide = d.mdpValideB(TFPassword::motDePasseDuJour(avant));
    // Unless midnight came between the two readings.
    EXPECT_TRUE(valide || QDate::currentDate() != avant);
}

TEST_F(PasswordTest, CentredOnTheScreenEvenOverAnotherWindow)
{
    QWidget parent;
    parent.setGeometry(10, 10, 200, 150);
    parent.show();
    settle();
    TFPassword d(horloge, &parent);
    d.show();
    settle();
    const QRect ecran = d.screen()->availableGeometry();
    // The frame's centre lies within 2 pixels, both axes added, of the centre of the screen's
    // available area, not of the parent placed at 10,10.
    EXPECT_LE((d.frameGeometry().center() - ecran.center()).manhattanLength(), 2);
}
