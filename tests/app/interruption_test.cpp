// varen ends on Ctrl-C and SIGTERM at any moment, with the status a shell expects, even
// while an export runs an expression that never ends (the database engine, once loaded,
// took both signals for itself).
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class Interruption : public ::testing::Test {
protected:
    // Each test gets its own config folder, so the registry entry written by demo-db --register
    // stays in the temporary folder. The display variables are removed so the child starts with no
    // display server named.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        ASSERT_EQ(varen({"demo-db", dir.filePath("d.fdb"), "--weighings", "50", "--register"}), 0);
        QFile f(dir.filePath("boucle.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Defines an export named BOUCLE with one column whose expression loops forever, then
        // imports it through the program's own definition command.
        f.write(
            "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_EXPORT,"
            " EXPD_FORMAT, EXPD_EXPRESSION) VALUES ('BOUCLE', 1, 'PESEE', 'NO_BON', 'O', 'A', 'while true do ;');\n"
            "COMMIT ;\n");
        f.close();
        ASSERT_EQ(varen({"definition", "import", f.fileName()}), 0);
    }
    // Runs the program to completion. It returns -1 if it is still running after two minutes and
    // -2 if it did not exit normally, so neither case can pass for a real exit code.
    int varen(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(VAREN_EXECUTABLE, args);
        if (!p.waitForFinished(120000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
};

TEST_F(Interruption, AnEndlessExpressionStopsOnCtrlCAndSigterm)
{
    // The period runs from 400 days back to tomorrow, so the 50 demo weighings fall inside it and
    // the export reaches the endless expression.
    const QString periode = "=;DATEDEB=" + QDate::currentDate().addDays(-400).toString("dd/MM/yyyy")
                            + ";DATEFIN=" + QDate::currentDate().addDays(1).toString("dd/MM/yyyy");
    // 130 and 143 are 128 plus the signal number (2 for SIGINT, 15 for SIGTERM), the status a
    // shell gives to a process ended by that signal.
    for (const auto& [signal, statut] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(VAREN_EXECUTABLE, {"export", "--quiet", "BOUCLE", periode, dir.filePath("o.csv")});
        ASSERT_TRUE(p.waitForStarted());
        // Well into the expression: the file is there (emptied) once the run has begun.
        QElapsedTimer debut;
        debut.start();
        // Waits up to a minute for the output file to appear, then 1.5 s more so the run is inside
        // the expression when the signal arrives.
        while (!QFile::exists(dir.filePath("o.csv")) && debut.elapsed() < 60000)
            p.waitForFinished(100);
        p.waitForFinished(1500);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), signal);
        QElapsedTimer fin;
        fin.start();
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running after the signal " << signal;
        // The process must end within five seconds through a normal exit carrying that status, not
        // by being killed by the signal.
        EXPECT_LT(fin.elapsed(), 5000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), statut);
        // The file is removed so that the next signal's run waits for a file of its own.
        QFile::remove(dir.filePath("o.csv"));
    }
}

}  // namespace
