#include "platform/dialogs/call_application.h"

#include <QApplication>

namespace varen::platform {

bool windowsPossible()
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

CallApplication::CallApplication(const char* name) : name_(name)
{
    argv_[0] = name_.data();
    if (!QCoreApplication::instance())
        own_ = std::make_unique<QApplication>(argc_, argv_);
}

CallApplication::~CallApplication() = default;

}  // namespace varen::platform
