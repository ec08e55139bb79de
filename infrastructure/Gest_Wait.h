#pragma once
// The wait notice of long parameter work ("Attente"): shown without blocking, its text
// changed as the work goes on, then closed. Logic calls AfficherAttente / FermerAttente
// only; the notice is a window when the dialogs are windows, a line on the error stream
// otherwise, or whatever a test installs.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

namespace varen {

class WaitNotice {
public:
    virtual ~WaitNotice();
    // Shows the notice with this text (creating it when it is not shown) and lets pending
    // window messages run.
    virtual void afficher(const QString& text) = 0;
    // Closes the notice if it is shown and lets pending window messages run.
    virtual void fermer() = 0;
};

// One line per text on a stream.
class ConsoleWaitNotice : public WaitNotice {
public:
    explicit ConsoleWaitNotice(std::FILE* out = stderr) : out_(out) {}
    void afficher(const QString& text) override;
    void fermer() override {}

private:
    std::FILE* out_;
};

// Keeps what was shown, for tests.
class RecordingWaitNotice : public WaitNotice {
public:
    void afficher(const QString& text) override;
    void fermer() override;

    // "afficher:<text>" and "fermer", in order.
    const QStringList& events() const { return events_; }
    bool visible() const { return visible_; }
    const QString& text() const { return text_; }
    // Runs inside afficher, after the text is recorded: lets a test act at that point.
    std::function<void(const QString&)> onAfficher;

private:
    QStringList events_;
    QString text_;
    bool visible_ = false;
};

// The process-wide notice: the window (TFGest_Wait) when the installed dialogs are windows,
// the console otherwise. Meant for the GUI thread.
WaitNotice& waitNotice();
// Installs another notice; returns the one it replaces (null when none was chosen yet).
// Null goes back to the automatic choice.
std::unique_ptr<WaitNotice> setWaitNotice(std::unique_ptr<WaitNotice> replacement);

// Installs a notice for a scope and puts the previous one back.
class ScopedWaitNotice {
public:
    explicit ScopedWaitNotice(std::unique_ptr<WaitNotice> replacement);
    ~ScopedWaitNotice();
    ScopedWaitNotice(const ScopedWaitNotice&) = delete;
    ScopedWaitNotice& operator=(const ScopedWaitNotice&) = delete;

    WaitNotice& get() const { return *installed_; }

private:
    WaitNotice* installed_;
    std::unique_ptr<WaitNotice> previous_;
};

// The library-level routines of the wait window.
void AfficherAttente(const QString& text);
void FermerAttente();

}  // namespace varen
