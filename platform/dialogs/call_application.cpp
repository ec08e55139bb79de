#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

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

}  // namespace

bool displayReachable()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0).section(u';', 0, 0);
    if (platform == QLatin1String("xcb"))
        return x11Reachable();
    if (platform.startsWith(QLatin1String("wayland")))
        return waylandReachable();
    // A platform that needs no server (offscreen, minimal, vnc...) is Qt's own affair.
    if (!platform.isEmpty())
        return true;
    return x11Reachable()
           || (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && waylandReachable());
}

bool windowsPossible()
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    return displayReachable();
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
