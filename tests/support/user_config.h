#pragma once
// Points the current user's settings (the registry stand-in) at a fresh folder for
// the life of the object, and installs scripted dialogs.
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/scripted_dialogs.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace varen::test {

class ScopedUserConfig {
public:
    ScopedUserConfig();
    ~ScopedUserConfig();
    const QTemporaryDir& dir() const { return dir_; }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool had_;
};

// A user config folder and scripted dialogs for one test.
struct ScriptedSession {
    ScopedUserConfig config;
    platform::ScriptedDialogs* dialogs;
    platform::ScopedDialogs installed;
    ScriptedSession();
};

}  // namespace varen::test
