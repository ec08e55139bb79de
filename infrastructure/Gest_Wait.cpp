/*
 * Keeps one process-wide wait notice in a function-local static, picked on first use from the kind
 * of dialogs installed, and sends AfficherAttente and FermerAttente to it. setWaitNotice swaps the
 * held notice and returns the old one. ScopedWaitNotice does that swap on construction and undoes
 * it on destruction, so such scopes must end in reverse order.
 */
#include "infrastructure/Gest_Wait.h"

#include "infrastructure/Gest_WaitWindow.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/qt_dialogs.h"

namespace varen {

namespace {

std::unique_ptr<WaitNotice>& installed()
{
    static std::unique_ptr<WaitNotice> instance;
    return instance;
}

}  // namespace

WaitNotice::~WaitNotice() = default;

void ConsoleWaitNotice::afficher(const QString& text)
{
    std::fprintf(out_, "%s\n", text.toLocal8Bit().constData());
    std::fflush(out_);
}

void RecordingWaitNotice::afficher(const QString& text)
{
    events_ << QStringLiteral("afficher:") + text;
    text_ = text;
    visible_ = true;
    if (onAfficher)
        onAfficher(text);
}

void RecordingWaitNotice::fermer()
{
    events_ << QStringLiteral("fermer");
    visible_ = false;
}

WaitNotice& waitNotice()
{
    auto& current = installed();
    // Null both before the first call and after setWaitNotice(nullptr), so the automatic choice is
    // made again here.
    if (!current) {
        // Same choice as the dialogs: a window beside windows, a line beside a console.
        if (dynamic_cast<platform::QtDialogs*>(&platform::dialogs()))
            current = std::make_unique<QtWaitNotice>();
        else
            current = std::make_unique<ConsoleWaitNotice>();
    }
    return *current;
}

std::unique_ptr<WaitNotice> setWaitNotice(std::unique_ptr<WaitNotice> replacement)
{
    // Moving out leaves the slot null until the replacement is stored on the next line.
    std::unique_ptr<WaitNotice> previous = std::move(installed());
    installed() = std::move(replacement);
    return previous;
}

// installed_ is declared before previous_, so the raw pointer is read before replacement is moved
// away and left null.
ScopedWaitNotice::ScopedWaitNotice(std::unique_ptr<WaitNotice> replacement)
    : installed_(replacement.get()), previous_(setWaitNotice(std::move(replacement)))
{
}

ScopedWaitNotice::~ScopedWaitNotice()
{
    setWaitNotice(std::move(previous_));
}

void AfficherAttente(const QString& text)
{
    waitNotice().afficher(text);
}

void FermerAttente()
{
    waitNotice().fermer();
}

}  // namespace varen
