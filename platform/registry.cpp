#include "platform/registry.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace varen::platform {
namespace {

QStringList keyComponents(const QString& keyPath)
{
    QString path = keyPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

#ifndef _WIN32
// Worked out on every open rather than left to QSettings, which caches the
// directory for the life of the process and moves it under test mode.
QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        return QDir::homePath() + QStringLiteral("/.config");
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QLatin1Char('/') + xdg;
}

QString keyFile(const QStringList& parts)
{
    if (parts.size() == 1)
        return configHome() + QLatin1Char('/') + parts.last() + QStringLiteral(".conf");
    return configHome() + QLatin1Char('/') + parts[parts.size() - 2] + QLatin1Char('/') + parts.last()
           + QStringLiteral(".conf");
}
#endif

}  // namespace

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::openKey(const QString& keyPath, bool canCreate)
{
    closeKey();
    const QStringList parts = keyComponents(keyPath);
    if (parts.isEmpty())
        return false;
#ifdef _WIN32
    settings_ = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + parts.join(QLatin1Char('\\')),
                                            QSettings::NativeFormat);
    // An empty key and a missing one look alike here; good enough for settings.
    if (!canCreate && settings_->allKeys().isEmpty()) {
        settings_.reset();
        return false;
    }
#else
    const QString file = keyFile(parts);
    if (!QFileInfo::exists(file)) {
        if (!canCreate)
            return false;
        QFile created(file);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !created.open(QIODevice::WriteOnly))
            return false;
    }
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
#endif
    return true;
}

void RegistryKey::closeKey()
{
    if (settings_)
        settings_->sync();
    settings_.reset();
}

QString RegistryKey::readString(const QString& name) const
{
    if (!settings_)
        return {};
    const QVariant value = settings_->value(name);
    // A hand-edited unquoted value with commas reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void RegistryKey::writeString(const QString& name, const QString& value)
{
    if (!settings_)
        throw EInOutError(QStringLiteral("Cannot write value \"%1\": no registry key is open").arg(name));
    settings_->setValue(name, value);
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw EInOutError(QStringLiteral("Cannot write value \"%1\" to \"%2\"").arg(name, location()));
}

bool RegistryKey::valueExists(const QString& name) const
{
    return settings_ && settings_->contains(name);
}

QString RegistryKey::location() const
{
    return settings_ ? settings_->fileName() : QString();
}

}  // namespace varen::platform
