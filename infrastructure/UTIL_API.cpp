#include "infrastructure/UTIL_API.h"

#include "platform/identity.h"

namespace varen {

QString CompleterZeros(const QString& texte, int n)
{
    // QString::left would keep the whole text for a negative length.
    if (n <= 0)
        return QString();
    if (texte.size() > n)
        return texte.left(n);
    return texte.rightJustified(n, QLatin1Char('0'));
}

QString NomSessionWindows()
{
    return platform::userName().toUpper();
}

}  // namespace varen
