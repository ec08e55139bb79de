/*
 * Answers the Dialogs calls with Qt widgets. Every method that shows a window first calls
 * ensureApplication, so a widgets application exists, and parents the window on the active modal
 * dialog or else the active window. Messages, prompts and file choices run modal through exec and
 * map the button that closed them onto the shared result enums; filters in the pipe notation are
 * rewritten into Qt's first. State lives in two places: QtProgress paces event processing with a
 * timer, and busy_ counts nested setBusy calls, which the destructor unwinds.
 */
#include "platform/dialogs/qt_dialogs.h"

#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace varen::platform {
namespace {

// Window messages run at most this often while a progress window is fed; an
// export moves it once per row.
constexpr int kEventIntervalMs = 50;

// Prefers a modal dialog already open so the new window stacks above it; null when no window is
// active, leaving the new window without a parent.
QWidget* parentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Window title per kind; icon below maps the same four kinds.
QString caption(MsgKind kind)
{
    switch (kind) {
        case MsgKind::Information:
            return QStringLiteral("Information");
        case MsgKind::Warning:
            return QStringLiteral("Avertissement");
        case MsgKind::Error:
            return QStringLiteral("Erreur");
        case MsgKind::Confirmation:
            return QStringLiteral("Confirmation");
    }
    return {};
}

QMessageBox::Icon icon(MsgKind kind)
{
    switch (kind) {
        case MsgKind::Information:
            return QMessageBox::Information;
        case MsgKind::Warning:
            return QMessageBox::Warning;
        case MsgKind::Error:
            return QMessageBox::Critical;
        case MsgKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All (*)".
QString qtFilter(const QString& filter)
{
    // Without a '|' the filter is taken to be in Qt's notation already and is returned unchanged.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts as name and patterns pairs; a trailing name with no patterns is dropped, so
    // "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means any file in the pipe notation and "*" in Qt's: "All|*.*" becomes "All (*)".
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        out.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return out.join(QStringLiteral(";;"));
}

class QtProgress : public Progress {
public:
    // No parent: the window must not die with whichever window was active.
    explicit QtProgress(const QString& caption)
    {
        window_.setWindowTitle(caption);
        window_.setCancelButtonText(QStringLiteral("Annuler"));
        // No auto close or reset, so reaching the maximum neither hides the window nor resets its
        // value; minimum duration 0 shows it at once, and the 0..0 range makes it a busy indicator
        // until setRange.
        window_.setAutoClose(false);
        window_.setAutoReset(false);
        window_.setMinimumDuration(0);
        window_.setRange(0, 0);
        window_.show();
        clock_.start();
        // Paints the window before the task starts.
        QCoreApplication::processEvents();
    }
    void setCaption(const QString& caption) override
    {
        window_.setWindowTitle(caption);
        breathe(true);
    }
    void setText(const QString& text) override
    {
        window_.setLabelText(text);
        breathe(true);
    }
    void setRange(int maximum) override
    {
        window_.setRange(0, maximum);
        breathe(true);
    }
    void setPosition(int position) override
    {
        window_.setValue(position);
        breathe(false);
    }
    // Polling also delivers a pending click on Annuler, at most once per interval.
    bool cancelled() const override
    {
        breathe(false);
        return window_.wasCanceled();
    }

private:
    // now forces a pass; otherwise events run at most once every kEventIntervalMs, so a 10 000-row
    // export moving once per row processes them about every 50 ms rather than 10 000 times. The
    // clock is mutable so that the const cancelled can pace it too.
    void breathe(bool now) const
    {
        if (now || clock_.elapsed() >= kEventIntervalMs) {
            QCoreApplication::processEvents();
            clock_.restart();
        }
    }

    QProgressDialog window_;
    mutable QElapsedTimer clock_;
};

}  // namespace

QtDialogs::QtDialogs() = default;

// Closes every busy level still open, so no wait cursor is left on the override stack.
QtDialogs::~QtDialogs()
{
    while (busy_ > 0)
        setBusy(false);
}

// The Ok box returns Ok whatever closed it; otherwise anything but the first button, Escape and
// the close button included, counts as the second answer.
MsgResult QtDialogs::message(const QString& text, MsgButtons buttons, MsgKind kind)
{
    ensureApplication();
    QMessageBox box(icon(kind), caption(kind), text, QMessageBox::NoButton, parentWindow());
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    switch (buttons) {
        case MsgButtons::Ok:
            first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setEscapeButton(first);
            break;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoDefaultNo:
            first = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
            second = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
            break;
        case MsgButtons::YesCancel:
        case MsgButtons::YesCancelDefaultCancel:
            first = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
            second = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
            break;
    }
    // Stable object names let the buttons be looked up whatever their labels.
    first->setObjectName(QStringLiteral("first"));
    // YesCancelDefaultCancel makes Annuler the Enter button; with Ok there is no second button, so
    // OK is the default.
    box.setDefaultButton(second && defaultsToSecond(buttons) ? second : first);
    if (second) {
        second->setObjectName(QStringLiteral("second"));
        // Escape and the close button answer No or Cancel.
        box.setEscapeButton(second);
    }
    box.exec();
    const bool firstChosen = box.clickedButton() == first;
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (firstChosen)
        return MsgResult::Yes;
    return asksYesNo(buttons) ? MsgResult::No : MsgResult::Cancel;
}

PromptOutcome QtDialogs::prompt(const PromptRequest& request, QString& value)
{
    ensureApplication();
    // ClosedCode is QDialog::Rejected, which Escape and the title-bar close produce; CancelledCode
    // 2 differs from both QDialog codes, so the three outcomes stay apart.
    enum { ClosedCode = QDialog::Rejected, AcceptedCode = QDialog::Accepted, CancelledCode = 2 };

    QDialog window(parentWindow());
    window.setWindowTitle(request.caption);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(request.label);
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* editRow = new QHBoxLayout;
    auto* edit = new QLineEdit(value);
    edit->setObjectName(QStringLiteral("value"));
    if (request.masked)
        edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    editRow->addWidget(edit);
    if (request.browse) {
        auto* browse = new QPushButton(QStringLiteral("..."));
        browse->setObjectName(QStringLiteral("browse"));
        // Not auto-default, so Enter in the edit box still accepts instead of browsing.
        browse->setAutoDefault(false);
        // Opens the chooser at the current text with the converted filter; a cancelled choice
        // leaves the edit as it was. The by-reference captures of locals hold because the click
        // can only arrive during exec.
        QObject::connect(browse, &QPushButton::clicked, &window, [&] {
            const QString chosen = QFileDialog::getOpenFileName(
                &window, request.browseTitle.isEmpty() ? request.caption : request.browseTitle, edit->text(),
                qtFilter(request.browseFilter));
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        editRow->addWidget(browse);
    }
    layout->addLayout(editRow);
    layout->addStretch();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto* accept = new QPushButton(request.acceptText);
    accept->setObjectName(QStringLiteral("accept"));
    accept->setDefault(true);
    auto* cancel = new QPushButton(request.cancelText);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    QObject::connect(accept, &QPushButton::clicked, &window, [&] { window.done(AcceptedCode); });
    QObject::connect(cancel, &QPushButton::clicked, &window, [&] { window.done(CancelledCode); });
    buttonRow->addWidget(accept);
    buttonRow->addWidget(cancel);
    layout->addLayout(buttonRow);

    // An invalid clientSize leaves the window at the size its layout needs.
    if (request.clientSize.isValid())
        window.resize(request.clientSize);
    // Focus with the text selected, so typing replaces the proposed value.
    edit->setFocus();
    edit->selectAll();

    switch (window.exec()) {
        case AcceptedCode:
            // value changes only on accept; cancel and close leave the caller's text as it was.
            value = edit->text();
            return PromptOutcome::Accepted;
        case CancelledCode:
            return PromptOutcome::Cancelled;
        default:
            return PromptOutcome::Closed;
    }
}

QString defaultSuffix(const QString& filter)
{
    // "Paramétrages (*.csv);;Tous (*)": the first kind's first pattern, when it names one.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^*?\\s;()]+)"));
    const QRegularExpressionMatch m = pattern.match(filter.section(QStringLiteral(";;"), 0, 0));
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

// A name typed without an extension gets the one of the kind of file asked for.
bool chooseFile(QFileDialog::AcceptMode mode, const QString& title, const QString& filter, QString& path)
{
    // Must come before the dialog is built, since the widgets need the application object it may
    // create.
    ensureApplication();
    const QString filters = qtFilter(filter);
    QFileDialog chooser(parentWindow(), title, path, filters);
    chooser.setObjectName(QStringLiteral("fileDialog"));
    chooser.setAcceptMode(mode);
    // Open accepts only an existing file; save accepts any name.
    chooser.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Typing "réglages" under "Paramétrages (*.csv)" yields "réglages.csv"; an empty suffix adds
    // nothing.
    chooser.setDefaultSuffix(defaultSuffix(filters));
    // A cancelled dialog, or one accepted with no file, leaves path unchanged.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return false;
    const QString chosen = chooser.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

}  // namespace

bool QtDialogs::openFile(const QString& title, const QString& filter, QString& path)
{
    return chooseFile(QFileDialog::AcceptOpen, title, filter, path);
}

bool QtDialogs::saveFile(const QString& title, const QString& filter, QString& path)
{
    return chooseFile(QFileDialog::AcceptSave, title, filter, path);
}

// Does nothing before an application exists instead of creating one.
void QtDialogs::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Only the outermost setBusy(true) pushes the wait cursor and only the matching last false pops
// it, so nested scopes keep one entry on the override stack; an extra false is ignored, and the
// restore is skipped once the application is gone.
void QtDialogs::setBusy(bool busy)
{
    if (busy) {
        ensureApplication();
        if (busy_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        if (--busy_ == 0 && QCoreApplication::instance())
            QApplication::restoreOverrideCursor();
    }
}

// The window shows immediately, before any range or position is set.
std::unique_ptr<Progress> QtDialogs::progress(const QString& caption)
{
    ensureApplication();
    return std::make_unique<QtProgress>(caption);
}

}  // namespace varen::platform
