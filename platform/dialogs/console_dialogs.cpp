#include "platform/dialogs/console_dialogs.h"

#include <QElapsedTimer>

#ifdef _WIN32
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace varen::platform {
namespace {

bool isTerminal(std::FILE* f) {
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

QString kindPrefix(MsgKind kind) {
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("Avertissement : ");
    case MsgKind::Error: return QStringLiteral("Erreur : ");
    default: return {};
    }
}

QString answerText(MsgResult r) {
    switch (r) {
    case MsgResult::Ok: return QStringLiteral("OK");
    case MsgResult::Yes: return QStringLiteral("Oui");
    case MsgResult::No: return QStringLiteral("Non");
    case MsgResult::Cancel: return QStringLiteral("Annuler");
    }
    return {};
}

// Echo off while a password is typed.
class HiddenInput {
public:
    explicit HiddenInput(std::FILE* in, bool hide) {
#ifndef _WIN32
        fd_ = hide ? fileno(in) : -1;
        if (fd_ >= 0 && tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~HiddenInput() {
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

class ConsoleProgress : public Progress {
public:
    ConsoleProgress(std::FILE* out, const QString& caption) : out_(out), caption_(caption) {
        line(caption_);
    }
    void setText(const QString& text) override {
        if (text != text_) {
            text_ = text;
            line(caption_ + QStringLiteral(" : ") + text_);
        }
    }
    void setRange(int maximum) override {
        maximum_ = maximum;
        lastTenth_ = -1;
        clock_.start();
    }
    // One line per tenth of the way, not per step: exports count thousands of steps.
    // Each says how far, how fast and how long is left, which is what a person
    // watching a long export on a terminal wants to know.
    void setPosition(int position) override {
        if (maximum_ <= 0)
            return;
        const int done = qBound(0, position, maximum_);
        const int tenth = int(qint64(done) * 10 / maximum_);
        if (tenth == lastTenth_)
            return;
        lastTenth_ = tenth;
        QString text = QStringLiteral("%1 : %2 % (%3/%4").arg(caption_).arg(tenth * 10).arg(done).arg(maximum_);
        const double seconds = clock_.isValid() ? clock_.elapsed() / 1000.0 : 0.0;
        if (seconds > 0 && done > 0) {
            const double perSecond = done / seconds;
            text += QStringLiteral(", %1/s").arg(qRound64(perSecond));
            if (done < maximum_)
                text += QStringLiteral(", reste %1 s").arg(qRound64((maximum_ - done) / perSecond));
        }
        line(text + QLatin1Char(')'));
    }
    bool cancelled() const override { return false; }

private:
    void line(const QString& text) {
        std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), out_);
        std::fflush(out_);
    }

    std::FILE* out_;
    QString caption_;
    QString text_;
    int maximum_ = 0;
    int lastTenth_ = -1;
    QElapsedTimer clock_;
};

}  // namespace

ConsoleDialogs::ConsoleDialogs(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), interactive_(in && isTerminal(in)) {}

void ConsoleDialogs::print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out_);
    std::fflush(out_);
}

bool ConsoleDialogs::readLine(QString& line, bool hidden) {
    HiddenInput echo(in_, hidden);
    QByteArray bytes;
    int c = 0;
    while ((c = std::fgetc(in_)) != EOF && c != '\n')
        bytes.append(char(c));
    if (hidden)
        print(QStringLiteral("\n"));
    if (c == EOF && bytes.isEmpty())
        return false;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

MsgResult ConsoleDialogs::message(const QString& text, MsgButtons buttons, MsgKind kind) {
    print(kindPrefix(kind) + text + QLatin1Char('\n'));
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    const bool yesNo = buttons == MsgButtons::YesNo;
    const MsgResult fallback = yesNo ? MsgResult::No : MsgResult::Cancel;
    if (!interactive_) {
        print(QStringLiteral("-> %1 (pas de terminal)\n").arg(answerText(fallback)));
        return fallback;
    }
    for (;;) {
        print(yesNo ? QStringLiteral("[o]ui / [n]on ? ") : QStringLiteral("[o]ui / [a]nnuler ? "));
        QString answer;
        if (!readLine(answer))
            return fallback;
        answer = answer.trimmed().toLower();
        if (answer == u"o" || answer == u"oui" || answer == u"y" || answer == u"yes")
            return MsgResult::Yes;
        if (yesNo && (answer == u"n" || answer == u"non" || answer == u"no"))
            return MsgResult::No;
        if (!yesNo && (answer == u"a" || answer == u"annuler" || answer == u"c" || answer == u"cancel"))
            return MsgResult::Cancel;
    }
}

PromptOutcome ConsoleDialogs::prompt(const PromptRequest& request, QString& value) {
    print(request.caption + QLatin1Char('\n'));
    if (!interactive_) {
        print(request.label + QStringLiteral("\n-> %1 (pas de terminal)\n").arg(request.cancelText));
        return PromptOutcome::Cancelled;
    }
    const bool showValue = !request.masked && !value.isEmpty();
    print(request.label + (showValue ? QStringLiteral(" [%1] ").arg(value) : QStringLiteral(" ")));
    QString line;
    if (!readLine(line, request.masked))
        return PromptOutcome::Closed;
    // An empty answer keeps the proposed value, as pressing Enter in the window would.
    if (!line.isEmpty())
        value = line;
    return PromptOutcome::Accepted;
}

bool ConsoleDialogs::askPath(const QString& title, QString& path) {
    print(title + QLatin1Char('\n'));
    if (!interactive_) {
        print(QStringLiteral("-> Annuler (pas de terminal)\n"));
        return false;
    }
    print(path.isEmpty() ? QStringLiteral("Fichier : ") : QStringLiteral("Fichier [%1] : ").arg(path));
    QString line;
    if (!readLine(line))
        return false;
    if (!line.trimmed().isEmpty())
        path = line.trimmed();
    return !path.isEmpty();
}

bool ConsoleDialogs::openFile(const QString& title, const QString&, QString& path) {
    return askPath(title, path);
}

bool ConsoleDialogs::saveFile(const QString& title, const QString&, QString& path) {
    return askPath(title, path);
}

std::unique_ptr<Progress> ConsoleDialogs::progress(const QString& caption) {
    return std::make_unique<ConsoleProgress>(out_, caption);
}

}  // namespace varen::platform
