/*
 * Checks ConsoleDialogs, which asks questions, shows messages and draws progress on the input and
 * output streams it is given. With a plain file as input it is not interactive: each question
 * takes its non-committal answer and is printed instead of asked. On a pseudo-terminal the
 * progress is one line redrawn in place and wiped before any message and at the end; masked
 * answers are read without echo, and after end of input every question is cancelled at once.
 * VAREN_QUIET silences the progress but not messages.
 */
#include "platform/dialogs/console_dialogs.h"
#include "tests/support/terminal.h"

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace varen::platform;

namespace {

// A console whose input is a plain file, not a terminal.
class NoTerminal : public ::testing::Test {
protected:
    // Both streams are anonymous temporary files, so the console sees no terminal and all it
    // writes can be read back.
    void SetUp() override
    {
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        ASSERT_TRUE(in_ && out_);
    }
    void TearDown() override
    {
        std::fclose(in_);
        std::fclose(out_);
    }
    // Flushes and rewinds before reading, so every call returns the whole output from the start,
    // not just what came since the last call.
    QString written()
    {
        std::fflush(out_);
        std::rewind(out_);
        QByteArray bytes;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out_))
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }

    // Owned by the fixture and closed in TearDown.
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

}  // namespace

TEST_F(NoTerminal, QuestionsTakeTheirDefaults)
{
    ConsoleDialogs console(in_, out_);
    ASSERT_FALSE(console.interactive());
    struct Case {
        MsgButtons buttons;
        MsgResult expected;
    };
    // Each button set falls back to its non-committal answer: Ok for Ok, No for YesNo, Cancel for
    // YesCancel.
    for (const Case c : {Case{MsgButtons::Ok, MsgResult::Ok}, Case{MsgButtons::YesNo, MsgResult::No},
                         Case{MsgButtons::YesCancel, MsgResult::Cancel}})
        EXPECT_EQ(console.message(QStringLiteral("Supprimer ?"), c.buttons), c.expected);

    PromptRequest request;
    request.caption = QStringLiteral("Chemin de La Base Varen");
    request.label = QStringLiteral("Base :");
    QString value = QStringLiteral("/old.fdb");
    // The prompt is cancelled and leaves the value as it was; both file pickers report nothing
    // chosen.
    EXPECT_EQ(console.prompt(request, value), PromptOutcome::Cancelled);
    EXPECT_EQ(value, QStringLiteral("/old.fdb"));
    QString path;
    EXPECT_FALSE(console.openFile(QStringLiteral("Ouvrir"), QString(), path));
    EXPECT_FALSE(console.saveFile(QStringLiteral("Enregistrer"), QString(), path));
    console.message(QStringLiteral("Base introuvable"), MsgButtons::Ok, MsgKind::Error);

    const QString out = written();
    EXPECT_TRUE(out.contains(QStringLiteral("Supprimer ?")));
    EXPECT_TRUE(out.contains(QStringLiteral("Chemin de La Base Varen")));
    EXPECT_TRUE(out.contains(QStringLiteral("Erreur : Base introuvable")));
}

TEST_F(NoTerminal, ProgressWritesAFewLinesNotOnePerStep)
{
    ConsoleDialogs console(in_, out_);
    auto progress = console.progress(QStringLiteral("Export"));
    progress->setText(QStringLiteral("Du 01/01/2023\nAu 31/01/2023"));
    progress->setRange(100000);
    // 100001 positions must still give exactly 11 lines, the first at 0 % and the last at 100 %.
    for (int i = 0; i <= 100000; ++i)
        progress->setPosition(i);
    EXPECT_FALSE(progress->cancelled());
    // Ending the progress before reading makes its last line part of the output.
    progress.reset();
    const QStringList lines = written().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 11);
    EXPECT_FALSE(written().contains(QStringLiteral("Du 01/01/2023"))) << "labels are not echoed";
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Export : 100 % (100000/100000"))) << lines.last().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Export : 0 % (0/100000"))) << lines[0].toStdString();
}

