/*
 * Records which database the libraries open, and shows it back. runRegisterCommand reads the
 * database name and the --user and --password options. It takes the user from the option, ISC_USER
 * or SYSDBA. It takes the password from standard input, the option, ISC_PASSWORD, a masked
 * terminal prompt or a fixed default, in that order of precedence, and hands all three to
 * registerDatabase. whereCommand prints the registered location and any warning about who may read
 * where it is kept.
 */
#include "app/register_command.h"

#include "platform/database_location.h"
#include "platform/dialogs/console_dialogs.h"
#include "platform/errors.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: varen register DATABASE [--user U] [--password -]\n"
    "  --password -  reads the password from standard input (asked without echo on a terminal);\n"
    "  without --password, ISC_PASSWORD is taken when set, else it is asked on a terminal for a\n"
    "  database on a server (a local file opened by the embedded engine needs none);\n"
    "  without --user, ISC_USER is taken when set, else SYSDBA.\n"
    "  --password P still works, but the process list and the shell history keep P.\n";

// A local file is stored with its absolute path; a server name goes unchanged.
bool onServer(const QString& given)
{
    // A name with a colon that is not an existing file counts as server:path, so host:/data/x.fdb
    // goes unchanged while ./x.fdb becomes absolute; an existing local path with a colon stays
    // local.
    return given.contains(':') && !QFileInfo::exists(given);
}

QString databaseName(const QString& given)
{
    return onServer(given) ? given : QFileInfo(given).absoluteFilePath();
}

void print(std::FILE* to, const QString& text)
{
    // Flushed at once so a message shows before any following prompt or read.
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// The first line of in, without its line end; false when there is none at all.
bool readLine(std::FILE* in, QString& line)
{
    QByteArray bytes;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        bytes.append(char(c));
    // An empty line still counts as a line and yields an empty password; only end of input with
    // nothing read returns false.
    if (c == EOF && bytes.isEmpty())
        return false;
    // A Windows line end leaves a carriage return before the newline; it is not kept in the
    // password.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

// Asked on the terminal without echo; false when the user gave up (end of input).
bool askPassword(std::FILE* in, std::FILE* err, const QString& user, const QString& database, QString& password)
{
    varen::platform::ConsoleDialogs console(in, err);
    varen::platform::PromptRequest request;
    request.caption = QStringLiteral("varen register %1").arg(database);
    request.label = QStringLiteral("Mot de passe de %1 :").arg(user);
    request.masked = true;
    QString typed;
    if (console.prompt(request, typed) != varen::platform::PromptOutcome::Accepted)
        return false;
    password = typed;
    return true;
}

}  // namespace

int runRegisterCommand(const QStringList& args, std::FILE* in, std::FILE* out, std::FILE* err)
{
    QString database, user, password;
    bool userGiven = false, passwordGiven = false, passwordFromInput = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option without a following value falls through to the unexpected-argument branch;
        // when --password appears more than once, the last one decides.
        if ((a == "--user" || a == "--password") && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == "--user") {
                user = value;
                userGiven = true;
            } else if (value == "-") {
                passwordFromInput = true;
                passwordGiven = false;
            } else {
                password = value;
                passwordGiven = true;
                passwordFromInput = false;
            }
        } else if (!a.startsWith("--") && database.isEmpty()) {
            database = a;
        } else {
            // Clearing the name makes the check below print the usage and return 2, also for a
            // second database name.
            print(err, QStringLiteral("varen register: unexpected argument '%1'\n").arg(a));
            database.clear();
            break;
        }
    }
    if (database.isEmpty()) {
        print(err, QString::fromLatin1(kUsage));
        return 2;
    }
    const QString name = databaseName(database);
    if (!userGiven)
        user = qEnvironmentVariableIsEmpty("ISC_USER") ? QStringLiteral("SYSDBA") : qEnvironmentVariable("ISC_USER");
    // Decides between a masked prompt and reading a plain line; a null in counts as no terminal.
    const bool terminal = in && isatty(fileno(in));
    if (passwordFromInput) {
        const bool read = terminal ? askPassword(in, err, user, name, password) : readLine(in, password);
        if (!read) {
            print(err, QStringLiteral("varen register: no password on standard input\n"));
            return 2;
        }
    } else if (!passwordGiven) {
        if (qEnvironmentVariableIsSet("ISC_PASSWORD")) {
            password = qEnvironmentVariable("ISC_PASSWORD");
        } else if (onServer(database) && terminal) {
            if (!askPassword(in, err, user, name, password)) {
                print(err, QStringLiteral("varen register: no password given\n"));
                return 2;
            }
        } else {
            // What the product has always stored; the embedded engine does not check it.
            password = QStringLiteral("masterkey");
        }
    }
    try {
        const QString keptIn = varen::platform::registerDatabase(name, user, password);
        print(out, QStringLiteral("Registered %1 for %2 in %3\n").arg(name, user, keptIn));
    } catch (const varen::Exception& e) {
        print(err, QStringLiteral("varen register: %1\n").arg(e.message()));
        return 1;
    }
    return 0;
}

int registerCommand(const QStringList& args)
{
    return runRegisterCommand(args, stdin, stdout, stderr);
}

int whereCommand(const QStringList&)
{
    const varen::platform::DatabaseLocation location = varen::platform::registeredDatabase();
    if (location.openToOthers)
        print(stderr, QStringLiteral("Avertissement : ") + varen::platform::openToOthersWarning(location.keptIn)
                          + QLatin1Char('\n'));
    if (location.name.isEmpty()) {
        std::printf("No database registered: the libraries will ask for its path.\n");
        return 1;
    }
    // The password stays where it is kept: only its owner reads that file.
    std::printf("Database: %s\nUser: %s\nKept in: %s\n", qPrintable(location.name), qPrintable(location.user),
                qPrintable(location.keptIn));
    return 0;
}
