#include "app/register_command.h"

#include "platform/errors.h"
#include "platform/database_location.h"

#include <QFileInfo>
#include <cstdio>

namespace {

void err(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A local file is stored with its absolute path; a server name goes unchanged.
QString databaseName(const QString& given)
{
    const bool onServer = given.contains(':') && !QFileInfo::exists(given);
    return onServer ? given : QFileInfo(given).absoluteFilePath();
}

}  // namespace

int registerCommand(const QStringList& args)
{
    QString database, user = QStringLiteral("SYSDBA"), password = QStringLiteral("masterkey");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == "--user" || a == "--password") && i + 1 < args.size())
            (a == "--user" ? user : password) = args[++i];
        else if (!a.startsWith("--") && database.isEmpty())
            database = a;
        else {
            err(QStringLiteral("varen register: unexpected argument '%1'").arg(a));
            database.clear();
            break;
        }
    }
    if (database.isEmpty()) {
        err("usage: varen register DATABASE [--user U] [--password P]");
        return 2;
    }
    try {
        const QString keptIn = varen::platform::registerDatabase(databaseName(database), user, password);
        std::printf("Registered %s for %s in %s\n", qPrintable(databaseName(database)), qPrintable(user),
                    qPrintable(keptIn));
    } catch (const varen::Exception& e) {
        err(QStringLiteral("varen register: %1").arg(e.message()));
        return 1;
    }
    return 0;
}

int whereCommand(const QStringList&)
{
    const varen::platform::DatabaseLocation location = varen::platform::registeredDatabase();
    if (location.name.isEmpty()) {
        std::printf("No database registered: the libraries will ask for its path.\n");
        return 1;
    }
    std::printf("Database: %s\nUser: %s\nKept in: %s\n", qPrintable(location.name), qPrintable(location.user),
                qPrintable(location.keptIn));
    return 0;
}
