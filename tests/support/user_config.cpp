/*
 * ScopedUserConfig saves XDG_CONFIG_HOME, points it at its temporary folder, and on destruction
 * restores it, or unsets it if it was not set before.
 */
#include "tests/support/user_config.h"

namespace varen::test {

ScopedUserConfig::ScopedUserConfig()
    : saved_(qgetenv("XDG_CONFIG_HOME")), had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
}

ScopedUserConfig::~ScopedUserConfig()
{
    if (had_)
        qputenv("XDG_CONFIG_HOME", saved_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

namespace {
platform::ScriptedDialogs* made = nullptr;
std::unique_ptr<platform::Dialogs> makeScripted()
{
    auto d = std::make_unique<platform::ScriptedDialogs>();
    made = d.get();
    return d;
}
}  // namespace

ScriptedSession::ScriptedSession() : dialogs(nullptr), installed(makeScripted())
{
    // Members start in declaration order, so made is read only after installed took ownership.
    dialogs = made;
}

}  // namespace varen::test
