#pragma once
// The current user's registry hive, where the host keeps its settings (database
// path, options). On Linux a key is an INI file under $XDG_CONFIG_HOME (default
// ~/.config): the last two components of the key path name the organisation
// folder and the application file, so "\Software\Tessamont\Varen Dizorira" is
// ~/.config/Tessamont/Varen Dizorira.conf, the file QSettings(NativeFormat,
// UserScope, "Tessamont", "Varen Dizorira") uses. Values sit at its top level.
// As the registry hive is the user's own, the files are private (0600, in a folder of
// mode 0700) and every write replaces the file whole (platform/private_file.h).
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QSettings;

namespace varen::platform {

class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Returns whether the key is now open; with canCreate a missing key is created.
    bool openKey(const QString& keyPath, bool canCreate = false);
    void closeKey();
    bool isOpen() const { return settings_ != nullptr; }

    // Missing value (or no open key) gives an empty string.
    QString readString(const QString& name) const;
    // Written through at once; raises varen::EInOutError when the store cannot be written.
    void writeString(const QString& name, const QString& value);
    bool valueExists(const QString& name) const;

    // Where the open key lives (a file on Linux), for messages.
    QString location() const;
    // Whether other accounts of the machine may read the open key (a file whose rights
    // were widened by hand, or written by an older version); the next write narrows it.
    bool openToOthers() const { return openToOthers_; }

    // Tests: runs between the making of the new file and its rename over the old one.
    void setBeforeRenameForTests(std::function<void()> hook) { beforeRename_ = std::move(hook); }

private:
    std::unique_ptr<QSettings> settings_;
    bool privateFolder_ = false;
    bool openToOthers_ = false;
    std::function<void()> beforeRename_;
};

// One value met while walking a key and its subkeys.
struct RegistryValue {
    QString keyPath;  // the key holding it, components joined by "\" ("Software\Tessamont\X")
    QString name;
    // A QString, an integer, a QStringList (several strings) or, for binary data, a
    // QByteArray; other kinds the store may hold come as they are.
    QVariant data;
};

// Every value of the key and of all its subkeys, recursively: the key's own values
// first, then each subkey in name order. Nothing when the key does not exist. On
// Linux the subkeys of a key are the files of the folder named after its last
// component (where openKey puts them) and the groups inside its file; a file is read
// once even when two paths lead to it.
std::vector<RegistryValue> readKeyTree(const QString& keyPath);

}  // namespace varen::platform
