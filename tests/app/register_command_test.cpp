// varen register and varen where: the password never needs the command line (standard
// input, ISC_PASSWORD, a question without echo on a terminal) and is never shown.
#include "app/register_command.h"
#include "platform/database_location.h"
#include "tests/support/terminal.h"
#include "tests/support/user_config.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace varen;

namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Records whether the variable was set and its old value before changing it, because qgetenv
    // alone returns an empty array both for an unset variable and for one set to empty. A null
    // value unsets the variable for the object's life.
    ScopedEnv(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Puts back exactly what the constructor found: the saved value if the variable existed,
    // otherwise no variable at all.
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    bool had_;
    QByteArray saved_;
};

// Reads back everything written so far through a FILE. The flush pushes buffered writes to the
// file and the rewind reads it from its first byte; without them, output still in the buffer would
// be missed.
QString contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buffer[512];
    // The loop stops when fread returns 0, at end of file or on a read error.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
        bytes.append(buffer, qsizetype(n));
    return QString::fromLocal8Bit(bytes);
}

// The exit code and both output streams of one run, decoded as text.
struct Sortie {
    int code;
    QString out, err;
};

// Runs the command in process, with three temporary files standing in for standard input, output
// and error. The input is written first and rewound, so the command reads it from its start.
Sortie registerWith(const QStringList& args, const QByteArray& input)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.constData(), 1, size_t(input.size()), in);
    std::rewind(in);
    Sortie r;
    r.code = runRegisterCommand(args, in, out, err);
    r.out = contents(out);
    r.err = contents(err);
    // Files from tmpfile are removed when closed, so nothing is left behind.
    for (std::FILE* f : {in, out, err})
        std::fclose(f);
    return r;
}

// Each test starts with ISC_USER and ISC_PASSWORD unset, so the runner's own environment can't
// change which user or password gets registered. The destructors restore both after the test.
class RegisterCommand : public ::testing::Test {
protected:
    test::ScopedUserConfig config;
    ScopedEnv user{"ISC_USER", nullptr};
    ScopedEnv password{"ISC_PASSWORD", nullptr};
};

