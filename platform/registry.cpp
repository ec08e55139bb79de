#include "platform/registry.h"

#include "platform/errors.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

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

// The folder of a key's file, made when missing. The organisation's folder holds nothing
// but the user's own settings: only the user may enter it. The configuration home of a
// one-component key is the user's own business.
void makeKeyFolder(const QString& file, bool organisationFolder)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (organisationFolder)
        makePrivateFolder(folder);
    else if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
}
#endif

// Subkeys deeper than this are not walked: a store pointing back at itself stops here.
constexpr int kProfondeurMax = 32;

// Where the values of one key may be read: a group of a settings file (or of the native
// store), "" for its top level.
struct Lieu {
    QSettings* settings;
    QString groupe;
};

class Parcours {
public:
    explicit Parcours(std::vector<RegistryValue>& sortie) : sortie_(sortie) {}

    void cle(const QStringList& parts, std::vector<Lieu> lieux)
    {
        if (parts.size() > kProfondeurMax)
            return;
#ifndef _WIN32
        const QString fichier = QFileInfo(keyFile(parts)).absoluteFilePath();
        if (QFileInfo(fichier).isFile() && vus_.insert(fichier).second) {
            ouverts_.push_back(std::make_unique<QSettings>(fichier, QSettings::IniFormat));
            lieux.push_back({ouverts_.back().get(), QString()});
        }
#endif
        const QString chemin = parts.join(QLatin1Char('\\'));
        // Sorted without regard to case, as the registry lists names.
        auto avant = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
        std::map<QString, std::vector<Lieu>, decltype(avant)> enfants(avant);
        for (const Lieu& l : lieux) {
            if (!l.groupe.isEmpty())
                l.settings->beginGroup(l.groupe);
            QStringList noms = l.settings->childKeys();
            std::sort(noms.begin(), noms.end(), avant);
            for (const QString& nom : noms)
                sortie_.push_back({chemin, nom, l.settings->value(nom)});
            for (const QString& g : l.settings->childGroups())
                enfants[g].push_back({l.settings, l.groupe.isEmpty() ? g : l.groupe + QLatin1Char('/') + g});
            if (!l.groupe.isEmpty())
                l.settings->endGroup();
        }
#ifndef _WIN32
        // A folder is listed once: two keys of the same last name share it.
        const QDir dossier(configHome() + QLatin1Char('/') + parts.last());
        const QString suffixe = QStringLiteral(".conf");
        if (dossier.exists() && vus_.insert(dossier.absolutePath() + QLatin1Char('/')).second) {
            for (const QString& f : dossier.entryList({QStringLiteral("*.conf")}, QDir::Files))
                enfants[f.left(f.size() - suffixe.size())];
        }
#endif
        for (auto& [nom, sous] : enfants)
            cle(parts + QStringList{nom}, sous);
    }

    // The native store of a key (Windows).
    QSettings* natif(const QStringList& parts)
    {
        ouverts_.push_back(std::make_unique<QSettings>(
            QStringLiteral("HKEY_CURRENT_USER\\") + parts.join(QLatin1Char('\\')), QSettings::NativeFormat));
        return ouverts_.back().get();
    }

private:
    std::vector<RegistryValue>& sortie_;
    std::set<QString> vus_;
    std::vector<std::unique_ptr<QSettings>> ouverts_;
};

}  // namespace

std::vector<RegistryValue> readKeyTree(const QString& keyPath)
{
    std::vector<RegistryValue> valeurs;
    const QStringList parts = keyComponents(keyPath);
    if (parts.isEmpty())
        return valeurs;
    Parcours parcours(valeurs);
#ifdef _WIN32
    parcours.cle(parts, {{parcours.natif(parts), QString()}});
#else
    parcours.cle(parts, {});
#endif
    return valeurs;
}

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
    privateFolder_ = parts.size() > 1;
    if (!QFileInfo::exists(file)) {
        if (!canCreate)
            return false;
        try {
            makeKeyFolder(file, privateFolder_);
            writePrivateFile(file, QByteArray());
        } catch (const EInOutError&) {
            return false;
        }
    }
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    openToOthers_ = platform::openToOthers(file);
#endif
    return true;
}

void RegistryKey::closeKey()
{
    if (settings_)
        settings_->sync();
    settings_.reset();
    openToOthers_ = false;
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
#ifdef _WIN32
    settings_->setValue(name, value);
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw EInOutError(QStringLiteral("Cannot write value \"%1\" to \"%2\"").arg(name, location()));
#else
    // The file may hold the database password. The new content is made in a private file
    // beside it, in the settings' own format, then renamed over it: other accounts never
    // read it, a crash leaves the old file whole, and a file made wider by hand is
    // narrowed. Writers of the same file (Qt programs too) take turns on its lock.
    const QString file = settings_->fileName();
    makeKeyFolder(file, privateFolder_);
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        throw EInOutError(
            QStringLiteral("Cannot write value \"%1\" to \"%2\": the file is locked").arg(name, location()));
    QFile current(file);
    QByteArray content;
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            throw EInOutError(
                QStringLiteral("Cannot write value \"%1\" to \"%2\": %3").arg(name, location(), current.errorString()));
        content = current.readAll();
        current.close();
    }
    PrivateReplacement replacement(file);
    {
        QFile copy(replacement.path());
        if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(content) != content.size()
            || !copy.flush())
            throw EInOutError(
                QStringLiteral("Cannot write value \"%1\" to \"%2\": %3").arg(name, location(), copy.errorString()));
    }
    {
        QSettings edited(replacement.path(), QSettings::IniFormat);
        edited.setValue(name, value);
        edited.sync();
        if (edited.status() != QSettings::NoError)
            throw EInOutError(QStringLiteral("Cannot write value \"%1\" to \"%2\"").arg(name, location()));
    }
    replacement.commit(beforeRename_);
    // Read again: the values are the ones just written.
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    openToOthers_ = false;
#endif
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
