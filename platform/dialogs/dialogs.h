#pragma once
// What logic code may ask of the user: messages, questions, a text prompt, file
// choices, a progress window. Logic talks to Dialogs only, never to widgets, so
// the same code runs in a windowed host, on a console and under tests.
#include <QSize>
#include <QString>
#include <memory>

namespace varen::platform {

// The first button is the default (what Enter answers) unless the name says otherwise:
// a destructive question defaults to its safe answer.
enum class MsgButtons { Ok, YesNo, YesCancel, YesNoDefaultNo, YesCancelDefaultCancel };
// Yes or No (rather than Yes or Cancel).
inline bool asksYesNo(MsgButtons b)
{
    return b == MsgButtons::YesNo || b == MsgButtons::YesNoDefaultNo;
}
// The second answer (No, Cancel) is the default.
inline bool defaultsToSecond(MsgButtons b)
{
    return b == MsgButtons::YesNoDefaultNo || b == MsgButtons::YesCancelDefaultCancel;
}
enum class MsgResult { Ok, Yes, No, Cancel };
enum class MsgKind { Information, Warning, Error, Confirmation };

enum class PromptOutcome {
    Accepted,  // the accept button
    Cancelled,  // the cancel button
    Closed,  // the title-bar close button or Escape
};

struct PromptRequest {
    QString caption;
    QString label;
    QString acceptText = QStringLiteral("OK");
    QString cancelText = QStringLiteral("Annuler");
    bool masked = false;  // password entry
    // A button beside the edit box that picks an existing file into it.
    bool browse = false;
    QString browseTitle;
    QString browseFilter;  // as for Dialogs::openFile
    QSize clientSize;  // invalid: as large as the contents need
};

class Progress {
public:
    virtual ~Progress();
    // The window's title, which a run sets once it knows what it runs.
    virtual void setCaption(const QString& caption) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setRange(int maximum) = 0;  // positions run from 0 to maximum
    virtual void setPosition(int position) = 0;
    // Whether the user asked to stop; the caller decides when to look.
    virtual bool cancelled() const = 0;
    // Whether the range and positions show anywhere: a caller may skip the work of
    // sizing a progress nobody sees.
    virtual bool showsProgress() const { return true; }
};

class Dialogs {
public:
    virtual ~Dialogs();

    // A plain notice is message(text).
    virtual MsgResult message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                              MsgKind kind = MsgKind::Information) = 0;
    // value holds the initial text and, when accepted, what the user typed.
    virtual PromptOutcome prompt(const PromptRequest& request, QString& value) = 0;
    // path holds the initial choice and, on true, the chosen file. filter is Qt's
    // "Bases (*.gdb *.fdb);;Tous (*)" or the host's "Bases|*.gdb;*.fdb|Tous|*.*".
    virtual bool openFile(const QString& title, const QString& filter, QString& path) = 0;
    virtual bool saveFile(const QString& title, const QString& filter, QString& path) = 0;
    // Lets pending window messages run during a long task.
    virtual void processEvents() = 0;
    // Hourglass on while busy; nested calls count.
    virtual void setBusy(bool busy) = 0;
    virtual std::unique_ptr<Progress> progress(const QString& caption) = 0;
    // A remark that asks nothing and must hold nothing up (a settings file that other
    // accounts can read): the console prints each one once, on its error stream; windows
    // do not interrupt anyone with it.
    virtual void notice(const QString& text) { (void)text; }
};

// The process-wide dialogs: windows when a widgets application object exists or a screen
// really answers (platform::display), the console otherwise. Meant for the GUI thread.
Dialogs& dialogs();
// Installs another implementation; returns the one it replaces (may be null when
// none was chosen yet). Passing null goes back to the automatic choice.
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement);

// Installs dialogs for a scope and puts the previous ones back.
class ScopedDialogs {
public:
    explicit ScopedDialogs(std::unique_ptr<Dialogs> replacement);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

    Dialogs& get() const { return *installed_; }

private:
    Dialogs* installed_;
    std::unique_ptr<Dialogs> previous_;
};

// Busy for a scope.
class BusyScope {
public:
    explicit BusyScope(Dialogs& d = dialogs()) : dialogs_(d) { dialogs_.setBusy(true); }
    ~BusyScope() { dialogs_.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Dialogs& dialogs_;
};

}  // namespace varen::platform
