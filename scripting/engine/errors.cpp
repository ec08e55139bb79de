/*
 * Raises a RuntimeError carrying the given class name, message and position.
 */
#include "scripting/engine/errors.h"

namespace varen::script {

void throwRuntime(const char* className, QString message, SourcePos pos)
{
    throw RuntimeError{QString::fromLatin1(className), std::move(message), pos};
}

}  // namespace varen::script
