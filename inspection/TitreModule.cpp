/*
 * Builds the caption suffix: the trimmed description, then the version and build-tag macros nested
 * in parentheses.
 */
#include "inspection/TitreModule.h"

namespace varen::insp {

QString TitreModule()
{
    const QString description = QStringLiteral(" Halvane - Inspection post-mortem ").trimmed();
    return description + QStringLiteral("  V(") + QStringLiteral(VAREN_VERSION) + QStringLiteral("(")
           + QStringLiteral(VAREN_BUILD_TAG) + QStringLiteral("))");
}

}  // namespace varen::insp
