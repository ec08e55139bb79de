#include "platform/dialogs/dialogs.h"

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

bool windowsAvailable()
{
    if (QCoreApplication::instance())
        return QtDialogs::applicationSupportsWidgets();
#ifdef _WIN32
    return true;
#else
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    if (qpa.startsWith("offscreen") || qpa.startsWith("minimal"))
        return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#endif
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
