/*
 * Names the computer, the user and the network adapters for the host. On Windows the two names
 * come from environment variables; elsewhere from the host name, the password entry of the
 * effective user, and the per-adapter files under a sysfs network folder. All names come back in
 * upper case.
 */
#include "platform/identity.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#ifdef _WIN32
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace varen::platform {

QString computerName()
{
#ifdef _WIN32
    return qEnvironmentVariable("COMPUTERNAME").toUpper();
#else
    QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) {
        // Zeroed, and gethostname may fill only all but the last byte, so the text always ends
        // with a null even when the name is cut short.
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) == 0)
            name = QString::fromLocal8Bit(buffer);
    }
    // Keeps the part before the first dot: "build7.example.org" gives "BUILD7".
    return name.section(QLatin1Char('.'), 0, 0).toUpper();
#endif
}

QString userName()
{
#ifdef _WIN32
    return qEnvironmentVariable("USERNAME").toUpper();
#else
    // getpwuid_r: a plug-in must not disturb the host's use of the static buffer.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // An entry with an empty account name is treated like no entry, so the environment variables
    // are tried next.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name).toUpper();
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name.toUpper();
#endif
}

namespace {

QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read; trimming drops the trailing newline sysfs files end with, and a
    // file that cannot be opened gives an empty string.
    return QString::fromLatin1(file.read(256)).trimmed();
}

}  // namespace

QStringList adapterAddresses(const QString& sysClassNet)
{
    // Windows lists its adapters by number; the kernel's interface index is the nearest thing.
    std::vector<std::pair<int, QString>> found;
    const QDir dir(sysClassNet);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK
        if (readSmallFile(base + QStringLiteral("type")).toInt() == kLoopbackType)
            continue;
        QString address = readSmallFile(base + QStringLiteral("address"));
        const QStringList bytes = address.split(QLatin1Char(':'));
        if (bytes.size() != 6)
            continue;
        bool allZero = true;
        bool wellFormed = true;
        for (const QString& b : bytes) {
            bool ok = false;
            const int v = b.toInt(&ok, 16);
            // Each byte must be exactly two hex digits, so "2:fc:0:0:0:1" is skipped.
            wellFormed = wellFormed && ok && b.size() == 2;
            allZero = allZero && v == 0;
        }
        if (!wellFormed || allZero)
            continue;
        bool indexOk = false;
        int index = readSmallFile(base + QStringLiteral("ifindex")).toInt(&indexOk);
        // An adapter without a readable index sorts after every numbered one.
        if (!indexOk)
            index = std::numeric_limits<int>::max();
        // "02:fc:00:00:00:01" becomes "02-FC-00-00-00-01".
        found.emplace_back(index, bytes.join(QLatin1Char('-')).toUpper());
    }
    // stable_sort keeps the name order of entryList among adapters with the same index.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList result;
    for (const auto& f : found)
        result << f.second;
    return result;
}

}  // namespace varen::platform
