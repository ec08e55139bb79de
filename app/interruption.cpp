/*
 * Turns SIGINT, SIGTERM and SIGHUP into an orderly exit: installInterruption blocks them and a
 * detached thread takes them with sigwait; terminer then runs fb_shutdown on another detached
 * thread, waits for it at most two seconds and ends the process with _exit.
 */
#include "app/interruption.h"

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t interruptions()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void terminer(int signal)
{
    // A progress line may be on the terminal: the shell's prompt goes below it.
    if (isatty(STDERR_FILENO))
        (void)!write(STDERR_FILENO, "\n", 1);
    struct Fin {
        std::mutex m;
        std::condition_variable cv;
        bool fait = false;
    };
    static Fin fin;  // the shutdown thread may outlive the wait
    std::thread([] {
        fb_shutdown(1500, fb_shutrsn_signal);
        const std::lock_guard<std::mutex> l(fin.m);
        fin.fait = true;
        fin.cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> l(fin.m);
    // The bound on the wait means a shutdown that hangs still ends the process; _exit skips static
    // destructors and atexit handlers.
    fin.cv.wait_for(l, std::chrono::seconds(2), [] { return fin.fait; });
    _exit(128 + signal);
}

}  // namespace

void installInterruption()
{
    const sigset_t set = interruptions();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0)
                terminer(signal);
        }
    }).detach();
}
