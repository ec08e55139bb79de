#pragma once
// A pseudo-terminal for tests of what a program shows on a terminal: its slave end
// stands for the terminal (as a FILE*, or put in place of the standard error of the
// process for a scope), and what was written to it is read back from the master end.
#include <QByteArray>
#include <cstdio>

namespace varen::test {

class PseudoTerminal {
public:
    // columns: the width the terminal reports. raw: bytes pass as written; otherwise the
    // terminal edits lines as a person's does (Ctrl-D typed at a line start ends input),
    // and writes back what is typed only with echo, as a person's terminal does.
    explicit PseudoTerminal(int columns = 100, bool raw = true, bool echo = false);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return slave_ != nullptr; }
    std::FILE* slave() const { return slave_; }
    // Opened for reading: the terminal as a program's input.
    std::FILE* input();
    // What a person types.
    void type(const QByteArray& keys);
    // Whether the terminal writes back what is typed now (a program may turn it off).
    bool echoing() const;
    // Everything written since the last call, without waiting for more.
    QByteArray read();

private:
    int master_ = -1;
    std::FILE* slave_ = nullptr;
    std::FILE* input_ = nullptr;
};

// Puts the terminal in place of the process's standard error until destroyed.
class StderrOnTerminal {
public:
    explicit StderrOnTerminal(PseudoTerminal& terminal);
    ~StderrOnTerminal();
    StderrOnTerminal(const StderrOnTerminal&) = delete;
    StderrOnTerminal& operator=(const StderrOnTerminal&) = delete;

private:
    int saved_ = -1;
};

}  // namespace varen::test
