// The demo-db and summary commands as a user runs them.
#include "app/demo/demo_commands.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varen::demo;

namespace {

// Holds what one command call gives back: the exit status and the full text it wrote to its output
// and error streams, so a test can check the status and the message a user would see.
struct CommandRun {
    int code;
    QString out, err;
};

// Points a QTextStream at each string of the result so that runDemoDb writes into memory instead
// of the console.
CommandRun runDemoDbWith(const QStringList& args)
{
    CommandRun r;
    QTextStream out(&r.out), err(&r.err);
    r.code = runDemoDb(args, out, err);
    return r;
}

// Same capture as runDemoDbWith, for the summary command.
CommandRun runSummaryWith(const QStringList& args)
{
    CommandRun r;
    QTextStream out(&r.out), err(&r.err);
    r.code = runSummary(args, out, err);
    return r;
}

// The first list mixes the "--name value" and "--name=value" forms. Parsing a bare path into the
// same object afterwards shows that a second parse resets weighings, days and --register to their
// defaults instead of keeping the earlier values.
TEST(DemoDbArguments, ReadsPathAndOptions)
{
    DemoDbArguments a;
    // An empty string from the parser means no error; any other text is the message.
    ASSERT_EQ(parseDemoDbArguments({"x.fdb", "--weighings", "500", "--days=7", "--seed", "42", "--register"}, a), "");
    EXPECT_EQ(a.path, "x.fdb");
    EXPECT_EQ(a.options.weighings, 500);
    EXPECT_EQ(a.options.days, 7);
    EXPECT_EQ(a.options.seed, 42u);
    EXPECT_TRUE(a.registerDatabase);

    ASSERT_EQ(parseDemoDbArguments({"y.fdb"}, a), "");
    EXPECT_EQ(a.options.weighings, DemoOptions{}.weighings);
    EXPECT_EQ(a.options.days, DemoOptions{}.days);
    EXPECT_FALSE(a.registerDatabase);
}

// Each case lists its arguments, the exit status expected (2 when the arguments themselves are
// wrong, 1 when the file system refuses the path) and a word the error text must contain.
TEST(DemoDbCommand, BadInputIsNamedAndRefused)
{
    QTemporaryDir dir;
    // The taken path holds one byte, so it exists but is no database.
    const QString taken = dir.filePath("taken.fdb");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString fresh = dir.filePath("new.fdb");
    const struct {
        QStringList args;
        int code;
        const char* mentions;
    } cases[] = {
        {{}, 2, "path"},
        {{fresh, "--weighings", "abc"}, 2, "--weighings"},
        {{fresh, "--weighings", "-5"}, 2, "--weighings"},
        {{fresh, "--days", "0"}, 2, "--days"},
        {{fresh, "--seed"}, 2, "--seed"},
        {{fresh, "--colour", "red"}, 2, "--colour"},
        {{fresh, dir.filePath("other.fdb")}, 2, "only one"},
        {{taken, "--weighings", "5"}, 1, "already exists"},
        {{dir.filePath("no/such/dir/db.fdb"), "--weighings", "5"}, 1, "does not exist"},
    };
    for (const auto& c : cases) {
        const CommandRun r = runDemoDbWith(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.mentions))) << r.err.toStdString();
    }
    // No refused run, not even one with only a bad option, may leave the fresh path behind.
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(DemoDbCommand, RegisteredDatabaseIsWhatSummaryDescribes)
{
    QTemporaryDir dir;
    // The registry of this test lives in the temporary folder.
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).absolutePath().toUtf8());
    const QString path = dir.filePath("site.fdb");

    // Forty weighings spread over five days, with the database recorded in the registry under the
    // temporary config folder.
    const CommandRun made = runDemoDbWith({path, "--weighings", "40", "--days", "5", "--register"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("40 weighings")) << made.out.toStdString();
    EXPECT_TRUE(made.out.contains("registered")) << made.out.toStdString();

    // No path given, so summary has to find the database through the registry entry just written.
    const CommandRun summary = runSummaryWith({});
    ASSERT_EQ(summary.code, 0) << summary.err.toStdString();
    EXPECT_TRUE(summary.out.contains(path)) << summary.out.toStdString();
    // Requires a line made of two spaces, PESEE, at least one space and 40: the row count of the
    // weighing table.
    EXPECT_TRUE(summary.out.contains(QRegularExpression(R"(\n  PESEE +40\n)"))) << summary.out.toStdString();
    // Five days that end today start four days back, so for a run on 10/06 the text reads "from
    // 06/06 to 10/06" with the year.
    const QString period =
        QStringLiteral("Weighings: 40, from %1 to %2")
            .arg(QDate::currentDate().addDays(-4).toString("dd/MM/yyyy"), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(summary.out.contains(period)) << summary.out.toStdString();

    // A path given on the command line takes the place of the registry entry; a missing file fails
    // with status 1 and is named in the error.
    const CommandRun missing = runSummaryWith({dir.filePath("absent.fdb")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("absent.fdb")) << missing.err.toStdString();
}

}  // namespace
