#include "platform/dialogs/dialogs.h"

#include "platform/dialogs/call_application.h"
#include "platform/dialogs/console_dialogs.h"
#include "platform/dialogs/qt_dialogs.h"

#include <QCoreApplication>

namespace varen::platform {
namespace {

std::unique_ptr<Dialogs>& installed()
{
    static std::unique_ptr<Dialogs> instance;
    return instance;
}

// With an application object, messages go to its windows (offscreen ones too: whoever made
// it drives them). Without one, a message window is made only for a screen somebody looks
// at: one that nobody sees would wait for ever.
bool windowsAvailable()
{
    const Display where = display();
    return QCoreApplication::instance() ? where != Display::None : where == Display::Screen;
}

}  // namespace

Progress::~Progress() = default;
Dialogs::~Dialogs() = default;

Dialogs& dialogs()
{
    auto& current = installed();
    if (!current) {
        if (windowsAvailable())
            current = std::make_unique<QtDialogs>();
        else
            current = std::make_unique<ConsoleDialogs>();
    }
    return *current;
}

std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement)
{
    std::unique_ptr<Dialogs> previous = std::move(installed());
    installed() = std::move(replacement);
    return previous;
}

ScopedDialogs::ScopedDialogs(std::unique_ptr<Dialogs> replacement)
    : installed_(replacement.get()), previous_(setDialogs(std::move(replacement)))
{
}

ScopedDialogs::~ScopedDialogs()
{
    setDialogs(std::move(previous_));
}

}  // namespace varen::platform
