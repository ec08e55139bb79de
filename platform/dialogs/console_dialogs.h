#pragma once
// Dialogs on a terminal, for hosts without windows: messages go to the error
// stream; questions are asked on the terminal when the input is one, otherwise
// they take their default answer (Ok; No for yes/no; Cancel for yes/cancel; a
// prompt or a file choice is cancelled) and the answer is written out. End of input
// on the terminal answers the same way, that question and every later one.
#include "platform/dialogs/dialogs.h"

#include <QSet>
#include <cstdio>
#include <memory>

namespace varen::platform {

class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(std::FILE* in = stdin, std::FILE* out = stderr);

    MsgResult message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      MsgKind kind = MsgKind::Information) override;
    PromptOutcome prompt(const PromptRequest& request, QString& value) override;
    bool openFile(const QString& title, const QString& filter, QString& path) override;
    bool saveFile(const QString& title, const QString& filter, QString& path) override;
    void processEvents() override {}
    void setBusy(bool) override {}
    std::unique_ptr<Progress> progress(const QString& caption) override;
    // "Avertissement : " and the text, the first time that text comes.
    void notice(const QString& text) override;

    bool interactive() const { return interactive_; }

    // What is on the error stream's current line: a progress line drawn in place is wiped
    // before anything else is written, so that a message starts on a line of its own.
    struct Line {
        std::FILE* out = nullptr;
        bool progressDrawn = false;
        void clearProgress();
    };

private:
    void print(const QString& text);
    // false at end of input.
    bool readLine(QString& line, bool hidden = false);
    bool askPath(const QString& title, QString& path);
    QString noAnswerReason() const;

    std::FILE* in_;
    std::FILE* out_;
    bool interactive_;
    bool endOfInput_ = false;
    // Shared with the progress lines, which may outlive this object.
    std::shared_ptr<Line> line_;
    QSet<QString> notices_;
};

}  // namespace varen::platform
