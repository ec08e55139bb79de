#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

const QString kKey = QStringLiteral("\\Software\\Tessamont\\Varen Dizorira");

// Points the user's configuration at a fresh directory for one test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedXdg_ = qgetenv("XDG_CONFIG_HOME");
        hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedHome_ = qgetenv("HOME");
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

    QTemporaryDir dir_;
    QByteArray savedXdg_;
    QByteArray savedHome_;
    bool hadXdg_ = false;
};

}  // namespace

TEST_F(RegistryTest, MissingKeyOpensOnlyWhenAskedToCreate)
{
    RegistryKey key;
    EXPECT_FALSE(key.openKey(kKey, false));
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(key.readString(QStringLiteral("Base")), QString());
    EXPECT_TRUE(key.openKey(kKey, true));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf"))));
    EXPECT_TRUE(RegistryKey().openKey(kKey, false));
}

TEST_F(RegistryTest, ValuesLandWhereTheUsersSettingsAre)
{
    const QString base = QStringLiteral("serveur:C:\\Varen\\Base, 2023\\VAREN.GDB");
    {
        RegistryKey key;
        ASSERT_TRUE(key.openKey(kKey, true));
        key.writeString(QStringLiteral("Base"), base);
        key.writeString(QStringLiteral("Utilisateur"), QStringLiteral("Jérôme"));
    }
    RegistryKey key;
    ASSERT_TRUE(key.openKey(QStringLiteral("Software/Tessamont/Varen Dizorira"), false));
    EXPECT_TRUE(key.valueExists(QStringLiteral("Base")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("Absent")));
    EXPECT_EQ(key.readString(QStringLiteral("Base")), base);
    EXPECT_EQ(key.readString(QStringLiteral("Absent")), QString());
    EXPECT_EQ(key.location(), dir_.filePath(QStringLiteral("Tessamont/Varen Dizorira.conf")));

    // Any Qt program of the same organisation and application reads the same values.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    QSettings same(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessamont"),
                   QStringLiteral("Varen Dizorira"));
    EXPECT_EQ(same.fileName(), key.location());
    EXPECT_EQ(same.value(QStringLiteral("Utilisateur")).toString(), QStringLiteral("Jérôme"));
}

TEST_F(RegistryTest, WithoutXdgConfigHomeTheStoreIsUnderHomeConfig)
{
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir_.path().toLocal8Bit());
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, true));
    key.writeString(QStringLiteral("Base"), QStringLiteral("x"));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral(".config/Tessamont/Varen Dizorira.conf"))));
}
