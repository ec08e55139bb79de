#pragma once
// Messages of the compiler. The host refuses a program that has any, so the
// checker emits hints and warnings only where the script is really suspect.
#include <QString>

#include <vector>

namespace varen::script {

struct Message {
    enum class Kind { Hint, Warning, Error };
    Kind kind = Kind::Error;
    QString text;  // without kind or position
    int line = 0;
    int column = 0;

    // "Syntax Error: ... [line: 7, column: 1]", "Hint: ...", "Warning: ...".
    QString fullText() const;
};

using Messages = std::vector<Message>;

bool hasErrors(const Messages& messages);

}  // namespace varen::script
