/*
 * Formats compiler messages for display and tells whether a list holds an error.
 */
#include "scripting/engine/messages.h"

namespace varen::script {

QString Message::fullText() const
{
    QString prefix;
    // Every Error gets "Syntax Error: ", and the position is appended, e.g. "Warning: x [line: 3,
    // column: 5]".
    switch (kind) {
        case Kind::Hint:
            prefix = QStringLiteral("Hint: ");
            break;
        case Kind::Warning:
            prefix = QStringLiteral("Warning: ");
            break;
        case Kind::Error:
            prefix = QStringLiteral("Syntax Error: ");
            break;
    }
    return prefix + text + QStringLiteral(" [line: %1, column: %2]").arg(line).arg(column);
}

// Returns false for an empty list; hints and warnings alone never count.
bool hasErrors(const Messages& messages)
{
    for (const Message& m : messages)
        if (m.kind == Message::Kind::Error)
            return true;
    return false;
}

}  // namespace varen::script