TEST_F(RegisterCommand, PasswordFromStandardInput)
{
    // The input ends its first line with CR LF and has a second line. Only "s3cr3t-XYZ" is
    // expected to be kept, without the CR and without the rest.
    const Sortie r = registerWith({"dbserver/3050:/srv/varen.fdb", "--password", "-"}, "s3cr3t-XYZ\r\nreste\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const platform::DatabaseLocation l = platform::registeredDatabase();
    EXPECT_EQ(l.name, "dbserver/3050:/srv/varen.fdb");
    // No --user is given and ISC_USER is unset, so the expected user is SYSDBA.
    EXPECT_EQ(l.user, "SYSDBA");
    EXPECT_EQ(l.password, "s3cr3t-XYZ");
    EXPECT_FALSE(l.openToOthers);
    EXPECT_EQ(r.out, "Registered dbserver/3050:/srv/varen.fdb for SYSDBA in " + l.keptIn + "\n");
    EXPECT_FALSE((r.out + r.err).contains("s3cr3t"));

    // Nothing to read: refused, the registered values stay.
    const Sortie vide = registerWith({"autre:/x.fdb", "--password", "-"}, "");
    // Empty input gives exit code 2 and the error line, and the earlier registration is still read
    // back.
    EXPECT_EQ(vide.code, 2);
    EXPECT_EQ(vide.err, "varen register: no password on standard input\n");
    EXPECT_EQ(platform::registeredDatabase().name, "dbserver/3050:/srv/varen.fdb");
}

TEST_F(RegisterCommand, UserAndPasswordFromFirebirdsVariables)
{
    // These locals are built after the fixture's unsetting objects and destroyed before them, so
    // the fixture still restores the runner's values at the end.
    ScopedEnv u("ISC_USER", "ALICE");
    ScopedEnv p("ISC_PASSWORD", "s3cr3t-XYZ");
    const Sortie r = registerWith({"dbserver:/srv/varen.fdb"}, "");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    platform::DatabaseLocation l = platform::registeredDatabase();
    EXPECT_EQ(l.user, "ALICE");
    EXPECT_EQ(l.password, "s3cr3t-XYZ");
    EXPECT_FALSE((r.out + r.err).contains("s3cr3t"));
    // What the command line gives wins over them.
    EXPECT_EQ(registerWith({"dbserver:/srv/varen.fdb", "--user", "BOB", "--password", "autre"}, "").code, 0);
    l = platform::registeredDatabase();
    EXPECT_EQ(l.user, "BOB");
    EXPECT_EQ(l.password, "autre");
}

// Neither given: a local file opened by the embedded engine needs no password and none is
// asked (the usual default is kept).
TEST_F(RegisterCommand, ALocalFileNeedsNoPassword)
{
    QTemporaryDir dir;
    // The path is a file in a temporary folder, given with no password argument and no variable.
    // The test expects the stored password "masterkey" and no question asked.
    const Sortie r = registerWith({dir.filePath("varen.fdb")}, "");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(platform::registeredDatabase().name, dir.filePath("varen.fdb"));
    EXPECT_EQ(platform::registeredDatabase().password, "masterkey");
}

// On a terminal, the password of a server's database is asked and not written back.
TEST_F(RegisterCommand, AskedWithoutEchoOnATerminal)
{
    test::PseudoTerminal terminal(80, false, true);
    ASSERT_TRUE(terminal.ok());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = -1;
    // The command runs on its own thread because it blocks reading the pseudo-terminal until a
    // line is typed.
    std::thread command(
        [&] { code = runRegisterCommand({"dbserver/3050:/srv/varen.fdb"}, terminal.input(), out, err); });
    // Waits up to 500 × 10 ms, 5 s, for the command to switch echo off, so the password is typed
    // only after that. If echo never goes off, it types anyway and the checks below fail.
    for (int i = 0; i < 500 && terminal.echoing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    terminal.type("s3cr3t-XYZ\n");
    command.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::registeredDatabase().password, "s3cr3t-XYZ");
    // What the terminal shows must not hold the typed password.
    EXPECT_FALSE(terminal.read().contains("s3cr3t"));
    const QString shown = contents(out) + contents(err);
    // The prompt may go to either stream, so both are joined before the check.
    EXPECT_TRUE(shown.contains("Mot de passe de SYSDBA :")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("s3cr3t"));
    std::fclose(out);
    std::fclose(err);
}

// As a user runs it: the password through a pipe, then varen where, which never shows it
// and warns about a settings file others can read.
TEST_F(RegisterCommand, WhereNeverShowsThePassword)
{
    // Runs the real executable as child processes. XDG_CONFIG_HOME points them at the fixture's
    // configuration folder, which this process reads through registeredDatabase().
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.dir().path());
    env.remove("ISC_PASSWORD");
    env.remove("ISC_USER");
    // Closing the write channel gives the child end of input after the bytes written. Each run may
    // take up to 60 s.
    auto varen = [&](const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VAREN_EXECUTABLE), args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return Sortie{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                      QString::fromLocal8Bit(p.readAllStandardError())};
    };
    const Sortie r = varen({"register", "dbserver/3050:/srv/varen.fdb", "--password", "-"}, "s3cr3t-XYZ\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    Sortie w = varen({"where"});
    EXPECT_EQ(w.code, 0);
    EXPECT_TRUE(w.out.contains("Database: dbserver/3050:/srv/varen.fdb\nUser: SYSDBA\n")) << w.out.toStdString();
    EXPECT_EQ(w.err, "");
    EXPECT_FALSE((r.out + r.err + w.out + w.err).contains("s3cr3t"));

    const QString file = platform::registeredDatabase().keptIn;
    // Mode 0644 lets group and others read the settings file. The next where must still exit 0,
    // but print exactly the warning that openToOthersWarning builds for that file.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    w = varen({"where"});
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.err, "Avertissement : " + platform::openToOthersWarning(file) + "\n");
    EXPECT_FALSE((w.out + w.err).contains("s3cr3t"));
}

}  // namespace
