/*
 * A test double for the dialog interface: each kind of question takes its answer from its own
 * queue, filled in advance by the answer methods, and every question is added to a shared State
 * record for the test to check afterwards. Message, prompt, file and progress calls push a Shown
 * entry, then take the front answer from their queue, and throw std::logic_error when a needed
 * answer is missing. ScriptedProgress objects write into the same State through a shared_ptr, so
 * their captions, texts, ranges and positions can still be read after this object is gone.
 */
#include "platform/dialogs/scripted_dialogs.h"

#include <stdexcept>

namespace varen::platform {

// Every recorded item lives here so that this object and the progress windows it hands out write
// to one place; progressPosition is the last position any progress set.
struct ScriptedDialogs::State {
    std::vector<Shown> shown;
    std::deque<MsgResult> messageAnswers;
    std::deque<std::pair<PromptOutcome, QString>> promptAnswers;
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::optional<int> cancelAt;
    QStringList progressTexts;
    QStringList progressCaptions;
    QList<int> progressRanges;
    int progressPosition = 0;
    int busy = 0;
    int processEvents = 0;
    QStringList notices;
};

namespace {

// Called only when a queue is empty, so a test fails with the caption or text of the unanswered
// question instead of waiting for input.
[[noreturn]] void unanswered(const char* what, const QString& text)
{
    throw std::logic_error(QStringLiteral("ScriptedDialogs: no prepared answer for the %1 \"%2\"")
                               .arg(QLatin1String(what), text)
                               .toStdString());
}

// Every setter appends to the shared lists, so calls from several progress windows are interleaved
// in the order they happened.
class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(std::shared_ptr<ScriptedDialogs::State> state) : state_(std::move(state)) {}
    void setCaption(const QString& caption) override { state_->progressCaptions.append(caption); }
    void setText(const QString& text) override { state_->progressTexts.append(text); }
    void setRange(int maximum) override { state_->progressRanges.append(maximum); }
    void setPosition(int position) override
    {
        // The window keeps its own position for cancelled(), while State keeps only the last
        // position from any window.
        position_ = position;
        state_->progressPosition = position;
    }
    // Without cancelProgressAt this is always false; with cancelAt 5, positions 0 to 4 report
    // false and 5 or more report true.
    bool cancelled() const override { return state_->cancelAt && position_ >= *state_->cancelAt; }

private:
    std::shared_ptr<ScriptedDialogs::State> state_;
    int position_ = 0;
};

}  // namespace

ScriptedDialogs::ScriptedDialogs() : state_(std::make_shared<State>()) {}
ScriptedDialogs::~ScriptedDialogs() = default;

void ScriptedDialogs::answerMessage(MsgResult answer)
{
    state_->messageAnswers.push_back(answer);
}

void ScriptedDialogs::answerPrompt(PromptOutcome outcome, const QString& value)
{
    state_->promptAnswers.emplace_back(outcome, value);
}

void ScriptedDialogs::answerOpenFile(std::optional<QString> path)
{
    state_->openAnswers.push_back(std::move(path));
}

void ScriptedDialogs::answerSaveFile(std::optional<QString> path)
{
    state_->saveAnswers.push_back(std::move(path));
}

void ScriptedDialogs::cancelProgressAt(int position)
{
    state_->cancelAt = position;
}

const std::vector<ScriptedDialogs::Shown>& ScriptedDialogs::shown() const
{
    return state_->shown;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    // Prompts, file dialogs and progress windows are in shown() too, so only the Message entries
    // are picked out here.
    for (const Shown& s : state_->shown)
        if (s.kind == Kind::Message)
            texts.append(s.text);
    return texts;
}

QStringList ScriptedDialogs::notices() const
{
    return state_->notices;
}

void ScriptedDialogs::notice(const QString& text)
{
    state_->notices.append(text);
}

QStringList ScriptedDialogs::progressTexts() const
{
    return state_->progressTexts;
}

