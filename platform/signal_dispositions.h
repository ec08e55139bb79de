#pragma once
// The process's signal dispositions belong to the host. The embedded database engine
// puts handlers of its own on SIGINT and SIGTERM at its first attachment (they shut the
// engine down and leave the process running, so Ctrl-C and kill no longer stop it):
// calls that may load or attach the engine keep the dispositions as they found them.
#include <csignal>

namespace varen::platform {

class KeepSignalDispositions {
public:
    KeepSignalDispositions();
    // Puts back every disposition that changed in between.
    ~KeepSignalDispositions();
    KeepSignalDispositions(const KeepSignalDispositions&) = delete;
    KeepSignalDispositions& operator=(const KeepSignalDispositions&) = delete;

private:
    static constexpr int kSignals = 32;  // the classic signals; the real-time ones are the C library's
    struct sigaction saved_[kSignals];
    bool known_[kSignals];
};

}  // namespace varen::platform