// On a terminal: one line redrawn in place, a few times a second, within the terminal's
// width, cleared at the end; nothing else.
TEST(OnTerminal, ProgressIsOneLineRedrawnInPlace)
{
    // A 100-column pseudo-terminal; slave() is the stream the console writes to, and read()
    // returns only what arrived since the previous read.
    varen::test::PseudoTerminal terminal(100);
    ASSERT_TRUE(terminal.ok());
    ConsoleDialogs console(stdin, terminal.slave());
    auto progress = console.progress(QStringLiteral("Exportation : "));
    // The drawn line starts with the caption set here, not the one given to progress(), and none
    // of the text's lines are drawn.
    progress->setCaption(QStringLiteral("Exporation : DETAIL"));
    progress->setText(QStringLiteral("Du 01/01/2023\nAu 31/01/2023\nORDER BY PESEE.NO_BON"));
    progress->setRange(200000);
    QByteArray shown;
    for (int i = 0; i <= 200000; ++i) {
        progress->setPosition(i);
        // Draining the terminal every 5000 steps collects the redraws as they happen.
        if (i % 5000 == 0)
            shown += terminal.read();
    }
    shown += terminal.read();
    EXPECT_FALSE(shown.contains('\n')) << shown.toStdString();
    EXPECT_FALSE(shown.contains("ORDER BY")) << shown.toStdString();
    // Each redraw starts with a carriage return, so splitting on it counts them; 200001 positions
    // may give at most 200.
    const QList<QByteArray> draws = shown.split('\r');
    ASSERT_GE(draws.size(), 3);
    EXPECT_LE(draws.size(), 200) << "redrawn a few times a second, not once per step";
    const QByteArray last = draws.last();
    EXPECT_TRUE(last.startsWith("Exporation : DETAIL [####################] 100 % 200000/200000"))
        << last.toStdString();
    for (QByteArray d : draws) {
        // The erase-to-end-of-line sequence takes no column, so it is left out before each draw's
        // width is measured.
        d.replace("\x1b[K", "");
        EXPECT_LT(d.size(), 100) << d.toStdString();
    }
    progress.reset();
    // Ending the progress writes only a return and an erase, wiping the line without moving to a
    // new one.
    EXPECT_EQ(terminal.read(), QByteArray("\r\x1b[K")) << "cleared at the end";

    // A narrow terminal: the line is cut rather than wrapped.
    varen::test::PseudoTerminal etroit(30);
    ConsoleDialogs console2(stdin, etroit.slave());
    auto p2 = console2.progress(QStringLiteral("Exporation : DETAIL"));
    p2->setRange(10);
    p2->setPosition(10);
    const QByteArray d = etroit.read();
    // At 30 columns the line is cut to 29 characters, "Exporation : DETAIL " plus "[" and eight
    // marks, then erased to the end.
    EXPECT_EQ(d.mid(d.lastIndexOf('\r')), "\rExporation : DETAIL [########\x1b[K");
}

TEST(OnTerminal, QuietSilencesTheProgress)
{
    varen::test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    // The variable is set only while the first console lives; the console built after qunsetenv
    // shows progress again.
    qputenv("VAREN_QUIET", "1");
    {
        ConsoleDialogs console(stdin, terminal.slave());
        auto progress = console.progress(QStringLiteral("Export"));
        // A caller may spare the work of sizing it (the export's count of its rows).
        EXPECT_FALSE(progress->showsProgress());
        progress->setRange(10);
        for (int i = 0; i <= 10; ++i)
            progress->setPosition(i);
        console.message(QStringLiteral("Erreur visible"));
    }
    qunsetenv("VAREN_QUIET");
    // Only the message reached the terminal: no progress line and no wipe before it.
    EXPECT_EQ(terminal.read(), QByteArray("Erreur visible\n"));
    ConsoleDialogs console(stdin, terminal.slave());
    EXPECT_TRUE(console.progress(QStringLiteral("Export"))->showsProgress());
}