QList<int> ScriptedDialogs::progressRanges() const
{
    return state_->progressRanges;
}

int ScriptedDialogs::progressPosition() const
{
    return state_->progressPosition;
}

QStringList ScriptedDialogs::progressCaptions() const
{
    return state_->progressCaptions;
}

bool ScriptedDialogs::allAnswersUsed() const
{
    // Lets a test check that the code asked every prepared question; a missing cancelAt or unused
    // progress data does not count.
    return state_->messageAnswers.empty() && state_->promptAnswers.empty() && state_->openAnswers.empty()
           && state_->saveAnswers.empty();
}

int ScriptedDialogs::busyDepth() const
{
    return state_->busy;
}

int ScriptedDialogs::processEventsCalls() const
{
    return state_->processEvents;
}

MsgResult ScriptedDialogs::message(const QString& text, MsgButtons buttons, MsgKind kind)
{
    Shown s;
    s.kind = Kind::Message;
    s.text = text;
    s.buttons = buttons;
    s.messageKind = kind;
    state_->shown.push_back(s);
    // A message showing only OK needs no answer and takes nothing from the queue, so answers line
    // up with real questions only.
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (state_->messageAnswers.empty())
        unanswered("question", text);
    const MsgResult answer = state_->messageAnswers.front();
    state_->messageAnswers.pop_front();
    return answer;
}

PromptOutcome ScriptedDialogs::prompt(const PromptRequest& request, QString& value)
{
    Shown s;
    s.kind = Kind::Prompt;
    s.caption = request.caption;
    s.text = request.label;
    s.value = value;
    s.request = request;
    state_->shown.push_back(s);
    // The answer is used up whatever its outcome, so one prepared answer stands for exactly one
    // prompt.
    if (state_->promptAnswers.empty())
        unanswered("prompt", request.caption);
    const auto [outcome, typed] = state_->promptAnswers.front();
    state_->promptAnswers.pop_front();
    // On Cancelled or any other non-accepted outcome, value keeps what the caller passed in, as a
    // cancelled dialog leaves it.
    if (outcome == PromptOutcome::Accepted)
        value = typed;
    return outcome;
}

bool ScriptedDialogs::chooseFile(Kind kind, const QString& title, QString& path)
{
    Shown s;
    s.kind = kind;
    s.caption = title;
    s.value = path;
    state_->shown.push_back(s);
    // Open and save questions have separate queues, so a prepared save answer is never used for an
    // open dialog.
    auto& answers = kind == Kind::OpenFile ? state_->openAnswers : state_->saveAnswers;
    if (answers.empty())
        unanswered(kind == Kind::OpenFile ? "file to open" : "file to save", title);
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    // A nullopt answer means the user cancelled: false comes back and path keeps the caller's
    // initial value.
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool ScriptedDialogs::openFile(const QString& title, const QString&, QString& path)
{
    return chooseFile(Kind::OpenFile, title, path);
}

bool ScriptedDialogs::saveFile(const QString& title, const QString&, QString& path)
{
    return chooseFile(Kind::SaveFile, title, path);
}

void ScriptedDialogs::processEvents()
{
    ++state_->processEvents;
}

void ScriptedDialogs::setBusy(bool busy)
{
    // The count stays at zero on extra calls with false, so busyDepth never goes negative.
    if (busy)
        ++state_->busy;
    else if (state_->busy > 0)
        --state_->busy;
}

std::unique_ptr<Progress> ScriptedDialogs::progress(const QString& caption)
{
    Shown s;
    s.kind = Kind::Progress;
    s.caption = caption;
    state_->shown.push_back(s);
    // The opening caption goes into progressCaptions before any setCaption on the window, so the
    // list starts with it.
    state_->progressCaptions.append(caption);
    return std::make_unique<ScriptedProgress>(state_);
}

}  // namespace varen::platform
