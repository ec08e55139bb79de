#pragma once
// Where windows can go and who owns the application object they need: the process's one
// answer to "can a window be shown here", and its one maker of application objects (for
// a call, or for the rest of the process).
#include <QByteArray>
#include <memory>

class QApplication;

namespace varen::platform {

// Where the windows of this process would go.
enum class Display {
    None,  // nowhere: no display answers, or the application object is not a widgets one
    Offscreen,  // a platform that draws for nobody (offscreen, minimal): tests drive it
    Screen,  // a screen somebody looks at
};

// The application object's platform when there is one (a widgets one; any other shows no
// window); otherwise the platform Qt would open: the one QT_QPA_PLATFORM names, else the
// X server of DISPLAY, or the Wayland compositor of WAYLAND_DISPLAY in a Wayland session.
// An X server or a compositor is really tried (the X server with a few retries): creating
// an application object on a display that is not there aborts the process.
Display display();

// Whether a window can be shown here at all: display() is not None. Offscreen counts.
bool windowsPossible();

// The application object windows need: the host's, a call's (CallApplication), or else one
// made now and kept for the life of the process (the host may unload us while windows of
// its own still rely on it). Qt's texts are then French. Throws std::logic_error when the
// process runs a non-widget application.
void ensureApplication();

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
