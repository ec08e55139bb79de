/*
 * Records the handler and flags of every classic signal except SIGKILL and SIGSTOP when
 * constructed, and on destruction reinstalls each saved disposition whose handler or flags no
 * longer match, leaving signals it could not read untouched.
 */
#include "platform/signal_dispositions.h"

namespace varen::platform {

namespace {
bool adjustable(int signal)
{
    return signal != SIGKILL && signal != SIGSTOP;
}

bool same(const struct sigaction& a, const struct sigaction& b)
{
    return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}
}  // namespace

KeepSignalDispositions::KeepSignalDispositions()
{
    for (int s = 1; s < kSignals; ++s)
        known_[s] = adjustable(s) && sigaction(s, nullptr, &saved_[s]) == 0;
}

KeepSignalDispositions::~KeepSignalDispositions()
{
    for (int s = 1; s < kSignals; ++s) {
        if (!known_[s])
            continue;
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) == 0 && !same(now, saved_[s]))
            sigaction(s, &saved_[s], nullptr);
    }
}

}  // namespace varen::platform
