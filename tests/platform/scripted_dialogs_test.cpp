/*
 * Tests ScriptedDialogs, a Dialogs that records each dialog it is asked for and answers from
 * queues filled beforehand. It also tests ScopedDialogs, which makes a Dialogs the one returned by
 * dialogs() and puts the previous one back when it is destroyed. Queued answers are used in call
 * order. A message with only an OK button needs no queued answer, while a question without one
 * throws std::logic_error naming its text. Progress cancels itself at a position the test chooses.
 */
#include "platform/dialogs/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace varen::platform;

TEST(ScriptedDialogs, RecordsWhatIsShownInOrderAndAnswersFromItsQueues)
{
    // Ownership moves into the scope, so this reference is the test's only way to reach the
    // recording methods; the scope keeps the object alive until the test ends.
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& script = *owned;
    ScopedDialogs scope(std::move(owned));
    script.answerMessage(MsgResult::Yes);
    script.answerPrompt(PromptOutcome::Accepted, QStringLiteral("/data/VAREN.FDB"));
    // nullopt means no file is chosen: openFile returns false and leaves the path as it was.
    script.answerOpenFile(std::nullopt);

    Dialogs& d = dialogs();
    EXPECT_EQ(&d, &script);
    // An OK-only message returns Ok without taking the queued Yes, which goes to the YesNo
    // question that follows.
    EXPECT_EQ(d.message(QStringLiteral("Export terminé")), MsgResult::Ok);
    EXPECT_EQ(d.message(QStringLiteral("Continuer ?"), MsgButtons::YesNo, MsgKind::Confirmation), MsgResult::Yes);
    PromptRequest request;
    request.caption = QStringLiteral("Chemin de La Base Varen");
    request.label = QStringLiteral("Base :");
    request.cancelText = QStringLiteral("ARRETER");
    QString path = QStringLiteral("/old.fdb");
    EXPECT_EQ(d.prompt(request, path), PromptOutcome::Accepted);
    EXPECT_EQ(path, QStringLiteral("/data/VAREN.FDB"));
    QString chosen = QStringLiteral("/tmp/a.txt");
    EXPECT_FALSE(d.openFile(QStringLiteral("Fichier"), QString(), chosen));
    EXPECT_EQ(chosen, QStringLiteral("/tmp/a.txt"));
    {
        // BusyScope raises the depth for its lifetime and lowers it again when it is destroyed.
        BusyScope busy(d);
        EXPECT_EQ(script.busyDepth(), 1);
    }
    EXPECT_EQ(script.busyDepth(), 0);

    // The three queued answers (message, prompt, open file) have all been used.
    EXPECT_TRUE(script.allAnswersUsed());
    EXPECT_EQ(script.messages(), QStringList({QStringLiteral("Export terminé"), QStringLiteral("Continuer ?")}));
    const auto& shown = script.shown();
    // Four entries: two messages, the prompt and the open-file call; busy changes are not
    // recorded. The prompt's entry keeps the value as it was before the answer, "/old.fdb".
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(shown[1].messageKind, MsgKind::Confirmation);
    EXPECT_EQ(shown[2].kind, ScriptedDialogs::Kind::Prompt);
    EXPECT_EQ(shown[2].caption, QStringLiteral("Chemin de La Base Varen"));
    EXPECT_EQ(shown[2].value, QStringLiteral("/old.fdb"));
    EXPECT_EQ(shown[2].request.cancelText, QStringLiteral("ARRETER"));
    EXPECT_EQ(shown[3].kind, ScriptedDialogs::Kind::OpenFile);
}

TEST(ScriptedDialogs, AQuestionWithoutAnAnswerThrowsNamingIt)
{
    ScriptedDialogs script;
    // The exception's text must contain the question, so a failing test shows which dialog lacked
    // an answer.
    try {
        script.message(QStringLiteral("Écraser le fichier ?"), MsgButtons::YesCancel);
        FAIL() << "answered an unprepared question";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Écraser le fichier ?"), std::string::npos) << e.what();
    }
    PromptRequest request;
    request.caption = QStringLiteral("Mot de passe");
    QString value;
    EXPECT_THROW(script.prompt(request, value), std::logic_error);
    EXPECT_THROW(script.saveFile(QStringLiteral("Enregistrer"), QString(), value), std::logic_error);
    // Each of the three calls is recorded in shown even though it threw.
    EXPECT_EQ(script.shown().size(), 3u);
}

TEST(ScriptedDialogs, ProgressReportsCancelWhereTheTestSays)
{
    ScriptedDialogs script;
    // With cancel set at 3, the loop sets positions 1, 2 and 3; cancelled() becomes true after 3,
    // so the loop stops with position 3.
    script.cancelProgressAt(3);
    auto progress = script.progress(QStringLiteral("Export"));
    progress->setRange(10);
    progress->setText(QStringLiteral("Carcasses"));
    int position = 0;
    while (!progress->cancelled() && position < 10)
        progress->setPosition(++position);
    EXPECT_EQ(position, 3);
    // setText calls are kept in progressTexts, and the progress window is the last entry in shown,
    // under its caption.
    EXPECT_EQ(script.progressTexts(), QStringList{QStringLiteral("Carcasses")});
    EXPECT_EQ(script.shown().back().caption, QStringLiteral("Export"));
}

TEST(ScopedDialogs, PutsThePreviousDialogsBack)
{
    auto outer = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs* outerPtr = outer.get();
    ScopedDialogs outerScope(std::move(outer));
    {
        // While the inner scope lives it replaces the outer dialogs; its destructor restores
        // outerPtr rather than leaving none.
        ScopedDialogs inner(std::make_unique<ScriptedDialogs>());
        EXPECT_NE(&dialogs(), outerPtr);
        EXPECT_EQ(&dialogs(), &inner.get());
    }
    EXPECT_EQ(&dialogs(), outerPtr);
}
