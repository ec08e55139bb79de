#include "platform/private_file.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varen::platform {
namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void raise(const QString& what, const QString& path, int error)
{
    throw EInOutError(QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), systemReason(error)));
}

qint64 mtimeMs(const struct stat& s)
{
    return qint64(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1000000;
}

}  // namespace

void makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    struct stat s {};
    if (::stat(path.constData(), &s) != 0) {
        // The parents as mkdir -p makes them; the folder itself private from the start.
        const QString parent = QFileInfo(QFile::decodeName(path)).absolutePath();
        if (!QDir().mkpath(parent))
            throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(parent)));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            raise(QStringLiteral("Cannot create folder"), folder, errno);
        if (::stat(path.constData(), &s) != 0)
            raise(QStringLiteral("Cannot create folder"), folder, errno);
    }
    if (!S_ISDIR(s.st_mode))
        raise(QStringLiteral("Cannot create folder"), folder, ENOTDIR);
    if ((s.st_mode & 077) != 0 && ::chmod(path.constData(), s.st_mode & 0700) != 0)
        raise(QStringLiteral("Cannot restrict the rights of folder"), folder, errno);
}

bool openToOthers(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 && (s.st_mode & 077) != 0;
}

PrivateReplacement::PrivateReplacement(const QString& target) : target_(target)
{
    const QFileInfo info(target);
    // Hidden and beside the target: the rename stays within one file system.
    QByteArray pattern =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());  // mode 0600
    if (fd < 0)
        raise(QStringLiteral("Cannot write"), target, errno);
    ::close(fd);
    temp_ = QFile::decodeName(pattern);
}

PrivateReplacement::~PrivateReplacement()
{
    if (!done_)
        ::unlink(QFile::encodeName(temp_).constData());
}

void PrivateReplacement::commit(const std::function<void()>& beforeRename)
{
    const QByteArray temp = QFile::encodeName(temp_);
    const QByteArray target = QFile::encodeName(target_);
    const int fd = ::open(temp.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        raise(QStringLiteral("Cannot write"), target_, errno);
    // Whatever wrote the content may have replaced the file on its own: the rights are
    // set again on what is renamed.
    int error = ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0 ? 0 : errno;
    // Programs that keep a settings file in memory read it again only when its size or its
    // time to the millisecond changed: a rewrite of the same length within the same
    // millisecond must still look newer.
    struct stat before {
    }, now{};
    if (error == 0 && ::stat(target.constData(), &before) == 0 && ::fstat(fd, &now) == 0
        && mtimeMs(now) <= mtimeMs(before)) {
        const qint64 later = mtimeMs(before) + 1;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
        ::futimens(fd, times);
    }
    ::close(fd);
    if (error != 0)
        raise(QStringLiteral("Cannot write"), target_, error);
    if (beforeRename)
        beforeRename();
    if (::rename(temp.constData(), target.constData()) != 0)
        raise(QStringLiteral("Cannot write"), target_, errno);
    done_ = true;
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writePrivateFile(const QString& path, const QByteArray& content)
{
    PrivateReplacement replacement(path);
    QFile file(replacement.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()
        || !file.flush())
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();
    replacement.commit();
}

}  // namespace varen::platform
