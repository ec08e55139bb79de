#include "platform/identity.h"

#include <QSysInfo>

#ifdef _WIN32
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace varen::platform {

QString computerName() {
#ifdef _WIN32
    return qEnvironmentVariable("COMPUTERNAME").toUpper();
#else
    QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) {
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) == 0)
            name = QString::fromLocal8Bit(buffer);
    }
    return name.section(QLatin1Char('.'), 0, 0).toUpper();
#endif
}

QString userName() {
#ifdef _WIN32
    return qEnvironmentVariable("USERNAME").toUpper();
#else
    // getpwuid_r: a plug-in must not disturb the host's use of the static buffer.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name).toUpper();
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name.toUpper();
#endif
}

}  // namespace varen::platform
