#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include <stdexcept>

#include <dlfcn.h>

namespace varen::platform {

namespace {

// Whether an X server answers on DISPLAY. Qt aborts the process when its X connection is
// refused, so the connection is tried first through the X client library Qt itself uses
// (loaded only here, so that a process without X needs none). A busy Xvfb refuses some
// connections made at the same moment as another client's: a refusal is tried again briefly.
bool x11Reachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool reached = false;
    if (connect && hasError && disconnect) {
        for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
            if (attempt > 0)
                QThread::msleep(100);
            void* connection = connect(nullptr, nullptr);
            reached = connection && hasError(connection) == 0;
            if (connection)
                disconnect(connection);
        }
    }
    dlclose(xcb);
    return reached;
}

// Whether the Wayland compositor's socket is there.
bool waylandReachable()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QString path = QDir::isAbsolutePath(name) ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name;
    return QFileInfo(path).exists();
}

// A platform that draws for nobody.
bool forNobody(const QString& platform)
{
    return platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"));
}

}  // namespace

Display display()
{
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return Display::None;
        return forNobody(QGuiApplication::platformName()) ? Display::Offscreen : Display::Screen;
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0).section(u';', 0, 0);
    bool reachable = false;
    if (platform == QLatin1String("xcb"))
        reachable = x11Reachable();
    else if (platform.startsWith(QLatin1String("wayland")))
        reachable = waylandReachable();
    else if (!platform.isEmpty())
        reachable = true;  // a platform that needs no server (offscreen, vnc...) is Qt's own affair
    else
        reachable = x11Reachable()
                    || (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && waylandReachable());
    if (!reachable)
        return Display::None;
    return forNobody(platform) ? Display::Offscreen : Display::Screen;
}

bool windowsPossible()
{
    return display() != Display::None;
}

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "varen";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("windows need a QApplication; this process runs a non-widget one");
    installQtFrenchTranslations();
}

bool installQtFrenchTranslations()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    const QString name = QStringLiteral("varenQtFr");
    if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    // Owned by the application: it lives as long as the texts it translates.
    auto* translator = new QTranslator(application);
    translator->setObjectName(name);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

CallApplication::CallApplication(const char* name) : name_(name)
{
    argv_[0] = name_.data();
    if (!QCoreApplication::instance())
        own_ = std::make_unique<QApplication>(argc_, argv_);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        installQtFrenchTranslations();
}

CallApplication::~CallApplication() = default;

}  // namespace varen::platform
