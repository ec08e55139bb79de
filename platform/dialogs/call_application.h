#pragma once
// What a library call that shows windows needs of the process: whether windows can be
// shown at all, and an application object for the call when the host lends none.
#include <QByteArray>
#include <memory>

class QApplication;

namespace varen::platform {

// The host's application object is a widgets one; or there is none and a display can
// really be opened (displayReachable): creating an application object on a display that
// is not there aborts the process.
bool windowsPossible();

// Whether the display Qt would use answers: the X server of DISPLAY (tried, with a few
// retries), the Wayland socket of WAYLAND_DISPLAY, or a platform named in QT_QPA_PLATFORM
// that needs no server (offscreen...).
bool displayReachable();

// Qt's own texts (file dialogs, standard buttons, edit menus) in French for the
// process's widget application, from Qt's translations as the system installs them
// (Debian package qt6-translations-l10n); once per application object. False when there
// is no application or the translations are not installed.
bool installQtFrenchTranslations();

// The host's application object, or one made for the call and ended with it; either
// way Qt's own texts are French (installQtFrenchTranslations).
class CallApplication {
public:
    explicit CallApplication(const char* name);
    ~CallApplication();
    CallApplication(const CallApplication&) = delete;
    CallApplication& operator=(const CallApplication&) = delete;

private:
    int argc_ = 1;
    QByteArray name_;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> own_;
};

}  // namespace varen::platform