// End of input on the terminal (Ctrl-D): the question is cancelled, and so is every
// later one without waiting, each with one line saying why.
TEST(OnTerminal, EndOfInputCancelsThisAndEveryLaterQuestion)
{
    varen::test::PseudoTerminal terminal(80, false);
    ASSERT_TRUE(terminal.ok());
    std::FILE* out = std::tmpfile();
    ConsoleDialogs console(terminal.input(), out);
    ASSERT_TRUE(console.interactive());
    // The end-of-input byte is typed before the first question, so the first prompt reads nothing
    // else.
    terminal.type("\x04");
    PromptRequest request;
    request.caption = QStringLiteral("Chemin de La Base Varen");
    request.label = QStringLiteral("Base :");
    request.cancelText = QStringLiteral("ARRETER");
    QString value;
    EXPECT_EQ(console.prompt(request, value), PromptOutcome::Cancelled);
    // The second prompt gets no new input and is cancelled at once, since the console remembers
    // the end of input.
    EXPECT_EQ(console.prompt(request, value), PromptOutcome::Cancelled);
    EXPECT_EQ(console.message(QStringLiteral("Supprimer ?"), MsgButtons::YesNo), MsgResult::No);
    QString path;
    EXPECT_FALSE(console.openFile(QStringLiteral("Ouvrir"), QString(), path));
    std::fflush(out);
    std::rewind(out);
    char buffer[2048] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    const QString text = QString::fromLocal8Bit(buffer, qsizetype(n));
    // Each cancelled question prints its cancel answer with "(fin de l'entrée)": the prompt's
    // cancelText twice, "Non" for YesNo and "Annuler" for the file picker.
    EXPECT_EQ(text.count(QStringLiteral("-> ARRETER (fin de l'entrée)")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("-> Non (fin de l'entrée)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("-> Annuler (fin de l'entrée)"))) << text.toStdString();
}

// A notice asks nothing and is said once, however many calls meet the same thing.
TEST_F(NoTerminal, ANoticeIsPrintedOnce)
{
    ConsoleDialogs console(in_, out_);
    // The repeated text prints nothing more; a different text is printed with the same
    // "Avertissement : " prefix.
    console.notice(QStringLiteral("le fichier X est lisible par d'autres comptes"));
    console.notice(QStringLiteral("le fichier X est lisible par d'autres comptes"));
    console.notice(QStringLiteral("autre chose"));
    EXPECT_EQ(written(), QStringLiteral("Avertissement : le fichier X est lisible par d'autres comptes\n"
                                        "Avertissement : autre chose\n"));
}

// A message shown while the progress line is drawn starts on a line of its own: the
// progress line is wiped first, and not wiped a second time at the end.
TEST(OnTerminal, AMessageDuringTheProgressStartsOnALineOfItsOwn)
{
    varen::test::PseudoTerminal terminal(100);
    ASSERT_TRUE(terminal.ok());
    ConsoleDialogs console(stdin, terminal.slave());
    auto progress = console.progress(QStringLiteral("Exportation : "));
    progress->setCaption(QStringLiteral("Exporation : T7"));
    progress->setRange(10);
    // The progress line is on screen when the message comes, so there is a line to wipe.
    progress->setPosition(3);
    EXPECT_TRUE(terminal.read().contains("Exporation : T7"));
    console.message(QStringLiteral("Erreur : Dynamic SQL Error"));
    // The message wipes the progress line in place, then prints itself with a newline of its own.
    EXPECT_EQ(terminal.read(), QByteArray("\r\x1b[KErreur : Dynamic SQL Error\n"));
    progress.reset();
    // The line is already gone, so ending the progress writes nothing more.
    EXPECT_EQ(terminal.read(), QByteArray());
}

// A password asked on the terminal is not written back as it is typed; the terminal
// echoes again afterwards.
TEST(OnTerminal, AMaskedQuestionReadsWithoutEcho)
{
    varen::test::PseudoTerminal terminal(80, false, true);
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.echoing());
    std::FILE* out = std::tmpfile();
    ConsoleDialogs console(terminal.input(), out);
    ASSERT_TRUE(console.interactive());
    PromptRequest request;
    request.caption = QStringLiteral("varen register");
    request.label = QStringLiteral("Mot de passe de SYSDBA :");
    request.masked = true;
    QString value;
    // Starting from Closed means Accepted can only come from the prompt itself.
    PromptOutcome outcome = PromptOutcome::Closed;
    // prompt blocks reading the terminal, so it runs on its own thread while this one waits up to
    // 5 seconds (500 × 10 ms) for echo to go off before typing.
    std::thread asker([&] { outcome = console.prompt(request, value); });
    // A person types once the question is there, echo already off.
    for (int i = 0; i < 500 && terminal.echoing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(terminal.echoing());
    terminal.type("s3cr3t-XYZ\n");
    asker.join();
    EXPECT_EQ(outcome, PromptOutcome::Accepted);
    EXPECT_EQ(value, QStringLiteral("s3cr3t-XYZ"));
    EXPECT_FALSE(terminal.read().contains("s3cr3t")) << "typed keys were written back";
    // Echo is back on once prompt returns.
    EXPECT_TRUE(terminal.echoing());
    std::fflush(out);
    std::rewind(out);
    char buffer[512] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    // The output holds the caption, the label and a lone newline after the answer, never the typed
    // text.
    EXPECT_EQ(QByteArray(buffer, qsizetype(n)), QByteArray("varen register\nMot de passe de SYSDBA : \n"));
}
