/*
 * Prepares, once per process, a private configuration folder for the embedded engine and points
 * the FIREBIRD environment variable at it. A FIREBIRD value that is already set is used as it is,
 * and nothing is built. Otherwise a per-user cache folder missing any of the four files
 * folderIsComplete checks is deleted and rebuilt: buildFolder fills a uniquely named sibling and
 * renames it into place.
 */
#include "platform/db/embedded_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <cstdlib>
#include <mutex>

#ifndef VAREN_FIREBIRD_ROOT
#define VAREN_FIREBIRD_ROOT "/usr/lib/x86_64-linux-gnu/firebird/3.0"
#endif

namespace varen::db {
namespace {

const char* const kConfig =
    "# Made by Varen: lets the processes of this workstation share embedded databases.\n"
    "ServerMode = SuperClassic\n";

QString firebirdRoot()
{
    // The compile-time root is tried first, then the others in order; the first that holds
    // firebird.msg wins. When none does, the compile-time root comes back anyway, and the copies
    // in buildFolder then fail.
    for (const QString& dir :
         {QString::fromUtf8(VAREN_FIREBIRD_ROOT), QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
          QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"), QStringLiteral("/usr/lib/firebird/3.0"),
          QStringLiteral("/opt/firebird")}) {
        if (QFileInfo::exists(dir + "/firebird.msg"))
            return dir;
    }
    return QString::fromUtf8(VAREN_FIREBIRD_ROOT);
}

bool folderIsComplete(const QString& dir)
{
    return QFileInfo::exists(dir + "/firebird.conf") && QFileInfo::exists(dir + "/firebird.msg")
           && QFileInfo::exists(dir + "/intl/fbintl.conf") && QFileInfo::exists(dir + "/intl/libfbintl.so");
}

// Real copies: the engine refuses its character sets through symbolic links.
bool copyInto(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Builds the folder beside its final place and renames it in one step, so that two
// processes starting together never see half of it.
void buildFolder(const QString& dir)
{
    const QString root = firebirdRoot();
    const QString staging = dir + ".tmp-" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(staging + "/intl");
    QFile conf(staging + "/firebird.conf");
    bool ok = conf.open(QIODevice::WriteOnly) && conf.write(kConfig) > 0;
    conf.close();
    ok = ok && copyInto(root + "/firebird.msg", staging + "/firebird.msg");
    QString intlConf = root + "/intl/fbintl.conf";
    if (!QFileInfo::exists(intlConf))
        intlConf = QStringLiteral("/etc/firebird/3.0/fbintl.conf");
    // canonicalFilePath resolves a symbolic link so that the real file is copied; for a missing
    // file it gives an empty path, and the copy fails.
    ok = ok && copyInto(QFileInfo(intlConf).canonicalFilePath(), staging + "/intl/fbintl.conf");
    ok = ok && copyInto(root + "/intl/libfbintl.so", staging + "/intl/libfbintl.so");
    // The rename is attempted only when no other process has already put the folder in place. In
    // every other case the staging copy is removed, and the caller checks the folder again.
    if (ok && !QFileInfo::exists(dir) && QDir().rename(staging, dir))
        return;
    QDir(staging).removeRecursively();
}

}  // namespace

QString ensureEmbeddedConfiguration()
{
    static std::once_flag once;
    static QString folder;
    // call_once makes concurrent first callers wait for a single build, and later calls return the
    // cached static. When the folder is still incomplete afterwards, the returned folder stays
    // empty and FIREBIRD is left unset.
    std::call_once(once, [] {
        const char* existing = std::getenv("FIREBIRD");
        if (existing && *existing) {
            folder = QString::fromLocal8Bit(existing);
            return;
        }
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        const QString dir = base + "/varen/firebird-3.0";
        if (!folderIsComplete(dir)) {
            QDir().mkpath(base + "/varen");
            if (QFileInfo::exists(dir))
                QDir(dir).removeRecursively();
            buildFolder(dir);
        }
        if (folderIsComplete(dir)) {
            folder = dir;
            qputenv("FIREBIRD", QFile::encodeName(dir));
        }
    });
    return folder;
}

}  // namespace varen::db
