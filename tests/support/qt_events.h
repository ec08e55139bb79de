#pragma once
// What tests of windows share: letting pending events run, and acting inside a modal
// window's own event loop once it shows.
#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace varen::test {

// The application windows need, offscreen unless the environment chose a platform.
inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    // Qt's own texts as the users read them.
    platform::installQtFrenchTranslations();
}

#ifdef VAREN_SCREENS_DIR
// Where the tests leave pictures of the windows for a person to look at.
inline QString screensDir()
{
    const QString dir = QStringLiteral(VAREN_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}
#endif

// Lets the events a click or a key posted run (a few rounds: some post others).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs action on the first visible modal window of type T once it shows up, from inside
// its own event loop.
template <typename T>
void whenModalShown(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start();
}

}  // namespace varen::test
