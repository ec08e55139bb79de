#pragma once
// Dialogs for tests: answers are prepared in advance, one queue per kind of
// question, and everything shown is recorded in order so a test can check the
// exact texts. A message with only an OK button needs no answer; any other
// question without one throws std::logic_error naming it, so a test never hangs.
#include "platform/dialogs/dialogs.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace varen::platform {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Prompt, OpenFile, SaveFile, Progress };

    struct Shown {
        Kind kind = Kind::Message;
        QString caption;  // prompt caption, file dialog title, progress caption
        QString text;  // message text, prompt label
        MsgButtons buttons = MsgButtons::Ok;
        MsgKind messageKind = MsgKind::Information;
        QString value;  // prompt's initial text, file dialog's initial path
        PromptRequest request;  // prompts only
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answerMessage(MsgResult answer);
    // value replaces the edited text when the outcome is Accepted.
    void answerPrompt(PromptOutcome outcome, const QString& value = {});
    // nullopt: the user cancels the file dialog.
    void answerOpenFile(std::optional<QString> path);
    void answerSaveFile(std::optional<QString> path);
    // Progress windows report cancelled once their position reaches this value.
    void cancelProgressAt(int position);

    const std::vector<Shown>& shown() const;
    // Texts of the messages, in order.
    QStringList messages() const;
    // Texts of the notices, in order, each time one was given (they are not in shown()).
    QStringList notices() const;
    // Texts given to progress windows, in order.
    QStringList progressTexts() const;
    // Titles of progress windows: the one each opened with, then each one set later.
    QStringList progressCaptions() const;
    // The maximums given to progress windows, in order, and the last position set.
    QList<int> progressRanges() const;
    int progressPosition() const;
    bool allAnswersUsed() const;
    int busyDepth() const;
    int processEventsCalls() const;

    MsgResult message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      MsgKind kind = MsgKind::Information) override;
    PromptOutcome prompt(const PromptRequest& request, QString& value) override;
    bool openFile(const QString& title, const QString& filter, QString& path) override;
    bool saveFile(const QString& title, const QString& filter, QString& path) override;
    void processEvents() override;
    void setBusy(bool busy) override;
    std::unique_ptr<Progress> progress(const QString& caption) override;
    void notice(const QString& text) override;

    struct State;

private:
    bool chooseFile(Kind kind, const QString& title, QString& path);

    // Shared with the progress windows, which may outlive this object.
    std::shared_ptr<State> state_;
};

}  // namespace varen::platform
