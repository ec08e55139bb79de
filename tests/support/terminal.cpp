/*
 * Wraps a POSIX pseudo-terminal pair. The constructor opens the master, sets the slave's mode and
 * width, makes the master non-blocking and exposes the slave as a writable FILE*. Tests write to
 * the slave, directly or through StderrOnTerminal, type keys into the master, and drain output
 * with read(). If any setup step fails, slave_ stays null and ok() is false.
 */
#include "tests/support/terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace varen::test {

PseudoTerminal::PseudoTerminal(int columns, bool raw, bool echo)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return;
    const char* name = ptsname(master_);
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    const int fd = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (fd < 0)
        return;
    // Bytes as written: no CR added before each line feed.
    termios mode{};
    if (tcgetattr(fd, &mode) == 0) {
        if (raw)
            cfmakeraw(&mode);
        else if (echo)
            mode.c_oflag &= ~tcflag_t(OPOST);  // still no CR added
        else
            mode.c_lflag &= ~tcflag_t(ECHO);  // typed keys are not written back
        tcsetattr(fd, TCSANOW, &mode);
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    // Only the width can be chosen; the height is fixed at 24 rows.
    size.ws_row = 24;
    ioctl(fd, TIOCSWINSZ, &size);
    // Non-blocking, so read() returns once the master is drained instead of waiting.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The descriptor now belongs to slave_ and closes with fclose.
    slave_ = fdopen(fd, "w");
}

std::FILE* PseudoTerminal::input()
{
    if (!input_ && slave_)
        input_ = fdopen(dup(fileno(slave_)), "r");
    return input_;
}

void PseudoTerminal::type(const QByteArray& keys)
{
    if (master_ >= 0 && ::write(master_, keys.constData(), size_t(keys.size())) < 0)
        return;
}

PseudoTerminal::~PseudoTerminal()
{
    if (input_)
        std::fclose(input_);
    if (slave_)
        std::fclose(slave_);
    if (master_ >= 0)
        close(master_);
}

bool PseudoTerminal::echoing() const
{
    termios mode{};
    // The mode is read on each call, so it shows changes a program has made since.
    return slave_ && tcgetattr(fileno(slave_), &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

QByteArray PseudoTerminal::read()
{
    QByteArray bytes;
    // Flushing first moves bytes still held in the slave's buffer to the terminal before the
    // drain.
    if (slave_)
        std::fflush(slave_);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        // Only interruptions are retried; no data (EAGAIN) or end of input stops the loop.
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return bytes;
}

StderrOnTerminal::StderrOnTerminal(PseudoTerminal& terminal)
{
    std::fflush(stderr);
    // If dup fails, saved_ stays negative and the destructor leaves stderr as it is.
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(terminal.slave()), STDERR_FILENO);
}

StderrOnTerminal::~StderrOnTerminal()
{
    std::fflush(stderr);
    if (saved_ >= 0) {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}

}  // namespace varen::test
