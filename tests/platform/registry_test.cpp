/*
 * Checks RegistryKey, which keeps string values for a backslash key path in a per-user settings
 * file. The fixture points XDG_CONFIG_HOME at a fresh temporary directory and TearDown restores it
 * and HOME, so each test can look at the file's exact location and permissions. The key maps to
 * "<config>/<organisation>/<application>.conf", the same file QSettings opens in native format,
 * user scope. Other tests check owner-only rights from the first write and narrowing of wider
 * rights. They also check a rename-based write whose interruption leaves the old file intact, and
 * reading and updating files written by QSettings in INI format.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

using namespace varen::platform;

namespace {

// The last two parts of this path become the folder and the file name under the config directory;
// the leading "Software" part does not appear in the path.
const QString kKey = QStringLiteral("\\Software\\Tessamont\\Varen Dizorira");

// Points the user's configuration at a fresh directory for one test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whether the variable was set is saved separately from its value, because unset and empty
        // differ. TearDown unsets it again when it was absent.
        savedXdg_ = qgetenv("XDG_CONFIG_HOME");
        hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedHome_ = qgetenv("HOME");
        // HOME is not changed here but is saved because
        // WithoutXdgConfigHomeTheStoreIsUnderHomeConfig overrides it.
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (hadXdg_)
            qputenv("XDG_CONFIG_HOME", savedXdg_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", savedHome_);
    }

    // A fresh directory for each test. It is deleted when the fixture is destroyed, after TearDown
    // has restored the environment.
    QTemporaryDir dir_;
    QByteArray savedXdg_;
    QByteArray savedHome_;
    bool hadXdg_ = false;
};

}  // namespace

TEST_F(RegistryTest, MissingKeyOpensOnlyWhenAskedToCreate)
{
    // A key that failed to open stays closed, and reads on it give an empty string rather than
    // failing.
    RegistryKey key;
    EXPECT_FALSE(key.openKey(kKey, false));
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(key.readString(QStringLiteral("Base")), QString());
    // Opening with create set makes the file at once, before any value is written, so a later
    // plain open by a new RegistryKey succeeds.
    EXPECT_TRUE(key.openKey(kKey, true));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf"))));
    EXPECT_TRUE(RegistryKey().openKey(kKey, false));
}

TEST_F(RegistryTest, ValuesLandWhereTheUsersSettingsAre)
{
    // The value holds a colon, backslashes, a comma and spaces, which an INI writer may quote or
    // escape; it must read back unchanged.
    const QString base = QStringLiteral("serveur:C:\\Varen\\Base, 2023\\VAREN.GDB");
    {
        RegistryKey key;
        ASSERT_TRUE(key.openKey(kKey, true));
        key.writeString(QStringLiteral("Base"), base);
        key.writeString(QStringLiteral("Utilisateur"), QStringLiteral("Jérôme"));
    }
    RegistryKey key;
    // Forward slashes with no leading separator name the same key as kKey's backslash form.
    ASSERT_TRUE(key.openKey(QStringLiteral("Software/Tessamont/Varen Dizorira"), false));
    EXPECT_TRUE(key.valueExists(QStringLiteral("Base")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("Absent")));
    EXPECT_EQ(key.readString(QStringLiteral("Base")), base);
    EXPECT_EQ(key.readString(QStringLiteral("Absent")), QString());
    EXPECT_EQ(key.location(), dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf")));

    // Any Qt program of the same organisation and application reads the same values.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    // After setPath points native user-scope settings at dir_, a plain QSettings for the same
    // organisation and application must name the same file and read the value RegistryKey wrote.
    QSettings same(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessamont"),
                   QStringLiteral("Varen Dizorira"));
    EXPECT_EQ(same.fileName(), key.location());
    EXPECT_EQ(same.value(QStringLiteral("Utilisateur")).toString(), QStringLiteral("Jérôme"));
}

TEST_F(RegistryTest, WithoutXdgConfigHomeTheStoreIsUnderHomeConfig)
{
    // With XDG_CONFIG_HOME unset the store falls back to "$HOME/.config". HOME is therefore
    // pointed at dir_, and the file is expected under ".config".
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir_.path().toLocal8Bit());
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, true));
    key.writeString(QStringLiteral("Base"), QStringLiteral("x"));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral(".config/Tessamont/Varen Dizorira.conf"))));
}

namespace {

// Returns the permission and special bits (mask 07777) of a path, or 0 when stat fails, so a
// missing file never matches 0600.
mode_t modeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

}  // namespace

// The settings may hold the database password: no other account reads them.
TEST_F(RegistryTest, FilesArePrivateFromTheFirstWriteAndNarrowedWhenWider)
{
    const QString folder = dir_.filePath(QStringLiteral("Tessamont"));
    const QString file = folder + QStringLiteral("/Varen Dizorira.conf");
    {
        RegistryKey key;
        ASSERT_TRUE(key.openKey(kKey, true));
        // The rights are already private right after the opening with create, before any write.
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);  // made empty by the opening itself
        EXPECT_FALSE(key.openToOthers());
        key.writeString(QStringLiteral("mot_passe"), QStringLiteral("secret123"));
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
    }
    // A file and a folder widened by hand (or left so by an older version) still serve;
    // the next write narrows both.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // Wider rights are put back on the file and the folder between the two keys, so the second key
    // starts from a widened state.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, false));
    // Opening alone only reports the wide rights; openToOthers stays true until a write.
    EXPECT_TRUE(key.openToOthers());
    EXPECT_EQ(key.readString(QStringLiteral("mot_passe")), QStringLiteral("secret123"));
    // The write narrows both the file and the folder, and the reads after it show that the rewrite
    // kept the earlier value.
    key.writeString(QStringLiteral("nom_user"), QStringLiteral("SYSDBA"));
    EXPECT_FALSE(key.openToOthers());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(key.readString(QStringLiteral("mot_passe")), QStringLiteral("secret123"));
    EXPECT_EQ(key.readString(QStringLiteral("nom_user")), QStringLiteral("SYSDBA"));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Varen Dizorira.conf")});
}

// A write stopped after the new file is made and before it replaces the old one (a crash,
// a kill) leaves the old file whole and readable.
TEST_F(RegistryTest, AnInterruptedWriteLeavesTheOldFileWhole)
{
    {
        RegistryKey key;
        ASSERT_TRUE(key.openKey(kKey, true));
        key.writeString(QStringLiteral("nom_base"), QStringLiteral("/srv/varen/ancienne.fdb"));
        key.writeString(QStringLiteral("mot_passe"), QStringLiteral("ancien"));
    }
    const QString file = dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf"));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    {
        RegistryKey key;
        ASSERT_TRUE(key.openKey(kKey, false));
        // The hook runs after the new file is written and before it is renamed over the old one.
        // The exception escapes writeString, so the rename never takes place.
        key.setBeforeRenameForTests([] { throw std::runtime_error("interrupted"); });
        EXPECT_THROW(key.writeString(QStringLiteral("mot_passe"), QStringLiteral("nouveau")), std::runtime_error);
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The file must match the bytes read before the failed write, and a new key still reads the
    // old values.
    EXPECT_EQ(after.readAll(), old);
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, false));
    EXPECT_EQ(key.readString(QStringLiteral("nom_base")), QStringLiteral("/srv/varen/ancienne.fdb"));
    EXPECT_EQ(key.readString(QStringLiteral("mot_passe")), QStringLiteral("ancien"));
}

// A file written the old way (by Qt's own settings class, other keys, wide rights) keeps
// working: read as it is, and a write keeps the values it does not change.
TEST_F(RegistryTest, ExistingSettingsFilesKeepWorking)
{
    const QString file = dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf"));
    {
        // Written by Qt's own INI writer on the exact path, with a value holding ';', '=', spaces
        // and quotes, and a grouped key "Fenetre/Largeur".
        QSettings old(file, QSettings::IniFormat);
        old.setValue(QStringLiteral("nom_base"), QStringLiteral("serveur/3050:C:\\Varen\\Base, 2023\\VAREN.GDB"));
        old.setValue(QStringLiteral("nom_user"), QStringLiteral("Jérôme"));
        old.setValue(QStringLiteral("mot_passe"), QStringLiteral("a;b=c \"d\""));
        old.setValue(QStringLiteral("Fenetre/Largeur"), 640);
    }
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, false));
    EXPECT_EQ(key.readString(QStringLiteral("mot_passe")), QStringLiteral("a;b=c \"d\""));
    key.writeString(QStringLiteral("nom_user"), QStringLiteral("SYSDBA"));
    key.writeString(QStringLiteral("nom_user"), QStringLiteral("SYSDBB"));  // same length, at once
    EXPECT_EQ(key.readString(QStringLiteral("nom_user")), QStringLiteral("SYSDBB"));
    // Reading back through QSettings shows that RegistryKey's rewrite kept the keys it did not
    // touch, the group included, in a form Qt's INI parser still reads.
    QSettings same(file, QSettings::IniFormat);
    EXPECT_EQ(same.value(QStringLiteral("nom_base")).toString(),
              QStringLiteral("serveur/3050:C:\\Varen\\Base, 2023\\VAREN.GDB"));
    EXPECT_EQ(same.value(QStringLiteral("nom_user")).toString(), QStringLiteral("SYSDBB"));
    EXPECT_EQ(same.value(QStringLiteral("mot_passe")).toString(), QStringLiteral("a;b=c \"d\""));
    EXPECT_EQ(same.value(QStringLiteral("Fenetre/Largeur")).toInt(), 640);
}
