/*
 * Answers the Dialogs calls on a pair of C streams. Every write goes through print, which first
 * wipes any progress line drawn in place through the Line it shares with ConsoleProgress, and
 * every answer is one line read by readLine. A question reads input only when the input stream was
 * a terminal at construction and no earlier read met end of input; endOfInput_, once set, sends
 * every later message, prompt and file choice straight to its fallback. Progress takes one of
 * three forms: silent under VAREN_QUIET, redrawn on one line on a terminal, or one printed line
 * per tenth of the way.
 */
#include "platform/dialogs/console_dialogs.h"

#include <QElapsedTimer>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace varen::platform {
namespace {

// Looks at the stream's descriptor, so stdin or stderr redirected to a file or a pipe answers
// false.
bool isTerminal(std::FILE* f)
{
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

// Information and Confirmation get no prefix: only warnings and errors are marked on the console.
QString kindPrefix(MsgKind kind)
{
    switch (kind) {
        case MsgKind::Warning:
            return QStringLiteral("Avertissement : ");
        case MsgKind::Error:
            return QStringLiteral("Erreur : ");
        default:
            return {};
    }
}

// Names the fallback answer in the same French words the console questions offer.
QString answerText(MsgResult r)
{
    switch (r) {
        case MsgResult::Ok:
            return QStringLiteral("OK");
        case MsgResult::Yes:
            return QStringLiteral("Oui");
        case MsgResult::No:
            return QStringLiteral("Non");
        case MsgResult::Cancel:
            return QStringLiteral("Annuler");
    }
    return {};
}

// Echo off while a password is typed.
class HiddenInput {
public:
    // With hide false, or on Windows, nothing changes. Otherwise the terminal settings are saved
    // and only ECHO is switched off; active_ records whether that worked, so the destructor
    // restores only what it changed. TCSAFLUSH also discards input typed before the prompt.
    explicit HiddenInput(std::FILE* in, bool hide)
    {
#ifndef _WIN32
        fd_ = hide ? fileno(in) : -1;
        if (fd_ >= 0 && tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~HiddenInput()
    {
#ifndef _WIN32
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
#endif
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
#ifndef _WIN32
    int fd_ = -1;
    termios saved_{};
    bool active_ = false;
#endif
};

// Accepts every call, never reports a cancel, and says nothing is shown, so callers can skip
// sizing the work.
class SilentProgress : public Progress {
public:
    void setCaption(const QString&) override {}
    void setText(const QString&) override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    bool cancelled() const override { return false; }
    bool showsProgress() const override { return false; }
};

// VAREN_QUIET=1 (what `varen --quiet` sets) silences the progress; messages still show.
bool quietProgress()
{
    // Any value other than empty or "0" counts as quiet, so "yes" and "2" both silence the
    // progress.
    const QByteArray v = qgetenv("VAREN_QUIET");
    return !v.isEmpty() && v != "0";
}

// Progress of a long task on the console. On a terminal it is one line redrawn in place
// (bar, percent, steps, steps per second, time left) and cleared when the task ends;
// into a file or a pipe, one line per tenth of the way. The window's labels are not
// echoed: on the console they would only repeat what the command line already says,
// and standard error is for errors.
class ConsoleProgress : public Progress {
public:
    ConsoleProgress(std::shared_ptr<ConsoleDialogs::Line> line, const QString& caption, bool terminal)
        : line_(std::move(line)), out_(line_->out), caption_(caption), terminal_(terminal)
    {
        // On a terminal the line shows as soon as the window would, before any step.
        if (terminal_)
            show(caption_);
    }
    // Wipes the in-place line when the task ends; into a file or pipe nothing was drawn, so
    // clearProgress writes nothing.
    ~ConsoleProgress() override { line_->clearProgress(); }
    void setCaption(const QString& caption) override
    {
        // On a terminal the new caption is drawn at once only while no step has been drawn since
        // the last setRange; after that the next redraw picks it up.
        caption_ = caption;
        if (terminal_ && shown_ < 0)
            show(caption_);
    }
    void setText(const QString&) override {}
    // Starts a new run: forgets what was drawn or printed and restarts the clock, so speed and
    // time left are measured from here.
    void setRange(int maximum) override
    {
        maximum_ = maximum;
        lastTenth_ = -1;
        shown_ = -1;
        lastDrawMs_ = -1;
        clock_.start();
    }
    void setPosition(int position) override
    {
        // A zero or negative range, as before setRange, draws and prints nothing.
        if (maximum_ <= 0)
            return;
        // Out-of-range positions are clamped: 120 with maximum 100 counts as 100.
        const int done = qBound(0, position, maximum_);
        if (terminal_) {
            // A few redraws a second are enough to read; more would cost the task time.
            const qint64 now = clock_.elapsed();
            // Skips a repeat of the position already drawn, and any step within 100 ms of the last
            // redraw unless it reaches the maximum, so the line always ends on the final count.
            if (done == shown_ || (done < maximum_ && lastDrawMs_ >= 0 && now - lastDrawMs_ < 100))
                return;
            shown_ = done;
            lastDrawMs_ = now;
            redraw(done, now);
            return;
        }
        // Integer tenths: with maximum 250, position 74 gives 740/250 = 2, so a line is printed at
        // 20 % and the next only when position 75 reaches tenth 3. The first position always
        // prints, since lastTenth_ starts at -1.
        const int tenth = int(qint64(done) * 10 / maximum_);
        if (tenth == lastTenth_)
            return;
        lastTenth_ = tenth;
        // For example "Export : 30 % (75/250, 150/s, reste 1 s)"; the percent shown is the tenth,
        // not the exact ratio.
        line(QStringLiteral("%1 : %2 % (%3/%4%5)")
                 .arg(caption_)
                 .arg(tenth * 10)
                 .arg(done)
                 .arg(maximum_)
                 .arg(speed(done, clock_.elapsed(), QStringLiteral(", "))));
    }
    bool cancelled() const override { return false; }

private:
    // ", 1234/s, reste 5 s" once there is something to measure.
    QString speed(int done, qint64 elapsedMs, const QString& separator) const
    {
        // Nothing is measured until a step is done and time has passed, which also keeps the
        // division below from being by zero.
        if (elapsedMs <= 0 || done <= 0)
            return {};
        // For example 300 steps in 2000 ms give 150/s; with maximum 1200 the remaining 900 steps
        // give "reste 6 s".
        const double perSecond = done * 1000.0 / double(elapsedMs);
        QString text = separator + QStringLiteral("%1/s").arg(qRound64(perSecond));
        // Time left is dropped once the last step is reached.
        if (done < maximum_)
            text += separator + QStringLiteral("reste %1 s").arg(qRound64((maximum_ - done) / perSecond));
        return text;
    }
    void redraw(int done, qint64 elapsedMs)
    {
        constexpr int kBar = 20;
        // For 37 done of 200: 37*20/200 = 3 '#' and 17 '.', and 37*100/200 = 18 %. The qint64
        // products keep large counts from overflowing int.
        const int filled = int(qint64(done) * kBar / maximum_);
        const QString text =
            QStringLiteral("%1 [%2%3] %4 % %5/%6%7")
                .arg(caption_, QString(filled, QLatin1Char('#')), QString(kBar - filled, QLatin1Char('.')))
                .arg(int(qint64(done) * 100 / maximum_))
                .arg(done)
                .arg(maximum_)
                .arg(speed(done, elapsedMs, QStringLiteral("  ")));
        show(text);
    }
    void show(QString text)
    {
        // Never wider than the terminal: a wrapped line could not be redrawn in place.
        const int width = terminalWidth();
        // Keeps one column free, 79 characters on an 80-column terminal, so the cursor never
        // wraps; a width of 1 leaves the text whole.
        if (width > 1 && text.size() > width - 1)
            text.truncate(width - 1);
        // The carriage return goes back to the start of the line, and ESC [K erases whatever the
        // previous, possibly longer, text left behind.
        std::fputs((QLatin1Char('\r') + text + QStringLiteral("\x1b[K")).toLocal8Bit().constData(), out_);
        std::fflush(out_);
        // Tells print and the destructor that there is a line to wipe.
        line_->progressDrawn = true;
    }
    // Asks the terminal for its column count; 80 when that fails or reports 0, and always on
    // Windows.
    int terminalWidth() const
    {
#ifndef _WIN32
        winsize size{};
        if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return size.ws_col;
#endif
        return 80;
    }
    // Used only for files and pipes: each report is a line of its own, never overwritten.
    void line(const QString& text)
    {
        std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), out_);
        std::fflush(out_);
    }

    std::shared_ptr<ConsoleDialogs::Line> line_;
    std::FILE* out_;
    QString caption_;
    bool terminal_;
    int maximum_ = 0;
    int lastTenth_ = -1;
    int shown_ = -1;
    qint64 lastDrawMs_ = -1;
    QElapsedTimer clock_;
};

}  // namespace

// Erases the partly drawn line once; a second call, or one with no progress drawn, writes nothing.
void ConsoleDialogs::Line::clearProgress()
{
    if (!progressDrawn)
        return;
    std::fputs("\r\x1b[K", out);
    std::fflush(out);
    progressDrawn = false;
}

// interactive_ is fixed here: a null or non-terminal input never asks anything. The Line gets the
// same output stream so that progress and messages share it.
ConsoleDialogs::ConsoleDialogs(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), interactive_(in && isTerminal(in)), line_(std::make_shared<Line>())
{
    line_->out = out;
}

// Printed after each automatic answer; once input has ended that is the reason given, even on a
// terminal.
QString ConsoleDialogs::noAnswerReason() const
{
    return endOfInput_ ? QStringLiteral("fin de l'entrée") : QStringLiteral("pas de terminal");
}

// Every write comes here, so an in-place progress line is wiped before the text instead of being
// mixed into it.
void ConsoleDialogs::print(const QString& text)
{
    line_->clearProgress();
    std::fputs(text.toLocal8Bit().constData(), out_);
    std::fflush(out_);
}

// Reads byte by byte up to the newline, which is not kept; echo comes back when the HiddenInput
// goes out of scope at return.
bool ConsoleDialogs::readLine(QString& line, bool hidden)
{
    HiddenInput echo(in_, hidden);
    QByteArray bytes;
    int c = 0;
    while ((c = std::fgetc(in_)) != EOF && c != '\n')
        bytes.append(char(c));
    // A hidden entry prints the newline that the user's Enter did not echo.
    if (hidden)
        print(QStringLiteral("\n"));
    // A last line without a newline still counts as an answer; only end of input with nothing read
    // returns false.
    if (c == EOF && bytes.isEmpty()) {
        // Nobody is left to answer: later questions take their defaults at once.
        endOfInput_ = true;
        return false;
    }
    // Drops the carriage return of CRLF input, as from a pipe fed by a Windows tool.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

// Ok alone asks nothing. Otherwise the fallback is always the second answer, even for buttons that
// default to the first in a window, and the question repeats until an accepted word comes.
MsgResult ConsoleDialogs::message(const QString& text, MsgButtons buttons, MsgKind kind)
{
    print(kindPrefix(kind) + text + QLatin1Char('\n'));
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    const bool yesNo = asksYesNo(buttons);
    const MsgResult fallback = yesNo ? MsgResult::No : MsgResult::Cancel;
    if (!interactive_ || endOfInput_) {
        print(QStringLiteral("-> %1 (%2)\n").arg(answerText(fallback), noAnswerReason()));
        return fallback;
    }
    for (;;) {
        print(yesNo ? QStringLiteral("[o]ui / [n]on ? ") : QStringLiteral("[o]ui / [a]nnuler ? "));
        QString answer;
        if (!readLine(answer)) {
            print(QStringLiteral("\n-> %1 (%2)\n").arg(answerText(fallback), noAnswerReason()));
            return fallback;
        }
        answer = answer.trimmed().toLower();
        // Case and surrounding spaces are ignored and English words are accepted too; Yes answers
        // either kind of question, while an answer that fits neither list, such as "n" to a
        // yes/cancel question, asks again.
        if (answer == u"o" || answer == u"oui" || answer == u"y" || answer == u"yes")
            return MsgResult::Yes;
        if (yesNo && (answer == u"n" || answer == u"non" || answer == u"no"))
            return MsgResult::No;
        if (!yesNo && (answer == u"a" || answer == u"annuler" || answer == u"c" || answer == u"cancel"))
            return MsgResult::Cancel;
    }
}

// The caption and label are printed even when nothing can be read, so the output shows what was
// declined. This prompt ends only as Accepted or Cancelled, never as Closed.
PromptOutcome ConsoleDialogs::prompt(const PromptRequest& request, QString& value)
{
    print(request.caption + QLatin1Char('\n'));
    if (!interactive_ || endOfInput_) {
        print(request.label + QStringLiteral("\n-> %1 (%2)\n").arg(request.cancelText, noAnswerReason()));
        return PromptOutcome::Cancelled;
    }
    // A masked value is never shown as the proposed answer.
    const bool showValue = !request.masked && !value.isEmpty();
    print(request.label + (showValue ? QStringLiteral(" [%1] ").arg(value) : QStringLiteral(" ")));
    QString line;
    // End of input (Ctrl-D, a closed pipe) cancels: taken as closing the window, it
    // would let a caller that asks again until it gets an answer ask forever.
    if (!readLine(line, request.masked)) {
        print(QStringLiteral("\n-> %1 (%2)\n").arg(request.cancelText, noAnswerReason()));
        return PromptOutcome::Cancelled;
    }
    // An empty answer keeps the proposed value, as pressing Enter in the window would.
    if (!line.isEmpty())
        value = line;
    return PromptOutcome::Accepted;
}

// Serves both openFile and saveFile: the filter is not used, and the file is neither checked for
// existence nor created.
bool ConsoleDialogs::askPath(const QString& title, QString& path)
{
    print(title + QLatin1Char('\n'));
    if (!interactive_ || endOfInput_) {
        print(QStringLiteral("-> Annuler (%1)\n").arg(noAnswerReason()));
        return false;
    }
    print(path.isEmpty() ? QStringLiteral("Fichier : ") : QStringLiteral("Fichier [%1] : ").arg(path));
    QString line;
    if (!readLine(line)) {
        print(QStringLiteral("\n-> Annuler (%1)\n").arg(noAnswerReason()));
        return false;
    }
    // Spaces around the typed name are trimmed; Enter keeps the proposed path, and false comes
    // back when that leaves the path empty.
    if (!line.trimmed().isEmpty())
        path = line.trimmed();
    return !path.isEmpty();
}

bool ConsoleDialogs::openFile(const QString& title, const QString&, QString& path)
{
    return askPath(title, path);
}

bool ConsoleDialogs::saveFile(const QString& title, const QString&, QString& path)
{
    return askPath(title, path);
}

// On a terminal the progress is redrawn in place; into a file or pipe it prints tenths.
std::unique_ptr<Progress> ConsoleDialogs::progress(const QString& caption)
{
    if (quietProgress())
        return std::make_unique<SilentProgress>();
    return std::make_unique<ConsoleProgress>(line_, caption, out_ && isTerminal(out_));
}

// Each text is remembered for the life of this object, so a repeated notice prints once; a new
// ConsoleDialogs prints it again.
void ConsoleDialogs::notice(const QString& text)
{
    if (notices_.contains(text))
        return;
    notices_.insert(text);
    print(kindPrefix(MsgKind::Warning) + text + QLatin1Char('\n'));
}

}  // namespace varen::platform
