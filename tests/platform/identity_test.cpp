/*
 * Checks computerName against the host name cut at its first dot and upper-cased, and, outside
 * Windows, userName against the effective user's account name, also upper-cased.
 */
#include "platform/identity.h"

#include <QSysInfo>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

using namespace varen::platform;

TEST(Identity, ComputerNameIsTheHostNameInUpperCaseWithoutDomain)
{
    const QString name = computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(name, QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper());
    EXPECT_FALSE(name.contains(QLatin1Char('.')));
}

#ifndef _WIN32
TEST(Identity, UserNameIsTheAccountOfTheEffectiveUserInUpperCase)
{
    // The effective uid is used, so under a changed identity the expected name is the account the
    // process acts as.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(userName(), QString::fromLocal8Bit(entry->pw_name).toUpper());
}
#endif
