// The wait notice: the window as the product draws it, the console line, and which of the
// two the process gets.
#include "infrastructure/Gest_Wait.h"
#include "infrastructure/Gest_WaitWindow.h"
#include "platform/dialogs/console_dialogs.h"
#include "platform/dialogs/qt_dialogs.h"
#include "platform/dialogs/scripted_dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdio>

using namespace varen;

namespace {

// Shows one text in a QtWaitNotice, shows a second text, then closes. Checks the window's fixed
// 387 by 40 layout: a parentless tool window holding a boxed white panel, and inside the panel a
// centered bold Tahoma label.
TEST(WaitWindow, ShowsTheTextThenCloses)
{
    QtWaitNotice notice;
    notice.afficher("Initialisation configuration. Attente MAJ modele...");
    // A QPointer becomes null when the widget is deleted, so the check after fermer() can prove
    // the window was freed and not just hidden.
    QPointer<TFGest_Wait> fenetre = notice.fenetre();
    ASSERT_NE(fenetre, nullptr);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->parentWidget(), nullptr);
    EXPECT_TRUE(fenetre->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(fenetre->size(), QSize(387, 40));
    EXPECT_EQ(fenetre->palette().color(QPalette::Window), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_EQ(fenetre->windowTitle(), "Initialisation configuration. Attente MAJ modele...");

    QFrame* panel = fenetre->findChild<QFrame*>("Panel1");
    ASSERT_EQ(panel, fenetre->Panel1);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 387, 40));
    EXPECT_EQ(panel->frameShape(), QFrame::Box);
    EXPECT_EQ(panel->lineWidth(), 1);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white));

    QLabel* label = fenetre->findChild<QLabel*>("leLabel");
    ASSERT_EQ(label, fenetre->leLabel);
    EXPECT_EQ(label->parentWidget(), panel);
    EXPECT_EQ(label->pos(), QPoint(16, 9));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().family(), "Tahoma");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(label->text(), "Initialisation configuration. Attente MAJ modele...");

    // The same window takes the next text.
    notice.afficher("Initialisation configuration. Veuillez patienter...");
    // Showing a second text reuses the existing window, with the same widget address, and only its
    // label and title change.
    EXPECT_EQ(notice.fenetre(), fenetre.data());
    EXPECT_EQ(label->text(), "Initialisation configuration. Veuillez patienter...");
    EXPECT_EQ(fenetre->windowTitle(), "Initialisation configuration. Veuillez patienter...");

    notice.fermer();
    EXPECT_EQ(fenetre, nullptr);  // freed
    EXPECT_EQ(notice.fenetre(), nullptr);
    notice.fermer();  // closing twice is harmless
}

TEST(WaitWindow, DesignCaptionIsAttente)
{
    QtWaitNotice notice;
    notice.afficher("x");  // makes sure an application exists
    notice.fermer();
    // Built directly instead of through a notice, so it keeps the caption it is designed with;
    // afficher() would replace it with the shown text.
    TFGest_Wait fenetre;
    EXPECT_EQ(fenetre.windowTitle(), "Attente");
}

TEST(WaitNotice, ConsoleWritesOneLinePerText)
{
    // The console notice writes to this temporary stream, and the test rewinds the stream and
    // reads it back to see exactly what was printed.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        ConsoleWaitNotice notice(out);
        notice.afficher("Initialisation configuration. Veuillez patienter...");
        notice.fermer();
    }
    std::rewind(out);
    char buffer[256] = {};
    // Reads at most 255 bytes, so the buffer keeps a terminating zero. lu limits the conversion to
    // the bytes actually read.
    const size_t lu = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(QString::fromLocal8Bit(buffer, qsizetype(lu)), "Initialisation configuration. Veuillez patienter...\n");
}

TEST(WaitNotice, FollowsTheKindOfDialogs)
{
    // Each case pairs a factory for a kind of dialogs with whether a window notice should be
    // chosen under it.
    const struct {
        const char* nom;
        std::unique_ptr<platform::Dialogs> (*dialogues)();
        bool fenetre;
    } cas[] = {
        {"windows", [] { return std::unique_ptr<platform::Dialogs>(new platform::QtDialogs); }, true},
        {"console", [] { return std::unique_ptr<platform::Dialogs>(new platform::ConsoleDialogs); }, false},
        {"scripted", [] { return std::unique_ptr<platform::Dialogs>(new platform::ScriptedDialogs); }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        platform::ScopedDialogs dialogues(c.dialogues());
        // Clearing the installed notice makes waitNotice() pick one from the dialogs installed on
        // the line above. The earlier notice is put back at the end of each pass, so one case
        // cannot leak its choice into the next.
        std::unique_ptr<WaitNotice> avant = setWaitNotice(nullptr);  // automatic choice
        WaitNotice& choisie = waitNotice();
        // The two checks together require exactly one of the two notice types, never both and
        // never some other type.
        EXPECT_EQ(dynamic_cast<QtWaitNotice*>(&choisie) != nullptr, c.fenetre);
        EXPECT_EQ(dynamic_cast<ConsoleWaitNotice*>(&choisie) != nullptr, !c.fenetre);
        setWaitNotice(std::move(avant));
    }
}

TEST(WaitNotice, RoutinesGoToTheInstalledNotice)
{
    auto enregistreuse = std::make_unique<RecordingWaitNotice>();
    // A reference is taken before ownership moves into the scoped installer, so the test can still
    // inspect the recorder afterwards.
    RecordingWaitNotice& r = *enregistreuse;
    ScopedWaitNotice installee(std::move(enregistreuse));
    AfficherAttente("a");
    EXPECT_TRUE(r.visible());
    AfficherAttente("b");
    FermerAttente();
    EXPECT_FALSE(r.visible());
    // Every call is recorded in order, so the second afficher appears even though the notice was
    // already visible.
    EXPECT_EQ(r.events(), (QStringList{"afficher:a", "afficher:b", "fermer"}));
}

}  // namespace
