#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace varen::platform {

bool windowsPossible()
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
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
