// The one answer to "can a window be shown here", asked as a process that has no
// application object yet asks it: each case runs in a fresh process of its own (the
// answer then comes from the environment, as in a host that loads the libraries).
#include "platform/dialogs/call_application.h"
#include "platform/dialogs/console_dialogs.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

// The environment of the case, then the answers as an exit code: display() in the tens,
// windowsPossible() in the units, and 100 more when the process-wide dialogs are the console.
[[noreturn]] void repondre(const char* display, const char* platform, bool application = false)
{
    qunsetenv("WAYLAND_DISPLAY");
    if (display)
        qputenv("DISPLAY", display);
    else
        qunsetenv("DISPLAY");
    if (platform)
        qputenv("QT_QPA_PLATFORM", platform);
    else
        qunsetenv("QT_QPA_PLATFORM");
    if (application)
        ensureApplication();
    const int code = int(varen::platform::display()) * 10 + (windowsPossible() ? 1 : 0)
                     + (dynamic_cast<ConsoleDialogs*>(&dialogs()) ? 100 : 0);
    std::_Exit(code);
}

class Affichage : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(Affichage, OffscreenCanShowWindowsButMessagesWithoutAnApplicationGoToTheConsole)
{
    // A message window that nobody sees would wait for ever.
    EXPECT_EXIT(repondre(nullptr, "offscreen"), ::testing::ExitedWithCode(111), "");
    EXPECT_EXIT(repondre(":197", "minimal"), ::testing::ExitedWithCode(111), "");
    // Once the application object is there (a test, or a call that shows windows), they
    // go to its windows.
    EXPECT_EXIT(repondre(nullptr, "offscreen", true), ::testing::ExitedWithCode(11), "");
}

TEST_F(Affichage, NoDisplayAndAnXServerThatIsNotThereShowNothing)
{
    EXPECT_EXIT(repondre(nullptr, nullptr), ::testing::ExitedWithCode(100), "");
    // DISPLAY alone does not make a screen: the X server is tried (Qt would abort the
    // process on the first message window).
    EXPECT_EXIT(repondre(":197", nullptr), ::testing::ExitedWithCode(100), "");
    EXPECT_EXIT(repondre(":197", "xcb"), ::testing::ExitedWithCode(100), "");
}
